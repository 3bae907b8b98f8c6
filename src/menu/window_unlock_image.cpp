#include "menu/window_unlock_image.h"

#include <utility>

#include "catalog/coloring_item.h"

namespace hueleaf {

void WindowUnlockImage::Awake() {}
void WindowUnlockImage::OnDestroy() {}
void WindowUnlockImage::OnEnable() {
    Window::OnEnable();
}
void WindowUnlockImage::OnDisable() {}
void WindowUnlockImage::Open(std::shared_ptr<ColoringItem> imageObject) {
    Window::Open();
    imageToUnlock = std::move(imageObject);
}
void WindowUnlockImage::UpdateElements() {}
void WindowUnlockImage::_UnlockButton_() {}
void WindowUnlockImage::OnRecieveReward() {}

}  // namespace hueleaf
