// The colouring scene's controls around the picture: hint counter and icon, debug fill buttons,
// the level-start advert, sharing, back to menu and colour again.
#pragma once

#include <cstdint>

namespace hueleaf {

class MainController {
public:
    // Run-wide values, kept across scene loads.
    static inline int32_t iconNum = 0;              // index into bulbSprites; remote "hint_icon_option", default 0
    static inline bool sharingHint = false;         // a share earns a hint; remote "sharing_hint", default false
    static inline bool hintsCountChanged = false;   // set when the starting hint balance is granted
};

}  // namespace hueleaf
