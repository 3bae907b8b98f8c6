// The menu's windows as the menu scene has them: built by src/scenes on a 720 x 1280 canvas, with
// the catalog manager holding a small catalog whose white images are in a real data folder, the
// preferences in a real SQLite file there, the ad controller on the desktop ad network (videos
// that load and reward for real) and recorded analytics. A stand-in menu counts what the windows
// ask of it; loads of the colouring scene are counted too. Time is driven by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "backends/desktop_ads/desktop_ad_network.h"
#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_menu.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "platform/application.h"
#include "platform/files.h"
#include "recording_analytics.h"
#include "scenes/menu_windows.h"
#include "session/game_session.h"
#include "session/scene_id.h"
#include "vector/png.h"

namespace hueleaf::menu_test {

// What the windows may ask of the menu controller, counted.
class CountingMenu : public Component, public CatalogMenu {
  public:
    int rebuilds = 0;  // InitButtonsInCurrentCategory
    int updates = 0;   // UpdateButtons

    void Awake() override { Session().singletons.SetMenu(this, this); }
    void ClearErrors() override {}
    void StartConnection() override {}
    void EndConnection() override {}
    void ConnectionError() override {}
    void JsonError() override {}
    void InitButtonsInCurrentCategory() override { ++rebuilds; }
    void UpdateButtons() override { ++updates; }
};

class MenuWindowsTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr float kVideoSeconds = 2.0f;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder =
            std::filesystem::temp_directory_path() / ("hueleaf_menu_windows_" + std::to_string(::getpid()) +
                                                      "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        storage->SetDataFolder(folder.string());
        OpenPreferences();
        AnalyticsService::Install(analytics);
        Application::Set(&app);
        RegisterScene(SceneId::Coloring, [this] { ++coloringLoads; });
    }
    void TearDown() override {
        engine.reset();
        session.reset();
        MainThread::Drain();
        AdService::Install(nullptr);
        AnalyticsService::Install(nullptr);
        Application::Set(nullptr);
        storage->SetStore(nullptr);
        std::filesystem::remove_all(folder);
    }

    // The preference file of the data folder, opened anew (as at the next start of the game).
    void OpenPreferences() {
        storage->SetStore(nullptr);
        std::shared_ptr<IPreferenceStore> store = SqlitePreferenceStore::OpenInFolder(folder.string());
        ASSERT_NE(store, nullptr);
        storage->SetStore(store);
    }

    // A catalog item with a white image in the data folder.
    std::shared_ptr<ColoringItem> Item(const std::string& id, bool bonus, bool premium) {
        auto item = std::make_shared<ColoringItem>(ColoringItemData(id, "Цветы", "", bonus, premium));
        Texture white(40, 30);
        for (size_t i = 0; i < white.rgba.size(); ++i) white.rgba[i] = 255;
        EXPECT_TRUE(Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + id, EncodePng(white)));
        SaveManager::SetPngDownloaded(*storage, id, true);
        return item;
    }

    // The menu scene's services and the windows, with the video network filling every load after
    // `loadDelay` seconds (a fill rate of 0: never). One frame has run.
    void Build(float fillRate = 1.0f, float loadDelay = 0.5f) {
        DesktopAdSettings ads;
        ads.fillRate = fillRate;
        ads.loadDelaySeconds = loadDelay;
        ads.rewardedDurationSeconds = kVideoSeconds;
        ads.seed = 7;
        network = std::make_shared<DesktopAdNetwork>(ads);
        AdService::Install(network);
        window.width = app.screenWidth;
        window.height = app.screenHeight;
        engine = std::make_unique<Engine>(EngineSettings{}, screen ? screen : &window, renderer);
        session = ProvideFreshSession();
        ProvideService(storage);

        catalog = GameObject::Create("Catalog")->AddComponent<ColoringsManager>();
        // The catalog as debug items: the manager's start takes them as they are and downloads nothing.
        catalog->isDebugItems = true;
        catalog->debugColoringItems = {Item("rose", false, false), Item("tulip", true, false),
                                       Item("lily", true, false), Item("orchid", false, true)};
        catalog->coloringItems = catalog->debugColoringItems;
        GameObject::Create("Ads")->AddComponent<AdsController>();
        menu = GameObject::Create("Menu")->AddComponent<CountingMenu>();
        canvas = GameObject::CreateUI("Canvas");
        auto* c = canvas->AddComponent<Canvas>();
        c->referenceResolution = {720.0f, 1280.0f};
        c->matchWidthOrHeight = 0.5f;
        SceneSettings settings;
        settings.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
        windows = BuildMenuWindows(*canvas, settings);
        Frames(1);
        // The manager's start built the menu from its items once; the tests count what follows.
        menu->rebuilds = 0;
        menu->updates = 0;
    }
    // Build(), then frames until the first video has loaded.
    void BuildWithVideo() {
        Build();
        Seconds(0.6f);
        ASSERT_TRUE(network->IsRewardedVideoAvailable());
    }

    std::shared_ptr<ColoringItem> ItemById(const std::string& id) const { return catalog->ItemById(id); }

    void Frames(int count) { engine->StepFrames(count, kFrame); }
    void Seconds(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f)); }
    // A window opened and its pop-in over.
    void Opened(Window* w) {
        w->Open();
        Seconds(0.35f);
    }

    // A press and, a frame later, a release in the middle of a UI object.
    void TapOn(GameObject& object) {
        const Vector2 at = object.rectTransform()->ScreenRect().center();
        window.PointerDown(at);
        Frames(1);
        window.PointerUp(at);
        Frames(1);
    }
    // The UI object at `path` (names joined by '/') under `root`.
    static GameObject& Child(Component* root, const std::string& path) {
        Transform* t = &root->transform();
        std::string rest = path;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            t = t->Find(rest.substr(0, slash));
            if (!t) throw std::runtime_error("no " + path);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        return t->gameObject();
    }
    void Tap(Component* root, const std::string& path) { TapOn(Child(root, path)); }

    // The "State" of every "Bonus_Level_Offer" sent so far.
    std::vector<std::string> OfferStates() const {
        std::vector<std::string> out;
        for (const RecordedEvent& e : analytics->events) {
            if (e.name != "Bonus_Level_Offer") continue;
            for (const AnalyticsParameter& p : e.parameters)
                if (p.name == "State") out.push_back(std::get<std::string>(p.value));
        }
        return out;
    }
    // "Type/Placement/State" of every "Ads_Shown" sent so far.
    std::vector<std::string> AdsShown() const {
        std::vector<std::string> out;
        for (const RecordedEvent& e : analytics->events) {
            if (e.name != "Ads_Shown") continue;
            std::string text;
            for (const AnalyticsParameter& p : e.parameters)
                text += (text.empty() ? "" : "/") + std::get<std::string>(p.value);
            out.push_back(text);
        }
        return out;
    }

    std::filesystem::path folder;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<DesktopAdNetwork> network;
    HeadlessApplication app;
    ScriptedWindow window;
    IWindow* screen = nullptr;      // a real window instead of `window`, if set
    IRenderer* renderer = nullptr;  // the renderer that draws the frames, if set
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    // The test's catalog storage, handed to every engine with its session.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    ColoringsManager* catalog = nullptr;
    CountingMenu* menu = nullptr;
    GameObject* canvas = nullptr;
    MenuWindows windows;
    int coloringLoads = 0;
};

}  // namespace hueleaf::menu_test
