// Text through SDL2_ttf with a system font that has Cyrillic letters, found through fontconfig.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/text.h"

typedef struct _TTF_Font TTF_Font;

namespace hueleaf {

struct FontSettings {
    std::string family = "DejaVu Sans";  // fontconfig family asked for; any font covering Russian serves
    std::string regularFile;             // explicit font files, bypassing fontconfig (empty: look up)
    std::string boldFile;
};

class TextRenderer : public TextRasterizer {
  public:
    explicit TextRenderer(FontSettings settings = {});
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // A missing font is logged once.
    bool Available() override;
    Texture Render(const std::string& text, float fontSize, bool bold, TextAlign align) override;
    Vector2 Measure(const std::string& text, float fontSize, bool bold) override;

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
