#include "backends/sdl_gl/null_renderer.h"

#include <algorithm>

namespace hueleaf {

void NullRenderer::Render(const RenderList&) {
    ++frames_;
}

Vector2 NullRenderer::MeasureText(const std::string& text, float fontSize, bool bold) {
    // Counts code points (UTF-8 continuation bytes excluded) at an average glyph width.
    int longest = 0, current = 0, lines = text.empty() ? 0 : 1;
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if ((c & 0xC0) != 0x80) {
            longest = std::max(longest, ++current);
        }
    }
    const float advance = fontSize * (bold ? 0.62f : 0.58f);
    return {static_cast<float>(longest) * advance, static_cast<float>(lines) * fontSize * 1.17f};
}

}  // namespace hueleaf
