// The menu scene's layout numbers (canvas units of the 720 x 1280 reference), for the scene and
// for the tests that tap it.
#pragma once

#include "platform/types.h"

namespace hueleaf {

struct MenuLayout {
    static constexpr Vector2 kReference{720.0f, 1280.0f};
    static constexpr float kHeaderHeight = 130.0f;   // the title band at the top
    static constexpr float kTabsHeight = 96.0f;      // the category row below it
    static constexpr float kSettingsButton = 84.0f;  // square, at the header's right
    static constexpr int kColumns = 2;               // the grid's own column count
    static constexpr float kSpacing = 24.0f;         // between cells
    static constexpr float kPadding = 28.0f;         // left and right of the grid
    static constexpr float kBottomPadding = 140.0f;  // below the last row: room for the banner
};

}  // namespace hueleaf
