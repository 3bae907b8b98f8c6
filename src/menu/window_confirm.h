// WindowConfirm: a question before an action that cannot be undone (colouring a finished picture
// again, leaving the game). Its confirming button closes it and then runs `onConfirm`; "Отмена",
// Escape and the back key only close it.
#pragma once

#include <functional>

#include "menu/window.h"

namespace hueleaf {

class WindowConfirm : public Window {
  public:
    // Set by whoever owns the question (the scene); runs after the window has closed.
    std::function<void()> onConfirm;

    // Closes, then runs onConfirm (when the window was showing: a second tap does nothing).
    void _Confirm_();
};

}  // namespace hueleaf
