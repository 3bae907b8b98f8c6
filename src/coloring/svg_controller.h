// The colouring scene's picture controller: builds the parts and the palette from the drawing,
// resolves taps, keeps and saves progress.
#pragma once

#include "platform/types.h"

namespace hueleaf {

class SVGController {
public:
    // Run-wide values, kept across scene loads.
    static inline bool inProgress = false;        // set-up or hint running: taps, gestures and hints wait
    static inline bool isDone = false;            // picture finished or shown finished; cleared at each start
    static inline bool isRestart = false;         // set by colour-again: the next set-up skips its "Start" event
    static inline bool bannerLoadedFlag = false;  // set by the ad controller; consumed every fixed step
    static inline Color currentColor{0.0f, 0.0f, 0.0f, 0.0f};  // the selected palette colour
};

}  // namespace hueleaf
