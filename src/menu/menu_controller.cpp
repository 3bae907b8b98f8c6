#include "menu/menu_controller.h"

#include "catalog/colorings_manager.h"
#include "catalog/save_manager.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "menu/category_button.h"
#include "menu/image_button.h"
#include "menu/window_bonus.h"
#include "menu/window_settings.h"
#include "menu/window_storage.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

void Show(const Handle<GameObject>& indicator, bool shown) {
    if (GameObject* o = indicator.get()) o->SetActive(shown);
}

bool Showing(const Handle<GameObject>& indicator) {
    const GameObject* o = indicator.get();
    return o && o->activeSelf();
}

// Takes the objects off the screen at once (the grid and the tabs lay out active children only),
// then destroys them at the end of the frame.
template <class T>
void DestroyAll(std::vector<Handle<T>>& list) {
    for (const Handle<T>& handle : list) {
        if (T* component = handle.get()) {
            component->gameObject().SetActive(false);
            Destroy(&component->gameObject());
        }
    }
    list.clear();
}

}  // namespace

MenuController* MenuController::Instance() {
    GameSession* session = FindSession();
    return session ? dynamic_cast<MenuController*>(session->singletons.Menu()) : nullptr;
}

void MenuController::Awake() {
    Session().singletons.SetMenu(this, this);
    CheckBonus();
    if (!SaveManager::GetPpAccepted()) {
        if (WindowTerms* terms = windowTerms.get()) terms->Open();
    }
    CheckStorage();
}

void MenuController::CheckStorage() {
    const PreferenceFallback why = SaveManager::Store()->Fallback();
    bool& shown = Session().menu.storageNoticeShown;
    WindowStorage* window = windowStorage.get();
    if (why == PreferenceFallback::None || shown || !window) return;
    shown = true;
    Log::Warning("Menu: preferences are kept in memory for this run; the player is told");
    window->Open(why);
}

void MenuController::Start() {
    Time::targetFrameRate = 60;
    ApplyColumnRule();
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) return;
    if (manager->isDebugItems)
        manager->LoadDebugData();
    else if (manager->dataLoaded)
        manager->InitData();
    else if (!Showing(loadingDataObject))
        manager->ShowCatalogState();  // a menu shown after the catalog failed says why
}

void MenuController::ApplyColumnRule() {
    const Canvas* c = canvas.get();
    GridLayoutGroup* grid = gridLayoutGroup.get();
    if (!c || !grid) return;
    const Vector2 size = c->size();
    if (size.y > 0.0f && size.x / size.y > kWideRatio) grid->constraintCount = kWideColumns;
}

void MenuController::CheckBonus() {
    const int32_t countToBonus = Session().tuning.countToBonus;
    if (countToBonus == 0) return;
    if (SaveManager::GetColoredCounter() < countToBonus) return;
    SaveManager::SetColoredCounter(0);
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || !manager->RandomBonusColoringItem()) return;
    if (WindowBonus* bonus = windowBonus.get()) bonus->Open();
}

void MenuController::ClearErrors() {
    Show(jsonError, false);
    Show(erorrObject, false);
}

void MenuController::StartConnection() {
    ClearErrors();
    Show(loadingDataObject, true);
}

void MenuController::EndConnection() {
    Show(loadingDataObject, false);
}

// The indicators share the middle of the grid: one shows at a time.
void MenuController::ConnectionError() {
    Show(loadingDataObject, false);
    Show(jsonError, false);
    if (!Showing(erorrObject)) Log::Warning("Menu: no connection message shown");
    Show(erorrObject, true);
}

void MenuController::JsonError() {
    Show(loadingDataObject, false);
    Show(erorrObject, false);
    if (!Showing(jsonError)) Log::Warning("Menu: catalog error message shown");
    Show(jsonError, true);
}

void MenuController::InitButtonsInCurrentCategory() {
    Show(loadingDataObject, false);
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || manager->coloringItems.empty()) {
        // An empty catalog is an answer too: the catalog message, not the connection's.
        JsonError();
        return;
    }
    std::optional<std::string>& current = Session().menu.currentCategory;
    if (!current) current = manager->CategoryList().front();
    CreateCategoryButtons();
    UpdateCategoryButtons();
    CreateColoringButtons();
}

void MenuController::CreateCategoryButtons() {
    DestroyAll(categoryButtons);
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) return;
    for (const std::string& name : manager->CategoryList()) {
        auto* button = Instantiate<CategoryButton>(categoryButtonTemplate, categoryButtonsContainer.get());
        if (!button) continue;
        button->Init(name);
        categoryButtons.push_back(button);
    }
}

void MenuController::UpdateCategoryButtons() {
    for (const Handle<CategoryButton>& handle : categoryButtons)
        if (CategoryButton* button = handle.get()) button->UpdateVisibility();
}

void MenuController::ClearButtons() {
    DestroyAll(buttons);
}

void MenuController::CreateColoringButtons() {
    ClearButtons();
    ColoringsManager* manager = ColoringsManager::Instance();
    const std::optional<std::string>& current = Session().menu.currentCategory;
    if (!manager || !current) return;
    for (const std::shared_ptr<ColoringItem>& item : manager->ColoringItemsByCategory(*current)) {
        auto* button = Instantiate<ImageButton>(coloringButtonTemplate, coloringButtonsContainer.get());
        if (!button) continue;
        button->InitButton(*item);
        // Filled in now rather than at its first frame, so the frame that made it never shows
        // an empty card (or a locked bonus picture).
        button->UpdateButton();
        buttons.push_back(button);
    }
}

void MenuController::UpdateButtons() {
    for (const Handle<ImageButton>& handle : buttons)
        if (ImageButton* button = handle.get()) button->UpdateButton();
}

void MenuController::ChangeCategory(const std::string& category) {
    Session().menu.currentCategory = category;
    UpdateCategoryButtons();
    CreateColoringButtons();
}

void MenuController::OpenColorScene(std::shared_ptr<ColoringItem> coloringItem) {
    Session().picture.currentColoringItem = std::move(coloringItem);
    SceneManager::LoadScene(SceneId::Coloring);
}

void MenuController::OpenUnlockWindow(std::shared_ptr<ColoringItem> item) {
    if (WindowUnlockImage* window = windowUnlockImage.get()) window->Open(std::move(item));
}

void MenuController::_OpenSettings_() {
    if (WindowSettings* window = windowSettings.get()) window->Open();
}

void MenuController::_RetryLoad_() {
    if (ColoringsManager* manager = ColoringsManager::Instance()) manager->RetryLoadColoringData();
}

}  // namespace hueleaf
