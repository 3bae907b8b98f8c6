/*
 * Opens and closes windows around one session flag. Open() activates the object, which leads to
 * OnEnable() and its pop-in animation.
 */
#include "menu/window.h"

#include "engine/tween.h"
#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {

void Window::OnEnable() {
    // Reset at each enabling, since the previous pop-in left the scale at 1.
    transform().localScale = Vector3{kPopInStartScale, kPopInStartScale, kPopInStartScale};
    Tween::Scale(transform(), Vector3::One(), kPopInDuration).SetEase(Ease::OutExpo);
}

bool Window::IsWindowOpen() {
    const GameSession* session = FindSession();
    // With no session, no window counts as open.
    return session && session->windows.isWindowOpen;
}

void Window::Open() {
    Session().windows.isWindowOpen = true;
    gameObject().SetActive(true);
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayTap(0.8f);
}

void Window::Close() {
    gameObject().SetActive(false);
    Session().windows.isWindowOpen = false;
}

}  // namespace hueleaf
