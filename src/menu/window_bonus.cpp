#include "menu/window_bonus.h"

#include "catalog/coloring_item.h"

namespace hueleaf {

void WindowBonus::Awake() {}
void WindowBonus::OnDestroy() {}
void WindowBonus::OnEnable() {
    Window::OnEnable();
}
void WindowBonus::OnDisable() {}
void WindowBonus::UpdateElements() {}
void WindowBonus::_ButtonUnlock_() {}
void WindowBonus::_ButtonDismiss_() {
    Close();
}
void WindowBonus::OnRecieveReward() {}

}  // namespace hueleaf
