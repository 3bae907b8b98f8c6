// The menu controller: category tabs, the picture grid and the bonus offer.
//
// For now only its run-wide values are here, the ones the remote configuration writes; the rest
// of the class comes with the menu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hueleaf {

class MenuController {
  public:
    // Run-wide values, kept across scene loads.
    static inline int32_t countToBonus = 0;  // finished pictures between two bonus offers; 0: no offer.
                                             // Remote "bonus_level_offer", default 0
    static inline std::optional<std::string> currentCategory;  // the category shown; none until chosen
};

}  // namespace hueleaf
