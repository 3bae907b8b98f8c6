// ColoringsManager on a headless engine, with a menu that records what the manager asks of it:
// the catalog load and its failures, the download pass's schedule, a white image's error mark
// for the rest of the run, the retry control, overlapping passes and completions that arrive
// once the menu is gone. A scripted store ends each download when a test says so; the last tests
// run the desktop store against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/cloud_store/curl_cloud_store.h"
#include "backends/cloud_store/scripted_cloud_store.h"
#include "catalog/catalog_menu.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/colorings_manager.h"
#include "data_folder.h"
#include "engine/engine.h"
#include "http_test_server.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

using Status = DownloadOutcome::Status;
using Strings = std::vector<std::string>;

constexpr int kMenuScene = 10;   // the catalog manager, the cloud downloads and the menu
constexpr int kOtherScene = 11;  // the colouring scene's place: nothing of the menu

// What the player would see of the menu, and every call the manager made, in order.
struct MenuRecord {
    Strings calls;
    bool loading = false;
    bool connectionError = false;
    bool jsonError = false;
    int builds = 0;   // InitButtonsInCurrentCategory with items to show
    int updates = 0;  // UpdateButtons
};

// The menu controller's side of the catalog, as it behaves: it registers itself when created and,
// at its first frame, has the manager rebuild it once the catalog is loaded.
class FakeMenu : public Component, public CatalogMenu {
  public:
    std::shared_ptr<MenuRecord> record;

    void Awake() override { Session().singletons.SetMenu(this, this); }
    void Start() override {
        ColoringsManager* manager = ColoringsManager::Instance();
        if (!manager) return;
        if (manager->isDebugItems) {
            manager->LoadDebugData();
        } else if (manager->dataLoaded) {
            manager->InitData();
        }
    }

    void ClearErrors() override {
        Note("ClearErrors");
        record->connectionError = record->jsonError = false;
    }
    void StartConnection() override {
        Note("StartConnection");
        record->connectionError = record->jsonError = false;
        record->loading = true;
    }
    void EndConnection() override {
        Note("EndConnection");
        record->loading = false;
    }
    void ConnectionError() override {
        Note("ConnectionError");
        record->connectionError = true;
    }
    void JsonError() override {
        Note("JsonError");
        record->jsonError = true;
    }
    void HideConnectionError() override {
        Note("HideConnectionError");
        record->connectionError = false;
    }
    void InitButtonsInCurrentCategory() override {
        Note("InitButtonsInCurrentCategory");
        record->loading = false;
        if (ColoringsManager::Instance()->coloringItems.empty()) {
            record->connectionError = true;
        } else {
            ++record->builds;
        }
    }
    void UpdateButtons() override {
        Note("UpdateButtons");
        ++record->updates;
    }

  private:
    void Note(const char* call) { record->calls.push_back(call); }
};

// {"colorings":[{"id":"a","category":"Cats"},...]}
std::string CatalogJson(const Strings& ids) {
    std::string json = R"({"colorings":[)";
    for (size_t i = 0; i < ids.size(); ++i) {
        json += (i ? "," : "") + std::string(R"({"id":")") + ids[i] + R"(","category":"Cats"})";
    }
    return json + "]}";
}

class CatalogManager : public testing::DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        Application::Set(&app);
        CloudStoreService::Install(store);
        StartEngine();
    }
    void TearDown() override {
        engine.reset();
        // A desktop store reports what it still had as canceled; those reports run here.
        CloudStoreService::Install(nullptr);
        MainThread::Drain();
        session.reset();
        Application::Set(nullptr);
        DataFolderTest::TearDown();
    }

    // A new run: a new engine and session, the data folder and preferences as they are.
    void StartEngine() {
        engine.reset();
        engine = std::make_unique<Engine>();
        session = ProvideFreshSession();
        record = std::make_shared<MenuRecord>();
        SceneManager::Register(kMenuScene, [this] {
            auto* manager = GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
            if (configureManager) configureManager(*manager);
            GameObject::Create("CloudStorageManager")->AddComponent<CloudStorageManager>();
            GameObject::Create("MenuController")->AddComponent<FakeMenu>()->record = record;
        });
        SceneManager::Register(kOtherScene, [] { GameObject::Create("Nothing"); });
    }
    void Load(int scene) {
        SceneManager::LoadScene(scene);
        engine->Step(0.0f);
    }
    ColoringsManager& Manager() {
        ColoringsManager* manager = ColoringsManager::Instance();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    // The scripted store's requests as "catalog", "png ID" or "svg ID", in the order asked.
    Strings Requested() const {
        Strings names;
        for (const auto& request : store->requests) names.push_back(Name(request));
        return names;
    }
    std::string Name(const ScriptedCloudStore::Request& request) const {
        if (request.byPath) return "catalog";
        std::string path = request.address.substr(store->bucketUrl.size());
        auto strip = [&](const std::string& prefix, const std::string& suffix, const std::string& kind) {
            return kind + " " + path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        };
        if (path.starts_with("colorings/svg/")) return strip("colorings/svg/", ".svg", "svg");
        return strip("colorings/png_white/", ".png", "png");
    }
    // Ends the request named `name` still under way: with `bytes` as its file, or failed.
    void End(const std::string& name, std::optional<std::string> bytes) {
        for (size_t i = 0; i < store->requests.size(); ++i) {
            if (store->requests[i].ended || Name(store->requests[i]) != name) continue;
            if (bytes) {
                store->Succeed(i, *bytes);
            } else {
                store->End(i, {Status::Faulted, "HTTP status 404"});
            }
            return;
        }
        ADD_FAILURE() << "no download of " << name << " is under way";
    }
    void Succeed(const std::string& name) { End(name, name + " bytes"); }
    void Fail(const std::string& name) { End(name, std::nullopt); }
    int UnderWay() const {
        return static_cast<int>(std::count_if(store->requests.begin(), store->requests.end(),
                                              [](const auto& r) { return !r.ended; }));
    }

    HeadlessApplication app;
    std::shared_ptr<ScriptedCloudStore> store = std::make_shared<ScriptedCloudStore>();
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    std::shared_ptr<MenuRecord> record;
    std::function<void(ColoringsManager&)> configureManager;
};

TEST_F(CatalogManager, APassStartsEveryWhiteImageAndOneDrawingThenTheRestAfterTheLastWhiteImage) {
    Load(kMenuScene);
    EXPECT_EQ(Requested(), Strings{"catalog"});
    EXPECT_TRUE(record->loading);

    End("catalog", CatalogJson({"a", "b", "c"}));
    EXPECT_TRUE(Manager().dataLoaded);
    ASSERT_EQ(Manager().coloringItems.size(), 3u);
    EXPECT_EQ(record->calls, (Strings{"StartConnection", "EndConnection", "HideConnectionError", "JsonError",
                                      "ClearErrors", "InitButtonsInCurrentCategory"}));
    EXPECT_FALSE(record->loading || record->jsonError || record->connectionError);
    EXPECT_EQ(record->builds, 1);
    // Four at once: the three white images and the first drawing.
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "png c", "svg a"}));
    EXPECT_EQ(Manager().pngLoadQueue, (Strings{"a", "b", "c"}));
    EXPECT_EQ(Manager().svgLoadQueue, (Strings{"b", "c"}));

    Succeed("png b");
    Fail("png a");
    EXPECT_EQ(UnderWay(), 2) << "the drawings wait for the last white image";
    Succeed("png c");
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "png c", "svg a", "svg b", "svg c"}));
    EXPECT_EQ(Manager().svgLoadQueue, (Strings{"b", "c"})) << "they stay in the queue";
    EXPECT_EQ(record->updates, 3);

    EXPECT_TRUE(Manager().ItemById("a")->loadError);
    EXPECT_FALSE(Manager().ItemById("b")->loadError);
    EXPECT_FALSE(SaveManager::IsPngDownloaded("a"));
    EXPECT_TRUE(FileManager::IsPngAvailable("b"));
    EXPECT_TRUE(FileManager::IsPngAvailable("c"));

    Succeed("svg a");
    Fail("svg b");
    Succeed("svg c");
    EXPECT_EQ(record->updates, 6) << "every drawing refreshes the buttons, whatever its result";
    EXPECT_TRUE(FileManager::IsSvgAvailable("a"));
    EXPECT_FALSE(FileManager::IsSvgAvailable("b"));
    EXPECT_FALSE(Manager().ItemById("b")->loadError) << "a failed drawing is not marked on the item";
}

TEST_F(CatalogManager, WithNoWhiteImageMissingEveryDrawingStartsInThePass) {
    for (const std::string id : {"a", "b", "c", "d"}) PutWhitePng(id, 4, 4);
    PutSvg("b", "<svg/>");
    Load(kMenuScene);
    End("catalog", CatalogJson({"a", "b", "c", "d"}));
    EXPECT_EQ(Requested(), (Strings{"catalog", "svg a", "svg c", "svg d"}));
    EXPECT_TRUE(Manager().pngLoadQueue.empty());
}

}  // namespace
}  // namespace hueleaf
