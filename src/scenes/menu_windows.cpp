#include "scenes/menu_windows.h"

#include "menu/window_bonus.h"
#include "menu/window_settings.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"

namespace hueleaf {

namespace {

template <class W>
W* Hidden(const char* name, GameObject& canvas) {
    GameObject* object = GameObject::CreateUI(name, &canvas.transform());
    object->SetActive(false);
    return object->AddComponent<W>();
}

}  // namespace

MenuWindows BuildMenuWindows(GameObject& canvas, const SceneSettings& settings) {
    MenuWindows windows;
    windows.terms = Hidden<WindowTerms>("WindowTerms", canvas);
    windows.terms->termsUrl = settings.links.TermsUrl();
    windows.terms->privacyUrl = settings.links.PrivacyUrl();
    windows.bonus = Hidden<WindowBonus>("WindowBonus", canvas);
    windows.unlockImage = Hidden<WindowUnlockImage>("WindowUnlockImage", canvas);
    windows.settings = Hidden<WindowSettings>("WindowSettings", canvas);
    windows.settings->storeLink = settings.links.StoreLink();
    return windows;
}

}  // namespace hueleaf
