// Layout helpers of the menu scene.
//
// GridFit: sizes the square cells of the grid on the same object so that its column count fills
// its width, whatever the count (the menu controller may change it at start) and the screen.
// FitToLabel: sizes a tab to its label's text, so a row of tabs (RowLayout) places each at the
// width of its name.
#pragma once

#include <string_view>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace hueleaf {

class GridFit : public Component {
  public:
    float aspect = 1.0f;  // cell height over cell width; default square

    void Update() override { Fit(); }
    void Fit();
};

class FitToLabel : public Component {
  public:
    Handle<Text> label;
    float padding = 22.0f;    // each side of the text, canvas units
    float minWidth = 120.0f;  // canvas units

    void Update() override { Fit(); }
    void Fit();

    // The width a text takes at `fontSize`, estimated from its characters (UTF-8 code points at a
    // little over half the font size each, a little more in bold; the game's font is a plain sans).
    static float EstimateWidth(std::string_view text, float fontSize, bool bold);
};

}  // namespace hueleaf
