#include "menu/window.h"

#include "engine/tween.h"

namespace hueleaf {

void Window::OnEnable() {
    transform().localScale = Vector3{kPopInStartScale, kPopInStartScale, kPopInStartScale};
    Tween::Scale(transform(), Vector3::One(), kPopInDuration).SetEase(Ease::OutExpo);
}

void Window::Open() {
    _isWindowOpen = true;
    gameObject().SetActive(true);
}

void Window::Close() {
    gameObject().SetActive(false);
    _isWindowOpen = false;
}

}  // namespace hueleaf
