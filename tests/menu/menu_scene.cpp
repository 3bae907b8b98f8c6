/*
 * Builds a menu on a real scene for the tests and lets them look at it and tap it. AddItem writes
 * a picture's files and download flags and queues the item in the shared catalog; OpenMenu then
 * hands that list to the manager, loads the scene and steps the frames that build it. The lookups
 * read the live controller afterwards, so they throw if no menu has been loaded.
 */
#include "menu_scene.h"

#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/ui.h"
#include "platform/files.h"
#include "session/scene_id.h"
#include "vector/png.h"

namespace hueleaf::menu_test {

void MenuScene::SetUp() {
    ColoringScene::SetUp();
    SaveManager::SetPpAccepted(*storage, true);  // the terms are a test of their own
}

// The squares span 200 to 900 and 1100 to 1800 on both axes, so they never touch: the point (1000,
// 1000) between them is white background.
std::string MenuScene::Drawing() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048" width="2048" height="2048">
  <rect x="0" y="0" width="2048" height="2048" fill="#ffffff"/>
  <rect x="200" y="200" width="700" height="700" fill="#ff0000"/>
  <rect x="1100" y="1100" width="700" height="700" fill="#0000ff"/>
</svg>)";
}

// File failures are reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the item is added to the catalog even then.
std::shared_ptr<ColoringItem> MenuScene::AddItem(const std::string& id, const std::string& category,
                                                 Files files, bool premium, bool bonus) {
    auto item = std::make_shared<ColoringItem>(ColoringItemData(id, category, "", bonus, premium));
    if (files.drawing) {
        // Qualified in full because the Files struct of this namespace hides the outer one.
        EXPECT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathSVG(*storage) + id, Drawing()));
        SaveManager::SetSvgDownloaded(*storage, id, true);
    }
    if (files.white) {
        Texture white(8, 8);
        std::fill(white.rgba.begin(), white.rgba.end(), uint8_t{255});
        EXPECT_TRUE(hueleaf::Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + id, EncodePng(white)));
        SaveManager::SetPngDownloaded(*storage, id, true);
    }
    if (files.progress) {
        WriteProgress({false, true, false}, id);
        Texture current(8, 8);
        EXPECT_TRUE(FileManager::SaveCurrentTexture(*storage, current, id));
    }
    catalog.push_back(item);
    return item;
}

void MenuScene::OpenMenu() {
    // A manager of the run made before the scene: the scene's own copy removes itself.
    if (!ColoringsManager::Instance()) GameObject::Create("Run")->AddComponent<ColoringsManager>();
    // The items must be in place before the load, as the manager's start builds the menu from
    // them.
    ColoringsManager& manager = Manager();
    manager.isDebugItems = true;
    manager.debugColoringItems = catalog;
    manager.coloringItems = catalog;
    LoadScene(SceneId::Menu);
    MenuShown();
}

void MenuScene::MenuShown() {
    Frames(3);  // the load, the start (the manager builds the menu) and the tab row's layout
}

MenuController& MenuScene::Menu() const {
    MenuController* menu = MenuController::Instance();
    if (!menu) throw std::runtime_error("no menu controller");
    return *menu;
}

ColoringsManager& MenuScene::Manager() const {
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) throw std::runtime_error("no catalog manager");
    return *manager;
}

// Empty handles are skipped, so an index here may differ from the one in the controller's own
// list.
std::vector<ImageButton*> MenuScene::PictureButtons() const {
    std::vector<ImageButton*> out;
    for (const auto& handle : Menu().buttons)
        if (handle) out.push_back(handle.get());
    return out;
}

std::vector<CategoryButton*> MenuScene::Tabs() const {
    std::vector<CategoryButton*> out;
    for (const auto& handle : Menu().categoryButtons)
        if (handle) out.push_back(handle.get());
    return out;
}

// Gives the first match, or null when no button is bound to the id.
ImageButton* MenuScene::ButtonOf(const std::string& id) const {
    for (ImageButton* b : PictureButtons())
        if (b->itemId == id) return b;
    return nullptr;
}

void MenuScene::TapOn(const Component& c) {
    const Rect r = c.gameObject().rectTransform()->ScreenRect();
    Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

}  // namespace hueleaf::menu_test
