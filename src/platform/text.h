// Text as pixels: what a renderer draws its texts from.
//
// A rasteriser turns a UTF-8 string (lines split at '\n') into white pixels whose alpha is the
// glyph coverage, so one rendering serves every colour: the renderer tints it when drawing. The
// desktop one draws with SDL2_ttf (backends/sdl/text_renderer.h).
#pragma once

#include <string>

#include "platform/graphics.h"
#include "platform/render.h"

namespace hueleaf {

class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;

    // False when no font could be found or opened (texts then draw nothing).
    virtual bool Available() = 0;
    // White text on transparent, RGBA8 rows top to bottom; an empty texture for an empty string
    // or when no font is available.
    virtual Texture Render(const std::string& text, float fontSize, bool bold, TextAlign align) = 0;
    // Width and height in pixels of the rendering above.
    virtual Vector2 Measure(const std::string& text, float fontSize, bool bold) = 0;
};

}  // namespace hueleaf
