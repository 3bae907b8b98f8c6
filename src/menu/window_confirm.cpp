/*
 * Closes a showing question before running its optional action; hidden ones ignore confirmation.
 */
#include "menu/window_confirm.h"

#include "engine/object.h"

namespace hueleaf {

void WindowConfirm::_Confirm_() {
    if (!gameObject().activeSelf()) return;
    Close();
    if (onConfirm) onConfirm();
}

}  // namespace hueleaf
