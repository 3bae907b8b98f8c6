// EasterEggs: hidden single-finger tap codes. A tap on the left half of the screen types 0, one on
// the right half types 1 (a tap exactly on the middle is 0); the digits typed so far are compared
// with four codes after every tap. Two fingers down at once clear the digits.
//
// The digits are never trimmed and a match does not clear them: one wrong tap spoils every code
// until the next two-finger touch, and a code fires again only when typed again after one.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/object.h"

namespace hueleaf {

class WindowEaster;
class WindowEasterError;

class EasterEggs : public Component {
  public:
    Handle<WindowEaster> windowScreensaver;          // the logo window
    Handle<WindowEasterError> windowEasterEggError;  // the fake error window
    std::string currentCode;                         // digits typed since the last reset

    // The codes (digits 0 and 1; distinct, none the start of another). Set in the scene from the
    // touch-code settings.
    std::string codeScreensaverLogo0;  // opens the first logo
    std::string codeScreensaverLogo1;  // opens the second logo
    std::string codeErrorWindow;       // opens the fake error window
    std::string codeDebugToggle;       // turns debug mode on or off

    void Update() override;

    // Reads this frame's touches: a reset, or one more digit followed by CheckCode.
    void CheckTouches();
    // Runs the action of every code equal to the whole of currentCode.
    void CheckCode();
};

}  // namespace hueleaf
