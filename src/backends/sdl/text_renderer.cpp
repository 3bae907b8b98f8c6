/*
 * Draws and measures text with SDL_ttf. The first Available call looks up the font files and
 * starts SDL_ttf, and its outcome is remembered; Render and Measure reach it through Font, which
 * opens a font per pixel size and weight and keeps it until the destructor. Text is rendered
 * white, so whoever draws the texture can colour it with a tint. Without a font both give back
 * empty results.
 */
#include "backends/sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>
#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"

namespace hueleaf {

namespace {

#if !defined(__EMSCRIPTEN__)
constexpr FcChar32 kCyrillicProbe = 0x0416;  // Ж: a font without it shows boxes for Russian texts
#endif

int PixelSize(float fontSize) {
    // 23.6 becomes 24, and the clamp turns 0.2, which rounds to 0, into 1. Sizes that round alike
    // share one open font.
    return std::clamp(static_cast<int>(std::lround(fontSize)), 1, 512);
}

}  // namespace

TextRenderer::TextRenderer(FontSettings settings) : settings_(std::move(settings)) {}

TextRenderer::~TextRenderer() {
    // Fonts are closed before TTF_Quit, which takes down the library they belong to.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (started_) TTF_Quit();
}

std::string TextRenderer::FindFontFile(const std::string& family, bool bold) {
#if defined(__EMSCRIPTEN__)
    // The browser has no font folders to look in: the page packs its font and names the files.
    (void)family;
    (void)bold;
    return {};
#else
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern) {
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ru"));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcLangSetDestroy(langs);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        // Fontconfig expects the configured substitutions, then the defaults, to be filled in
        // before FcFontMatch; otherwise the pattern is matched incomplete.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match) {
            FcChar8* path = nullptr;
            FcCharSet* chars = nullptr;
            // FcFontMatch gives the nearest font even when it lacks what was asked for, so the
            // Cyrillic letter is looked up in the match itself; a font without it leaves the name
            // empty.
            const bool hasCyrillic = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                                     FcCharSetHasChar(chars, kCyrillicProbe);
            if (hasCyrillic && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                // Copied, as the path belongs to the match, which is destroyed next.
                file = reinterpret_cast<const char*>(path);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
#endif
}

bool TextRenderer::Available() {
    if (started_ || failed_) return started_;
    files_[0] = settings_.regularFile.empty() ? FindFontFile(settings_.family, false) : settings_.regularFile;
    files_[1] = settings_.boldFile.empty() ? FindFontFile(settings_.family, true) : settings_.boldFile;
    // A missing bold file falls back to the regular one; a missing regular file is a failure even
    // if a bold one was found.
    if (files_[1].empty()) files_[1] = files_[0];
    if (files_[0].empty()) {
        Log::Error("Text: no font with Russian letters found for \"" + settings_.family +
                   "\"; texts are not drawn");
        failed_ = true;
        return false;
    }
    if (TTF_Init() != 0) {
        Log::Error(std::string("Text: SDL_ttf failed to start: ") + TTF_GetError());
        failed_ = true;
        return false;
    }
    started_ = true;
    Log::Info("Text: font " + files_[0]);
    return true;
}

TTF_Font* TextRenderer::Font(float fontSize, bool bold) {
    if (!Available()) return nullptr;
    const auto key = std::make_pair(PixelSize(fontSize), bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(files_[bold ? 1 : 0].c_str(), key.first);
    if (!font) {
        Log::Warning("Text: cannot open " + files_[bold ? 1 : 0] + ": " + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[key] = font;
    return font;
}

Texture TextRenderer::Render(const std::string& text, float fontSize, bool bold, TextAlign align) {
    TTF_Font* font = text.empty() ? nullptr : Font(fontSize, bold);
    if (!font) return {};
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    // A wrap length of 0 breaks lines only at '\n'.
    SDL_Surface* rendered =
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
    if (!rendered) {
        Log::Warning("Text: cannot render \"" + text + "\": " + TTF_GetError());
        return {};
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return {};
    Texture out(rgba->w, rgba->h);
    out.name = text;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Copied row by row because SDL may pad its rows: the pitch can be larger than width x 4.
        std::memcpy(out.Pixel(0, y),
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

Vector2 TextRenderer::Measure(const std::string& text, float fontSize, bool bold) {
    TTF_Font* font = text.empty() ? nullptr : Font(fontSize, bold);
    if (!font) return {};
    int widest = 0, lines = 0;
    size_t start = 0;
    // The `<=` lets an empty last line count: "ab\n" has size 3, and the turn with start = 3 adds
    // the second line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        int w = 0, h = 0;
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        ++lines;
        start = end + 1;
    }
    // One line takes the full font height, the others the line skip: with height 28, skip 30 and
    // three lines, 28 + 60 = 88.
    const int height = TTF_FontHeight(font) + (lines - 1) * TTF_FontLineSkip(font);
    return {static_cast<float>(widest), static_cast<float>(height)};
}

}  // namespace hueleaf
