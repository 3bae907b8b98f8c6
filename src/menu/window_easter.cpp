/*
 * Drives two hidden windows: one switches between logos, the other piles up copies of its panel.
 * The copies hang under the window's own transform and are tracked in newWindows, while their
 * running offset lives in the session until Close() resets it.
 */
#include "menu/window_easter.h"

#include "services/sound_manager.h"
#include "session/game_session.h"

namespace hueleaf {

void WindowEaster::Open(int index) {
    Window::Open();
    // With three logos, index 1 shows the second and hides the others; -1 hides all three.
    for (size_t i = 0; i < logos.size(); ++i)
        if (GameObject* logo = logos[i].get()) logo->SetActive(static_cast<int>(i) == index);
}

void WindowEasterError::Start() {
    newWindows.clear();
    PlayError();
}

void WindowEasterError::_DuplicateWindow_() {
    PlayError();
    const GameObject* panel = window.get();
    if (panel == nullptr) return;
    GameObject* copy = Instantiate(*panel, &transform());
    newWindows.push_back(copy);
    float& offset = Session().debug.errorWindowOffset;
    // The offset accumulates because each copy is made from the original panel, not from the last
    // copy: 10, then 20, then 30.
    offset += kCopyOffset;
    if (RectTransform* rect = copy->rectTransform()) {
        rect->anchoredPosition.x += offset;
        rect->anchoredPosition.y -= offset;
    } else {
        copy->transform().localPosition.x += offset;
        copy->transform().localPosition.y -= offset;
    }
}

void WindowEasterError::Close() {
    Session().debug.errorWindowOffset = 0.0f;
    for (const Handle<GameObject>& copy : newWindows)
        if (GameObject* object = copy.get()) Destroy(object);
    newWindows.clear();
    Window::Close();
}

void WindowEasterError::PlayError() const {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayClip(errorClip, 1.0f, 1.0f);
}

}  // namespace hueleaf
