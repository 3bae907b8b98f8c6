// Text through SDL2_ttf with a system font that has Cyrillic letters, found through fontconfig.
//
// Renders a UTF-8 string (lines split at '\n') as white pixels whose alpha is the glyph coverage,
// so one rendering serves every colour: the renderer tints it when drawing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "platform/render.h"

typedef struct _TTF_Font TTF_Font;

namespace hueleaf {

struct FontSettings {
    std::string family = "DejaVu Sans";  // fontconfig family asked for; any font covering Russian serves
    std::string regularFile;             // explicit font files, bypassing fontconfig (empty: look up)
    std::string boldFile;
};

class TextRenderer {
  public:
    explicit TextRenderer(FontSettings settings = {});
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False when no font could be found or opened (texts then draw nothing; logged once).
    bool Available();
    // White text on transparent, RGBA8 rows top to bottom; an empty texture for an empty string
    // or when no font is available.
    Texture Render(const std::string& text, float fontSize, bool bold, TextAlign align);
    // Width and height in pixels of the rendering above.
    Vector2 Measure(const std::string& text, float fontSize, bool bold);

    // The file fontconfig picks for a family, with Russian coverage asked for; empty when none.
    static std::string FindFontFile(const std::string& family, bool bold);

  private:
    TTF_Font* Font(float fontSize, bool bold);

    FontSettings settings_;
    bool started_ = false;
    bool failed_ = false;
    std::string files_[2];                             // regular, bold
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;  // by pixel size and weight
};

}  // namespace hueleaf
