// ColoringsManager on a headless engine, with a menu that records what the manager asks of it:
// the catalog load and its failures, the download pass's schedule, a white image's error mark
// for the rest of the run, the retry control, overlapping passes and completions that arrive
// once the menu is gone. A scripted store ends each download when a test says so; the last tests
// run the desktop store against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/cloud_store/curl_cloud_store.h"
#include "catalog/catalog_menu.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/colorings_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "data_folder.h"
#include "engine/engine.h"
#include "http_test_server.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/log.h"
#include "scripted_cloud_store.h"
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
    // Shared with the fixture, so a test can still read the calls after a scene change has
    // destroyed this component.
    std::shared_ptr<MenuRecord> record;

    // Registers in Awake so that the menu is known before the manager's first frame, although the
    // manager is created ahead of it. It passes itself twice, being both a component and a
    // CatalogMenu.
    void Awake() override { Session().singletons.SetMenu(this, this); }
    void Start() override {
        ColoringsManager* manager = ColoringsManager::Instance();
        if (!manager) return;
        // Debug items are asked about first because with them `dataLoaded` stays false; the later
        // branches would take the catalog for one that failed to load.
        if (manager->isDebugItems) {
            manager->LoadDebugData();
        } else if (manager->dataLoaded) {
            manager->InitData();
        } else if (!record->loading) {
            // Reached when there is no catalog and no ring on screen. ShowCatalogState then shows
            // either the ring, while the fetch is still under way, or the error that ended it.
            // With the ring already up, nothing needs to be added.
            manager->ShowCatalogState();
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
        // Lowers the ring alone and leaves the error marks as they are; ConnectionError and
        // JsonError below each take down the ring and the other message, so that one indicator
        // shows at a time.
        Note("EndConnection");
        record->loading = false;
    }
    void ConnectionError() override {
        Note("ConnectionError");
        record->loading = record->jsonError = false;
        record->connectionError = true;
    }
    void JsonError() override {
        Note("JsonError");
        record->loading = record->connectionError = false;
        record->jsonError = true;
    }
    void InitButtonsInCurrentCategory() override {
        Note("InitButtonsInCurrentCategory");
        record->loading = false;
        // An empty catalog counts as the catalog's error and not as a build, so `builds` above
        // zero means that the player has seen pictures.
        if (ColoringsManager::Instance()->coloringItems.empty()) {
            record->jsonError = true;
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
    // The comma goes before each entry but the first, and an empty list gives a valid catalog with
    // no entries. The ids are not escaped, so they must be free of quotes and backslashes.
    std::string json = R"({"colorings":[)";
    for (size_t i = 0; i < ids.size(); ++i) {
        json += (i ? "," : "") + std::string(R"({"id":")") + ids[i] + R"(","category":"Cats"})";
    }
    return json + "]}";
}

class CatalogManager : public testing::DataFolderTest {
  protected:
    void SetUp() override {
        // The base class comes first because StartEngine hands its `storage` to the session. The
        // application and the store are in place before any scene can load, since the manager asks
        // for both at its first frame.
        DataFolderTest::SetUp();
        Application::Set(&app);
        CloudStoreService::Install(store);
        StartEngine();
    }
    void TearDown() override {
        // The engine goes first, and its components with it, so the cancellations that come out of
        // the store next find no manager or menu. Draining before the session is dropped lets
        // those reports run while it still exists.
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
        // The old engine is destroyed before the new one is built. A plain assignment would
        // construct the second while the first was still alive.
        engine.reset();
        engine = std::make_unique<Engine>();
        session = ProvideFreshSession();
        ProvideService(storage);
        // A new record for each run, so calls and counts start from nothing. The scripted store is
        // not replaced: its list of requests goes on across runs unless a test clears it.
        record = std::make_shared<MenuRecord>();
        // The function runs at each load of the scene, so returning to the menu creates another
        // ColoringsManager as well. The one from the first load stays and the new one removes
        // itself.
        SceneManager::Register(kMenuScene, [this] {
            auto* manager = GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
            if (configureManager) configureManager(*manager);
            GameObject::Create("CloudStorageManager")->AddComponent<CloudStorageManager>();
            // The record can be set after the component was added because Awake does not use it;
            // Start, which does, runs in the first frame.
            GameObject::Create("MenuController")->AddComponent<FakeMenu>()->record = record;
        });
        SceneManager::Register(kOtherScene, [] { GameObject::Create("Nothing"); });
    }
    void Load(int scene) {
        // Loading builds the scene's objects, and the one frame after it runs their Start methods,
        // where the manager asks for its catalog and the menu for its buttons. The frame lasts
        // zero seconds, so no game time passes.
        SceneManager::LoadScene(scene);
        engine->Step(0.0f);
    }
    ColoringsManager& Manager() {
        ColoringsManager* manager = ColoringsManager::Instance();
        // An ASSERT needs a function that returns nothing, so a missing manager is reported with
        // EXPECT here.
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
        // The catalog is the one file requested by its path. Pictures come with a full address,
        // from which the bucket's part is cut off first.
        if (request.byPath) return "catalog";
        std::string path = request.address.substr(store->bucketUrl.size());
        auto strip = [&](const std::string& prefix, const std::string& suffix, const std::string& kind) {
            // What lies between prefix and suffix is the id: "colorings/svg/a.svg" has 19
            // characters, less 14 and 4 leaves the single "a".
            return kind + " " + path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
        };
        if (path.starts_with("colorings/svg/")) return strip("colorings/svg/", ".svg", "svg");
        return strip("colorings/png_white/", ".png", "png");
    }
    // Ends the request named `name` still under way: with `bytes` as its file, or failed (with a
    // 404 from the server, or with no answer at all).
    void End(const std::string& name, std::optional<std::string> bytes, bool answered = true) {
        for (size_t i = 0; i < store->requests.size(); ++i) {
            // Ended requests are passed over because a name can occur more than once: after a
            // failed "png a" and a new pass, the second "png a" is the one to end.
            if (store->requests[i].ended || Name(store->requests[i]) != name) continue;
            if (bytes) {
                store->Succeed(i, *bytes);
            } else if (answered) {
                // The last field says whether the server answered. For the catalog it decides
                // between the catalog's error and the connection's.
                store->End(i, {Status::Faulted, "HTTP status 404", true});
            } else {
                store->End(i, {Status::Faulted, "Could not connect to server", false});
            }
            return;
        }
        // Without this a misspelt name, or a download that was not started, would go by unnoticed
        // and the checks after it would be about the wrong state.
        ADD_FAILURE() << "no download of " << name << " is under way";
    }
    // The contents are made from the name, "png b bytes" for instance, so each file has its own.
    // They are no real images; the tests that use them ask whether a file is there, not what it
    // shows.
    void Succeed(const std::string& name) { End(name, name + " bytes"); }
    void Fail(const std::string& name) { End(name, std::nullopt); }
    // Counts what was started and has not ended. Entries that only wait in the manager's queues
    // are not included, as no request exists for them yet.
    int UnderWay() const {
        return static_cast<int>(std::count_if(store->requests.begin(), store->requests.end(),
                                              [](const auto& r) { return !r.ended; }));
    }

    HeadlessApplication app;
    std::shared_ptr<ScriptedCloudStore> store = std::make_shared<ScriptedCloudStore>();
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    std::shared_ptr<MenuRecord> record;
    // Empty unless a test sets it. It is applied to each manager the scene creates, before that
    // manager's first frame, so it has to be set before Load.
    std::function<void(ColoringsManager&)> configureManager;
};

// Follows one pass from the catalog to the last drawing. White images come first because they fill
// the menu; a single drawing goes along with them and the rest wait.
TEST_F(CatalogManager, APassStartsEveryWhiteImageAndOneDrawingThenTheRestAfterTheLastWhiteImage) {
    Load(kMenuScene);
    EXPECT_EQ(Requested(), Strings{"catalog"});
    EXPECT_TRUE(record->loading);

    // The scripted store reports at once, so by the next line the catalog is parsed, the menu
    // built and the pass started, with no frame in between.
    End("catalog", CatalogJson({"a", "b", "c"}));
    EXPECT_TRUE(Manager().dataLoaded);
    ASSERT_EQ(Manager().coloringItems.size(), 3u);
    EXPECT_EQ(record->calls,
              (Strings{"StartConnection", "EndConnection", "ClearErrors", "InitButtonsInCurrentCategory"}));
    EXPECT_FALSE(record->loading || record->jsonError || record->connectionError);
    EXPECT_EQ(record->builds, 1);
    // Four at once: the three white images and the first drawing.
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "png c", "svg a"}));
    // The two queues work differently: a white image stays in its queue until it has ended, while
    // a drawing is listed in the other only if it was not started with the white images.
    EXPECT_EQ(Manager().pngLoadQueue, (Strings{"a", "b", "c"}));
    EXPECT_EQ(Manager().svgLoadQueue, (Strings{"b", "c"}));

    // The white images end out of order and one of them fails. Neither matters for the drawings,
    // which wait for the queue to run empty and not for a certain image or for success.
    Succeed("png b");
    Fail("png a");
    // The two are "png c" and "svg a", the drawing that was started along with the white images.
    EXPECT_EQ(UnderWay(), 2) << "the drawings wait for the last white image";
    Succeed("png c");
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "png c", "svg a", "svg b", "svg c"}));
    EXPECT_EQ(Manager().svgLoadQueue, (Strings{"b", "c"})) << "they stay in the queue";
    // One refresh for each of the three white images, the failed one included.
    EXPECT_EQ(record->updates, 3);

    EXPECT_TRUE(Manager().ItemById("a")->loadError);
    EXPECT_FALSE(Manager().ItemById("b")->loadError);
    EXPECT_FALSE(SaveManager::IsPngDownloaded(*storage, "a"));
    EXPECT_TRUE(FileManager::IsPngAvailable(*storage, "b"));
    EXPECT_TRUE(FileManager::IsPngAvailable(*storage, "c"));

    Succeed("svg a");
    Fail("svg b");
    Succeed("svg c");
    EXPECT_EQ(record->updates, 6) << "every drawing refreshes the buttons, whatever its result";
    EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, "a"));
    EXPECT_FALSE(FileManager::IsSvgAvailable(*storage, "b"));
    EXPECT_FALSE(Manager().ItemById("b")->loadError) << "a failed drawing is not marked on the item";
}

// The drawings normally wait for the last white image to end. With none missing there is no such
// moment, so the pass itself has to start them all, or they would not come.
TEST_F(CatalogManager, WithNoWhiteImageMissingEveryDrawingStartsInThePass) {
    for (const std::string id : {"a", "b", "c", "d"}) PutWhitePng(id, 4, 4);
    PutSvg("b", "<svg/>");
    Load(kMenuScene);
    End("catalog", CatalogJson({"a", "b", "c", "d"}));
    // The drawing of "b" is already on disk and is left out; the other three are asked for
    // together.
    EXPECT_EQ(Requested(), (Strings{"catalog", "svg a", "svg c", "svg d"}));
    EXPECT_TRUE(Manager().pngLoadQueue.empty());
}

TEST_F(CatalogManager, AFailedWhiteImageKeepsItsErrorMarkUntilRestartAndTheNextPassAsksAgain) {
    // With the drawing in place the white image is the one file to fetch, so the request lists
    // below show the passes and nothing else.
    PutSvg("a", "<svg/>");
    Load(kMenuScene);
    End("catalog", CatalogJson({"a"}));
    Fail("png a");
    EXPECT_TRUE(Manager().ItemById("a")->loadError);

    // Back to the menu: a new pass asks again, and this time it arrives.
    Load(kOtherScene);
    Load(kMenuScene);
    // The manager outlives the scene and keeps its catalog, so only the white image is asked for a
    // second time. The mark on the item does not stop the request.
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png a"}));
    Succeed("png a");
    EXPECT_TRUE(FileManager::IsPngAvailable(*storage, "a"));
    EXPECT_TRUE(Manager().ItemById("a")->loadError) << "kept for the rest of the run";

    // A new run starts clean and has nothing to fetch but the catalog.
    store->requests.clear();
    StartEngine();
    Load(kMenuScene);
    End("catalog", CatalogJson({"a"}));
    // The mark lives on the item in memory. The data folder is the same as before, but the items
    // are built anew from the catalog.
    EXPECT_FALSE(Manager().ItemById("a")->loadError);
    EXPECT_EQ(Requested(), Strings{"catalog"});
}

// A retry with a catalog already on screen works in the background. What it brings is compared
// with what is shown, and the menu is rebuilt only when the two differ.
TEST_F(CatalogManager, ARetryAfterTheParseKeepsTheItemsOfAnUnchangedCatalogAndSwapsInAFreshOne) {
    PutWhitePng("a", 4, 4);
    PutWhitePng("b", 4, 4);
    PutSvg("a", "<svg/>");
    Load(kMenuScene);
    End("catalog", CatalogJson({"a", "b"}));
    // Leaves one file missing, to show which of the two retries starts a new pass.
    Fail("svg b");
    // A copy of the list that shares the items, so the comparisons below tell the same object from
    // an equal one made again.
    const auto items = Manager().coloringItems;
    const int builds = record->builds;

    Log::ScopedCapture log;
    Manager().RetryLoadColoringData();
    EXPECT_TRUE(log.Contains("Retry load data..."));
    EXPECT_FALSE(record->loading) << "the pictures shown stay on screen while the catalog comes";
    EXPECT_EQ(Requested().back(), "catalog");
    End("catalog", CatalogJson({"a", "b"}));
    EXPECT_EQ(Manager().coloringItems, items) << "the same catalog keeps its items";
    EXPECT_EQ(record->builds, builds) << "and the menu as it is";

    Manager().RetryLoadColoringData();
    // Drops "a", keeps "b" and adds "x". The order changes as well: "b" moves from second place to
    // first and still keeps its item.
    End("catalog", CatalogJson({"b", "x"}));
    ASSERT_EQ(Manager().coloringItems.size(), 2u);
    EXPECT_EQ(Manager().coloringItems[0], items[1]) << "an entry as it was keeps its item";
    EXPECT_EQ(Manager().coloringItems[1]->data.id, "x");
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), CatalogJson({"b", "x"}));
    EXPECT_EQ(record->builds, builds + 1);
    EXPECT_FALSE(record->loading || record->jsonError || record->connectionError);
    // The unchanged catalog started no pass, or "svg b" would stand between the two later catalog
    // requests. In the fresh pass "svg b" is the one drawing that goes along with the white image,
    // and the drawing of "x" waits.
    EXPECT_EQ(Requested(), (Strings{"catalog", "svg b", "catalog", "catalog", "png x", "svg b"}))
        << "a pass over the fresh catalog";
}

TEST_F(CatalogManager, AFailedLoadIsRetriedByTheRetryControlNotByShowingTheMenuAgain) {
    app.reachability = NetworkReachability::NotReachable;
    Load(kMenuScene);
    EXPECT_TRUE(record->connectionError);
    Load(kOtherScene);
    // The record outlives the menu, so the mark is lowered by hand. Finding it raised after the
    // next load proves that the new menu was told, not that the old mark was left over.
    record->connectionError = false;
    Load(kMenuScene);
    EXPECT_FALSE(Manager().dataLoaded);
    // Offline the manager does not even ask the store, and showing the menu again does not try
    // either; it takes the retry below.
    EXPECT_TRUE(store->requests.empty());
    EXPECT_TRUE(record->connectionError) << "the menu shown again says why it is empty";

    app.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Manager().RetryLoadColoringData();
    EXPECT_FALSE(record->connectionError) << "the loading indicator shows in its place";
    // A second retry while the catalog is still on its way asks for nothing more.
    Manager().RetryLoadColoringData();
    // Two retries and a single request: while a fetch is under way a further retry is ignored.
    EXPECT_EQ(Requested(), Strings{"catalog"});
    End("catalog", CatalogJson({"a"}));
    EXPECT_TRUE(Manager().dataLoaded);
    EXPECT_EQ(record->builds, 1);
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "svg a"}));
}

// The fetch belongs to the manager, not to the scene, so leaving the menu does not end it. A menu
// shown in the meantime has to be told that it is still under way.
TEST_F(CatalogManager, AMenuShownWhileTheCatalogIsOnItsWayShowsTheRingThenTheOutcome) {
    Load(kMenuScene);
    Load(kOtherScene);
    // Plays a new menu that knows nothing of the ring the old one showed. With the mark left up,
    // FakeMenu::Start would not ask the manager for its state.
    record->loading = false;
    Load(kMenuScene);
    EXPECT_TRUE(record->loading);
    EXPECT_EQ(Requested(), Strings{"catalog"}) << "asked for once";
    Fail("catalog");
    EXPECT_FALSE(record->loading);
    // Fail ends the request with an answer from the server, a 404, so it is the catalog's error
    // and not the connection's.
    EXPECT_TRUE(record->jsonError);
}

// The catalog's failures: what the player sees and whether the catalog is loaded afterwards. One
// message at most: the catalog's when the store answered (with an error, or with a file that is
// no usable catalog), the connection's when nothing answered, whatever file was kept.
struct CatalogCase {
    const char* name;
    bool offline;
    std::optional<std::string> keptFile;  // the catalog file from an earlier run
    std::optional<std::string> served;    // online: the file that arrives (none: the download fails)
    bool answered;                        // online, a failed download: the server answered it
    bool loaded;
    bool connectionError;
    bool jsonError;
};

// GoogleTest looks this function up by the argument's type, so it has to be in the same namespace
// as CatalogCase. With it a failing case is printed by name instead of as raw bytes.
void PrintTo(const CatalogCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes its set-up and helpers from CatalogManager and adds the parameter, so each row runs as a
// test of its own with a new data folder, engine and store.
class CatalogFailures : public CatalogManager, public ::testing::WithParamInterface<CatalogCase> {};

TEST_P(CatalogFailures, ShowOneIndicatorAndLeaveTheStateDocumented) {
    const CatalogCase& c = GetParam();
    if (c.keptFile) {
        // Written before the scene loads because the manager reads the kept file when it starts.
        ASSERT_TRUE(FileManager::SetInfoJSON(*storage, *c.keptFile));
    }
    if (c.offline) app.reachability = NetworkReachability::NotReachable;
    Load(kMenuScene);
    if (!c.offline) {
        ASSERT_FALSE(Requested().empty());
        ASSERT_EQ(Requested()[0], "catalog");
        // A usable kept catalog is shown before the fetch ends, and stays whatever it brings.
        EXPECT_EQ(record->builds > 0, c.loaded);
        EXPECT_EQ(record->loading, !c.loaded);
        // An empty `served` makes the download fail, and only then does `answered` matter.
        End("catalog", c.served, c.answered);
    }
    EXPECT_EQ(Manager().dataLoaded, c.loaded);
    EXPECT_EQ(record->connectionError, c.connectionError);
    EXPECT_EQ(record->jsonError, c.jsonError);
    EXPECT_FALSE(record->loading);
    EXPECT_EQ(record->builds > 0, c.loaded);
    // Holds for a broken file as well: a download that brings nothing leaves the kept file as it
    // was, whatever is in it.
    if (c.keptFile && !c.served) {
        EXPECT_EQ(FileManager::GetInfoJSON(*storage), *c.keptFile) << "a failed load keeps the file";
    }
    if (!c.loaded) {
        EXPECT_TRUE(Manager().coloringItems.empty());
        // With no catalog there is nothing to fetch pictures for, so no download may have been
        // started.
        EXPECT_EQ(UnderWay(), 0) << "nothing is queued";
    }
}

const std::string kOne = CatalogJson({"a"});
const std::string kEmpty = R"({"colorings":[]})";
const std::nullopt_t kNone = std::nullopt;
// The pairs of rows show the rule. NoAnswerWithNoFile and ServerErrorWithNoFile differ only in
// `answered` and get different messages. Offline, a broken kept file still counts as the
// connection's error, since fetching a new one is what failed. The function at the end names each
// test after its row; GoogleTest takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    CatalogManager, CatalogFailures,
    ::testing::Values(
        CatalogCase{"OfflineWithNoFile", true, kNone, kNone, false, false, true, false},
        CatalogCase{"OfflineWithAKeptFile", true, kOne, kNone, false, true, false, false},
        CatalogCase{"DownloadFailedWithAKeptFile", false, kOne, kNone, true, true, false, false},
        CatalogCase{"NoAnswerWithNoFile", false, kNone, kNone, false, false, true, false},
        CatalogCase{"ServerErrorWithNoFile", false, kNone, kNone, true, false, false, true},
        CatalogCase{"ServerErrorWithABrokenFile", false, "{colorings", kNone, true, false, false, true},
        CatalogCase{"ServedNoEntries", false, kNone, kEmpty, true, false, false, true},
        CatalogCase{"ServedNotJson", false, kNone, "{colorings", true, false, false, true},
        CatalogCase{"ServedNoUsableEntryOverAKeptFile", false, kOne, R"({"colorings":[{"id":"a"}]})", true,
                    true, false, false},
        CatalogCase{"ServedNoUsableEntry", false, kNone, R"({"colorings":[{"id":"a"}]})", true, false, false,
                    true},
        CatalogCase{"OfflineWithNoEntries", true, kEmpty, kNone, false, false, true, false},
        CatalogCase{"OfflineWithNoColorings", true, R"({"version":"3"})", kNone, false, false, true, false},
        CatalogCase{"OfflineWithAnEmptyFile", true, "", kNone, false, false, true, false},
        CatalogCase{"OfflineWithNotJson", true, "{colorings", kNone, false, false, true, false},
        CatalogCase{"OfflineWithNotAnObject", true, "[1,2]", kNone, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Offline each download ends as failed without reaching the store, so no item is left waiting. For
// a white image the item is marked just as after a failed transfer.
TEST_F(CatalogManager, OfflineWithAKeptCatalogEveryMissingFileFailsAtOnce) {
    FileManager::SetInfoJSON(*storage, CatalogJson({"a", "b"}));
    PutSvg("b", "<svg/>");
    app.reachability = NetworkReachability::NotReachable;
    Load(kMenuScene);
    EXPECT_TRUE(Manager().dataLoaded);
    EXPECT_TRUE(store->requests.empty());
    EXPECT_TRUE(Manager().ItemById("a")->loadError);
    EXPECT_TRUE(Manager().ItemById("b")->loadError);
    EXPECT_TRUE(Manager().pngLoadQueue.empty());
    // The manager's own pass and the one the menu runs at its first frame: two white images and
    // one drawing fail in each, and each failure refreshes the buttons once.
    EXPECT_EQ(record->builds, 2);
    EXPECT_EQ(record->updates, 6);
}

// Two rules are at work across the passes. A file under way is not requested again, and a new pass
// still counts it as its own, so that its end moves the newest pass forward.
TEST_F(CatalogManager, OverlappingPassesNeverAskTwiceNorStartALaterPassesDrawingsEarly) {
    Load(kMenuScene);
    End("catalog", CatalogJson({"a", "b", "c"}));
    Succeed("png a");
    const Strings firstPass{"catalog", "png a", "png b", "png c", "svg a"};
    ASSERT_EQ(Requested(), firstPass);

    // The menu is shown again while the first pass's files are on their way.
    Load(kOtherScene);
    Load(kMenuScene);
    EXPECT_EQ(Requested(), firstPass) << "what is under way is not asked for again";
    // Both were requested by the first pass, yet the second one queues them. If it left them out,
    // its white queue would be empty and the drawings would start at once.
    EXPECT_EQ(Manager().pngLoadQueue, (Strings{"b", "c"})) << "the new pass waits for them";
    EXPECT_EQ(Manager().svgLoadQueue, (Strings{"b", "c"}));

    // A failure takes the white image out of the queue just as a success does, but "c" is still
    // there.
    Fail("png b");
    EXPECT_EQ(Manager().pngLoadQueue, Strings{"c"});
    EXPECT_EQ(Requested(), firstPass) << "the drawings wait for c";
    Succeed("png c");
    Strings both = firstPass;
    // Each drawing appears once, although both passes had it in their queues.
    both.insert(both.end(), {"svg b", "svg c"});
    EXPECT_EQ(Requested(), both);
    EXPECT_TRUE(Manager().ItemById("b")->loadError);

    // The first pass's drawing ends in the second: it refreshes the menu and nothing else.
    const int updates = record->updates;
    Succeed("svg a");
    EXPECT_EQ(record->updates, updates + 1);
    EXPECT_EQ(Requested(), both);

    // A third pass asks again for the failed white image alone: the drawings are still coming.
    Load(kOtherScene);
    Load(kMenuScene);
    both.push_back("png b");
    EXPECT_EQ(Requested(), both);
    Succeed("png b");
    // The last white image of this pass has ended, which is the moment for starting the waiting
    // drawings. Both are already coming, so nothing is added.
    EXPECT_EQ(Requested(), both) << "b's and c's drawings are still under way";
    Succeed("svg b");
    Succeed("svg c");
    for (const std::string id : {"a", "b", "c"}) {
        EXPECT_TRUE(FileManager::IsPngAvailable(*storage, id)) << id;
        EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, id)) << id;
    }
}

// Two entries with one id share the file. The queue holds the id once for each entry while the
// store gets one request, and when that ends both copies leave the queue and both items get the
// mark.
TEST_F(CatalogManager, AnEntryListedTwiceIsFetchedOnce) {
    Load(kMenuScene);
    End("catalog", R"({"colorings":[{"id":"a","category":"Cats"},{"id":"a","category":"Dogs"}]})");
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "svg a"}));
    EXPECT_EQ(Manager().pngLoadQueue, (Strings{"a", "a"}));
    Fail("png a");
    EXPECT_TRUE(Manager().pngLoadQueue.empty());
    EXPECT_TRUE(Manager().coloringItems[0]->loadError);
    EXPECT_TRUE(Manager().coloringItems[1]->loadError);
}

// The downloads go on after their scene is gone. Their files are still saved and failures still
// marked, but no button is refreshed and no further download started.
TEST_F(CatalogManager, CompletionsAfterTheMenuIsGoneTouchNoMenuAndTheNextMenuGetsTheRest) {
    Load(kMenuScene);
    End("catalog", CatalogJson({"a", "b"}));
    ASSERT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "svg a"}));
    Load(kOtherScene);
    ASSERT_EQ(session->singletons.Menu(), nullptr);
    const Strings callsBefore = record->calls;

    Succeed("png a");
    Fail("png b");  // the pass's last white image: b's drawing has no downloads to go through
    Succeed("svg a");
    EXPECT_EQ(record->calls, callsBefore) << "no call reaches a menu that is gone";
    EXPECT_TRUE(FileManager::IsPngAvailable(*storage, "a"));
    EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, "a"));
    // The mark is set although no menu was there to show it, so the next menu can.
    EXPECT_TRUE(Manager().ItemById("b")->loadError);
    EXPECT_EQ(UnderWay(), 0);

    Load(kMenuScene);
    // Picture "a" is complete by now. For "b" both files are asked for: the white image because it
    // failed, the drawing because it was not started without the menu scene.
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "png b", "svg a", "png b", "svg b"}));
}

// The parsing needs no menu, the downloads do. The catalog is therefore kept ready, and the next
// menu builds its buttons and starts the pass at its first frame.
TEST_F(CatalogManager, ACatalogArrivingAfterTheMenuIsGoneIsParsedAndTheNextMenuIsBuilt) {
    Load(kMenuScene);
    Load(kOtherScene);
    Log::ScopedCapture log;
    End("catalog", CatalogJson({"a"}));
    EXPECT_TRUE(Manager().dataLoaded);
    EXPECT_EQ(Requested(), Strings{"catalog"}) << "no downloads without the menu scene";
    EXPECT_TRUE(log.Contains("missing pictures wait for the menu"));
    // Only the call from before the scene change is there; the end of the fetch had no menu to
    // report to.
    EXPECT_EQ(record->calls, Strings{"StartConnection"});

    Load(kMenuScene);
    EXPECT_EQ(record->builds, 1);
    EXPECT_EQ(Requested(), (Strings{"catalog", "png a", "svg a"}));
}

TEST_F(CatalogManager, OneManagerServesTheWholeRun) {
    Load(kMenuScene);
    ColoringsManager* first = ColoringsManager::Instance();
    ASSERT_NE(first, nullptr);
    End("catalog", CatalogJson({"a"}));
    Load(kOtherScene);
    EXPECT_EQ(ColoringsManager::Instance(), first) << "it survives the scene load";
    Load(kMenuScene);
    EXPECT_EQ(ColoringsManager::Instance(), first) << "the menu's new copy removed itself";
    // Requested returns a new list at each call, so the two iterators below have to come from one
    // stored copy.
    const Strings requested = Requested();
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "catalog"), 1)
        << "the catalog is fetched once per run";
}

// With debug items the manager skips the catalog file and the fetch and shows the listed items
// themselves.
TEST_F(CatalogManager, DebugItemsAreTheCatalogAndNothingIsDownloaded) {
    auto tulip = std::make_shared<ColoringItem>(ColoringItemData("tulip", "Flowers", "", false, false));
    // The drawing is put straight into the item's text cache, so no file is needed for it.
    tulip->textAsset = "<svg/>";
    configureManager = [&](ColoringsManager& manager) {
        manager.isDebugItems = true;
        manager.debugColoringItems = {tulip};
    };
    Load(kMenuScene);
    ASSERT_EQ(Manager().coloringItems.size(), 1u);
    EXPECT_EQ(Manager().coloringItems[0], tulip) << "the debug items themselves";
    // This stays false on purpose for FakeMenu::Start, which has to ask for debug items before it
    // looks here.
    EXPECT_FALSE(Manager().dataLoaded);
    EXPECT_TRUE(store->requests.empty());
    // The manager at its first frame and the menu at its own.
    EXPECT_EQ(record->builds, 2);
    Load(kOtherScene);
    Load(kMenuScene);
    // One more build and not two: the manager that stayed has had its first frame, and only the
    // new menu asks.
    EXPECT_EQ(record->builds, 3);
    EXPECT_TRUE(store->requests.empty());
}

// Deletes files and cached thumbnails but leaves the catalog in memory, so the menu can go on
// showing its items without their pictures.
TEST_F(CatalogManager, ClearDataDeletesEveryPicturesFilesAndTheCatalogOnly) {
    FileManager::SetInfoJSON(*storage, CatalogJson({"a", "b"}));
    PutWhitePng("a", 4, 4);
    PutSvg("a", "<svg/>");
    PutProgress("a", {true, false});
    PutWhitePng("b", 4, 4);
    // Offline no download can put a file back while the test checks that the files are gone.
    app.reachability = NetworkReachability::NotReachable;
    Load(kMenuScene);
    ASSERT_TRUE(Manager().dataLoaded);
    // Fills the item's cache, so that the check after clearing is about the cached thumbnail and
    // not just about the missing file.
    ASSERT_NE(Manager().ItemById("a")->WhiteSprite(*storage), nullptr);

    Manager().ClearData();
    EXPECT_FALSE(FileManager::JSONFileExists(*storage));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("png_")) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with("svg_")) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with("coloringStateData")) << entry.path();
    }
    EXPECT_EQ(Manager().ItemById("a")->WhiteSprite(*storage), nullptr) << "the cached thumbnail went too";
    EXPECT_EQ(Manager().coloringItems.size(), 2u);
    EXPECT_TRUE(Manager().dataLoaded);
    EXPECT_TRUE(SaveManager::IsPngDownloaded(*storage, "b")) << "the flags stay; the next check clears them";
    // This is the check that finds the flag without its file. The order of the two lines matters,
    // as asking here first would already have lowered the flag.
    EXPECT_FALSE(FileManager::IsPngAvailable(*storage, "b"));
}

// The desktop store as the app installs it, against a bucket served from 127.0.0.1.
class CatalogManagerOverHttp : public CatalogManager {
  protected:
    using Reply = test::HttpTestServer::Reply;
    using Ending = test::HttpTestServer::Ending;

    void SetUp() override {
        CatalogManager::SetUp();
        server = std::make_unique<test::HttpTestServer>(
            [this](const test::HttpTestServer::Request& request) {
                // The server calls this on threads of its own while the test may be changing the
                // files, so the lookup and the copy of the reply both happen under the lock.
                std::lock_guard lock(mutex);
                const auto it = files.find(WithoutQuery(request.path));
                // A path that was not served gets a 404 with a page as its body, so a test has to
                // leave out a file to make it missing.
                return it != files.end() ? it->second : Reply{404, "<h1>Not here</h1>", "text/html"};
            },
            /*concurrent=*/true);
    }
    void TearDown() override {
        // The server goes first because its handler uses this fixture's members. Transfers still
        // open are cut off, and the base class then collects what the store reports about them.
        server.reset();
        CatalogManager::TearDown();
    }

    // A new desktop store on the server's bucket (or `bucketUrl`); a transfer that receives nothing
    // for a second fails.
    void UseServer(const std::string& bucketUrl = {}) {
        CurlCloudStoreSettings settings;
        settings.bucketUrl = bucketUrl.empty() ? server->Url("/bucket") : bucketUrl;
        settings.stallTimeoutSeconds = 1;
        // Transfers end on another thread, and the store hands each report to the main thread's
        // queue. It is run in a later frame, so the manager and the menu are touched from the
        // test's thread alone. This replaces the scripted store, whose helpers have no effect from
        // here on.
        CloudStoreService::Install(std::make_shared<CurlCloudStore>(
            settings, [](std::function<void()> task) { MainThread::Post(std::move(task)); }));
    }
    void Serve(const std::string& path, Reply reply) {
        // Replaces a reply already set for the path, so a test can serve good files for all
        // pictures first and then spoil some of them.
        std::lock_guard lock(mutex);
        files["/bucket/colorings/" + path] = std::move(reply);
    }
    void ServePicture(const std::string& id) {
        // The bodies contain the id, so a file saved under the wrong picture would be noticed. The
        // PNG is plain text; nothing in these tests decodes it.
        Serve("svg/" + id + ".svg", Reply{200, "<svg>" + id + "</svg>", "image/svg+xml"});
        Serve("png_white/" + id + ".png", Reply{200, "png of " + id, "image/png"});
    }
    int RequestsFor(const std::string& path) const {
        int count = 0;
        for (const auto& request : server->Requests())
            count += WithoutQuery(request.path) == "/bucket/colorings/" + path;
        return count;
    }
    // Without a question mark find returns npos, and substr then gives the whole path.
    static std::string WithoutQuery(const std::string& path) { return path.substr(0, path.find('?')); }
    // Runs frames until `condition` holds (false after about ten seconds).
    bool StepUntil(const std::function<bool()>& condition) {
        return test::WaitUntil([&] {
            // The frame comes before the check, because a report that has arrived changes the
            // manager only when a frame runs it.
            engine->Step(0.0f);
            return condition();
        });
    }
    // The data folder's files but the preference database's.
    Strings DataFiles() const {
        Strings names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        // A directory is listed in no certain order, so the names are sorted to make the lists
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Guards `files`, which the test's thread writes and the server's threads read.
    std::mutex mutex;
    std::map<std::string, Reply> files;  // by request path
    std::unique_ptr<test::HttpTestServer> server;
};

TEST_F(CatalogManagerOverHttp, AFirstStartFetchesEveryFileOfTheBucketOnce) {
    const Strings ids{"p0", "p1", "p2", "p3", "p4", "p5"};
    Serve("info.json", Reply{200, CatalogJson(ids)});
    for (const std::string& id : ids) ServePicture(id);
    UseServer();
    Load(kMenuScene);
    // Each ended download refreshes the buttons once, whatever its result, so six pictures with
    // two files each make 12. Waiting for this number means that the whole pass is over.
    ASSERT_TRUE(StepUntil([&] { return record->updates == 12; }));
    EXPECT_EQ(record->builds, 1);
    EXPECT_EQ(RequestsFor("info.json"), 1);
    for (const std::string& id : ids) {
        EXPECT_EQ(RequestsFor("svg/" + id + ".svg"), 1) << id;
        EXPECT_EQ(RequestsFor("png_white/" + id + ".png"), 1) << id;
        EXPECT_EQ(FileManager::LoadSvg(*storage, id), "<svg>" + id + "</svg>");
        EXPECT_TRUE(FileManager::IsPngAvailable(*storage, id)) << id;
        EXPECT_FALSE(Manager().ItemById(id)->loadError) << id;
    }
}

// A drawing of `parts` coloured squares in a row.
std::string Squares(int parts, const char* fill = "#3366cc") {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">)";
    for (int i = 0; i < parts; ++i) {
        // The squares start at x = 100, 400, 700 and so on and are 200 wide, so they do not touch
        // and each stays a part of its own.
        svg += R"(<rect x=")" + std::to_string(100 + i * 300) +
               R"(" y="100" width="200" height="200" fill=")" + fill + R"("/>)";
    }
    return svg + "</svg>";
}

// Progress is stored by part, so it can be kept only if the new drawing has as many parts as the
// old one. "same" and "other" take the two ways, and "fresh" is a picture that has nothing to
// replace.
TEST_F(CatalogManagerOverHttp, ARaisedVersionReplacesThePicturesFilesAndKeepsOrMovesItsProgress) {
    const auto catalog = [](int version) {
        return R"({"colorings":[{"id":"same","category":"Cats","version":)" + std::to_string(version) +
               R"(},{"id":"other","category":"Cats","version":)" + std::to_string(version) +
               R"(},{"id":"fresh","category":"Cats","version":)" + std::to_string(version) + "}]}";
    };
    const auto serve = [&](const std::string& id, const std::string& svg, const std::string& png) {
        Serve("svg/" + id + ".svg", Reply{200, svg, "image/svg+xml"});
        Serve("png_white/" + id + ".png", Reply{200, png, "image/png"});
    };
    // The number of parts is asked of the loader, not assumed to be three, so the saved progress
    // fits whatever the loader makes of the drawing.
    const size_t parts = LoadPicture(Squares(3), {}).GeometryCount();
    ASSERT_GT(parts, 0u);
    // The first catalog gives no version at all. Such a picture counts as version 1, as the name
    // of the file moved aside shows further down.
    Serve("info.json",
          Reply{200, R"({"colorings":[{"id":"same","category":"Cats"},{"id":"other","category":"Cats"}]})"});
    serve("same", Squares(3), "white 1");
    serve("other", Squares(3), "white 1");
    UseServer();
    Load(kMenuScene);
    ASSERT_TRUE(StepUntil([&] {
        return FileManager::IsSvgAvailable(*storage, "same") &&
               FileManager::IsSvgAvailable(*storage, "other") &&
               FileManager::IsPngAvailable(*storage, "same") &&
               FileManager::IsPngAvailable(*storage, "other");
    }));
    for (const char* id : {"same", "other"}) {
        // Both pictures get progress and a thumbnail before the new version comes, so there is
        // something to keep, to move or to delete.
        FileManager::SaveState(*storage, SaveData{id, std::vector<bool>(parts, false)}, id);
        Files::WriteAtomic(FileManager::PathCurrentTexture(*storage) + id, std::string_view("old thumbnail"));
    }

    // Version 2: "same" keeps its number of parts, "other" gets one more; "fresh" has no files yet.
    Serve("info.json", Reply{200, catalog(2)});
    serve("same", Squares(3, "#cc3366"), "white 2");
    serve("other", Squares(4), "white 2");
    serve("fresh", Squares(1), "white 1");
    // A new run, since the catalog is fetched once per run. The store from UseServer stays
    // installed and is used again.
    StartEngine();
    Log::ScopedCapture log;
    Load(kMenuScene);
    // The files are checked right after this wait, so the version may be recorded only when the
    // new drawing and the new white image are both in place.
    ASSERT_TRUE(StepUntil([this] {
        return SaveManager::GetDrawingVersion(*storage, "same") == 2 &&
               SaveManager::GetDrawingVersion(*storage, "other") == 2;
    }));
    EXPECT_EQ(SaveManager::GetDrawingVersion(*storage, "fresh"), 2) << "nothing old to replace";
    bool busted = false;
    // Looks at the raw path, because RequestsFor would strip the query that matters here. The
    // version in the address makes it a new one for any cache on the way.
    for (const auto& request : server->Requests())
        busted = busted || request.path == "/bucket/colorings/svg/other.svg?v=2";
    EXPECT_TRUE(busted) << "a new version is asked for past the caches";
    EXPECT_EQ(FileManager::LoadSvg(*storage, "same"), Squares(3, "#cc3366"));
    EXPECT_EQ(Files::ReadText(FileManager::PathWhitePNG(*storage) + "same").value_or(""), "white 2");
    ASSERT_TRUE(FileManager::LoadState(*storage, "same"));
    EXPECT_EQ(FileManager::LoadState(*storage, "same")->filledColors.size(), parts) << "the progress stands";
    // The parts are the same but the colour went from blue to red, so the old thumbnail no longer
    // fits even though the progress does.
    EXPECT_FALSE(Files::Exists(FileManager::PathCurrentTexture(*storage) + "same"))
        << "drawn again from the new drawing";

    EXPECT_EQ(FileManager::LoadSvg(*storage, "other"), Squares(4));
    EXPECT_FALSE(FileManager::LoadState(*storage, "other")) << "starts afresh";
    // The suffix names the version the progress belongs to, the old one, so a later update would
    // not write over it. The thumbnail is moved under the same suffix.
    const std::string aside = FileManager::PathState(*storage) + "other.aside-v1";
    ASSERT_TRUE(Files::Exists(aside));
    EXPECT_EQ(Files::ReadText(FileManager::PathCurrentTexture(*storage) + "other.aside-v1").value_or(""),
              "old thumbnail");
    EXPECT_TRUE(log.Contains("the progress was moved aside"));
    // New files are first collected under names with this prefix; none may remain once the update
    // is done.
    for (const std::string& name : DataFiles()) EXPECT_FALSE(name.starts_with("update_")) << name;

    // The same version again asks for nothing more; a version that does not arrive whole keeps
    // the kept files and is asked for again.
    const int before = RequestsFor("svg/same.svg");
    Serve("info.json", Reply{200, catalog(3)});
    // The first 40 characters, sent as a complete reply with status 200. The transfer succeeds, so
    // only the contents can show that the drawing is cut off.
    Serve("svg/same.svg", Reply{200, Squares(3).substr(0, 40), "image/svg+xml"});
    StartEngine();
    Load(kMenuScene);
    ASSERT_TRUE(StepUntil(
        [&] { return RequestsFor("svg/same.svg") == before + 1 && log.Contains("did not arrive whole"); }));
    // The version stays at 2, which is what makes the next run ask for version 3 again. The old
    // drawing and the progress remain usable until then.
    EXPECT_EQ(SaveManager::GetDrawingVersion(*storage, "same"), 2);
    EXPECT_EQ(FileManager::LoadSvg(*storage, "same"), Squares(3, "#cc3366"));
    EXPECT_EQ(FileManager::LoadState(*storage, "same")->filledColors.size(), parts);
}

TEST_F(CatalogManagerOverHttp, WhiteImagesThatFailLeaveNothingBehindAndTheNextPassGetsThem) {
    const std::string body(4000, 'w');
    const std::string half = body.substr(0, body.size() / 2);
    struct Case {
        std::string id;
        Reply reply;
    };
    // Two answers with an error page and three transfers that break off at 2000 of 4000 bytes:
    // closed early, reset, and left open without further data. The last one ends only through the
    // one-second stall limit.
    const std::vector<Case> failing = {
        {"missing", {.status = 404, .body = "<h1>Not here</h1>"}},
        {"broken", {.status = 500, .body = "<h1>Broken</h1>"}},
        {"cut", {.body = half, .contentLength = body.size()}},
        {"reset", {.body = half, .contentLength = body.size(), .ending = Ending::Reset}},
        {"stalled", {.body = half, .contentLength = body.size(), .ending = Ending::Hold}},
    };
    Strings ids{"slow"};
    for (const Case& c : failing) ids.push_back(c.id);
    Serve("info.json", Reply{200, CatalogJson(ids)});
    for (const std::string& id : ids) ServePicture(id);
    // Comes after ServePicture, whose good images it replaces. The drawings stay good, so the
    // failures are limited to the white images.
    for (const Case& c : failing) Serve("png_white/" + c.id + ".png", c.reply);
    // Eight pieces of 500 bytes, 40 ms apart, take about a third of a second. Data keeps arriving,
    // so the stall limit must not end a transfer that is merely slow.
    Serve("png_white/slow.png", {.body = body, .pieceBytes = 500, .pauseMs = 40});
    UseServer();
    Load(kMenuScene);
    // Six pictures with two files each; a failure refreshes the buttons as a success does, so the
    // number is the same as if all had arrived.
    ASSERT_TRUE(StepUntil([&] { return record->updates == 12; }));

    EXPECT_TRUE(FileManager::IsPngAvailable(*storage, "slow"));
    EXPECT_FALSE(Manager().ItemById("slow")->loadError);
    for (const Case& c : failing) {
        EXPECT_TRUE(Manager().ItemById(c.id)->loadError) << c.id;
        EXPECT_FALSE(SaveManager::IsPngDownloaded(*storage, c.id)) << c.id;
        EXPECT_FALSE(std::filesystem::exists(FileManager::PathWhitePNG(*storage) + c.id)) << c.id;
        EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, c.id))
            << "the drawings came all the same: " << c.id;
    }
    // What should be in the folder: the catalog, the one white image that arrived and all six
    // drawings.
    Strings expected{"info.json", "png_slow"};
    for (const std::string& id : ids) expected.push_back("svg_" + id);
    std::sort(expected.begin(), expected.end());
    Strings present = DataFiles();
    // The preference store keeps its files in the same folder. They are no downloads, so they are
    // taken out before the comparison.
    std::erase_if(present, [](const std::string& name) { return name.starts_with("preferences"); });
    EXPECT_EQ(present, expected) << "no partial or error body is kept";

    // The bucket is mended; the menu shown again asks for the failed ones alone.
    for (const Case& c : failing) ServePicture(c.id);
    Load(kOtherScene);
    Load(kMenuScene);
    // Only the five failed images are asked for again, so the count goes from 12 to 17.
    ASSERT_TRUE(StepUntil([&] { return record->updates == 12 + static_cast<int>(failing.size()); }));
    EXPECT_EQ(RequestsFor("png_white/slow.png"), 1);
    for (const Case& c : failing) {
        EXPECT_EQ(RequestsFor("png_white/" + c.id + ".png"), 2) << c.id;
        EXPECT_TRUE(FileManager::IsPngAvailable(*storage, c.id)) << c.id;
        EXPECT_TRUE(Manager().ItemById(c.id)->loadError) << "until the app restarts: " << c.id;
    }
}

// Each reply is served to a new run that starts with a good kept catalog. Whatever arrives is
// checked before it may replace that file or the pictures on screen.
TEST_F(CatalogManagerOverHttp, ACatalogDownloadThatFailsOrIsNoCatalogKeepsTheGoodCatalog) {
    const std::string kept = CatalogJson({"a"});
    const std::string fresh = CatalogJson({"x", "y", "z"});
    const std::vector<Reply> failures = {
        {.body = fresh.substr(0, 20), .contentLength = fresh.size()},
        {.body = fresh.substr(0, 20), .contentLength = fresh.size(), .ending = Ending::Reset},
        {.status = 500, .body = fresh},
        // Answers that arrive whole but are no catalog: a captive portal's page, an empty body, a
        // compressed body that does not unpack, a Content-Length that cuts the catalog short,
        // JSON with no pictures, and a catalog larger than its cap.
        {.body = "<html><body>Войдите в сеть</body></html>", .contentType = "text/html"},
        {.body = ""},
        {.body = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03not deflate at all", 28),
         .extraHeaders = "Content-Encoding: gzip\r\n"},
        {.body = fresh, .contentLength = fresh.size() / 2},
        {.body = "{}"},
        {.body = R"({"colorings":[]})"},
        {.body = fresh, .contentLength = 3'000'000'000ull, .ending = Ending::Hold},
    };
    // The picture of the kept catalog can be fetched in each run, so the catalog is the only thing
    // that goes wrong.
    ServePicture("a");
    for (size_t i = 0; i < failures.size(); ++i) {
        StartEngine();
        // Written again for each reply, so that a row does not depend on what the one before it
        // left in the folder.
        ASSERT_TRUE(FileManager::SetInfoJSON(*storage, kept));
        Serve("info.json", failures[i]);
        UseServer();
        Load(kMenuScene);
        // Checked after the first frame, before the fetch's result has been waited for: the kept
        // file alone has to be enough to build the menu.
        EXPECT_GT(record->builds, 0) << "the kept catalog shows at once: " << i;
        ASSERT_TRUE(StepUntil([&] { return !Manager().CatalogFetchUnderWay(); })) << i;
        EXPECT_FALSE(record->loading || record->jsonError || record->connectionError) << i;
        ASSERT_EQ(Manager().coloringItems.size(), 1u) << i;
        EXPECT_EQ(Manager().coloringItems[0]->data.id, "a") << "the menu keeps its pictures: " << i;
        EXPECT_EQ(FileManager::GetInfoJSON(*storage), kept) << i;
        // A name that goes on after "info.json." would be a partly loaded catalog left beside the
        // real one.
        for (const std::string& name : DataFiles()) EXPECT_FALSE(name.starts_with("info.json.")) << name;
    }
}

// These replies all end as successful transfers with status 200. The refusal therefore has to come
// from trying to read the drawing, and it happens before the file is kept or its flag raised.
TEST_F(CatalogManagerOverHttp, ADrawingThatDoesNotImportIsNotFlaggedAndTheNextPassFetchesItAgain) {
    const std::string drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                                R"(<g><path d="M0 0H10V10Z" fill="#ff0000"/></g></svg>)";
    struct Case {
        std::string id;
        Reply reply;
    };
    const std::vector<Case> bad = {
        {"short", {.body = drawing, .contentLength = drawing.size() / 2}},  // the rest is never read
        {"portal", {.body = "<html><body>Войдите в сеть</body></html>", .contentType = "text/html"}},
        {"empty", {.body = ""}},
    };
    Strings ids{"good"};
    for (const Case& c : bad) ids.push_back(c.id);
    Serve("info.json", Reply{200, CatalogJson(ids)});
    for (const std::string& id : ids) {
        ServePicture(id);
        // A drawing that really imports takes the place of the one from ServePicture, for "good"
        // and at first for the others too; the loop below then spoils those.
        Serve("svg/" + id + ".svg", Reply{200, drawing, "image/svg+xml"});
    }
    for (const Case& c : bad) Serve("svg/" + c.id + ".svg", c.reply);
    UseServer();
    Load(kMenuScene);
    // Four pictures with two files each. A refused drawing refreshes the buttons like a failed
    // one.
    ASSERT_TRUE(StepUntil([&] { return record->updates == 8; }));
    EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, "good"));
    for (const Case& c : bad) {
        EXPECT_FALSE(SaveManager::IsSvgDownloaded(*storage, c.id)) << c.id;
        EXPECT_FALSE(std::filesystem::exists(FileManager::PathSVG(*storage) + c.id)) << c.id;
    }

    // Mended: the menu shown again asks for the refused drawings alone.
    for (const Case& c : bad) Serve("svg/" + c.id + ".svg", Reply{200, drawing, "image/svg+xml"});
    Load(kOtherScene);
    Load(kMenuScene);
    // Three more refreshes, one for each refused drawing, which makes 11. The white images all
    // arrived the first time and are not asked for again.
    ASSERT_TRUE(StepUntil([&] { return record->updates == 8 + static_cast<int>(bad.size()); }));
    EXPECT_EQ(RequestsFor("svg/good.svg"), 1);
    for (const Case& c : bad) {
        EXPECT_EQ(RequestsFor("svg/" + c.id + ".svg"), 2) << c.id;
        EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, c.id)) << c.id;
        EXPECT_EQ(FileManager::LoadSvg(*storage, c.id), drawing) << c.id;
    }
}

// A catalog kept from an earlier run is on screen from the first frame, whatever the server does
// with the fetch: a server that takes the connection and never answers, a 404, or a fresh catalog,
// which then replaces it. With nothing kept the ring turns until the fetch ends.
TEST_F(CatalogManagerOverHttp, AKeptCatalogShowsAtOnceAndTheFetchOnlyRefreshesIt) {
    enum class Server { Silent, NotFound, Fresh };
    struct Case {
        const char* name;
        Server server;
        bool kept;
    };
    const Case cases[] = {
        {"SilentWithAKeptCatalog", Server::Silent, true},
        {"NotFoundWithAKeptCatalog", Server::NotFound, true},
        {"FreshOverAKeptCatalog", Server::Fresh, true},
        {"SilentWithNothingKept", Server::Silent, false},
    };
    test::Gate silence;
    // Releases server threads that still wait, even if a failed ASSERT leaves the test early. It
    // is declared after the gate, so it is destroyed first, while the gate still exists.
    const test::Gate::OpenOnExit openAtTheEnd(silence);
    server->SetHandler([this, &silence](const test::HttpTestServer::Request& request) {
        // A lock that can be released early is needed: the silent branch gives it up before it
        // waits. Waiting with it held would block the picture requests and the test's own calls to
        // Serve.
        std::unique_lock lock(mutex);
        const auto it = files.find(WithoutQuery(request.path));
        if (it == files.end()) return Reply{404, "<h1>Not here</h1>", "text/html"};
        if (it->second.status != 0) return it->second;
        lock.unlock();
        silence.Wait();  // a status of 0 plays a server that never answers
        return Reply{503, ""};
    });
    ServePicture("a");
    ServePicture("x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEngine();
        // The previous row may have left a catalog file behind, and the last row is about having
        // none.
        FileManager::DeleteJSON(*storage);
        if (c.kept) {
            ASSERT_TRUE(FileManager::SetInfoJSON(*storage, CatalogJson({"a"})));
        }
        {
            std::lock_guard lock(mutex);
            // With the entry gone the handler answers 404, which is all that the NotFound row
            // needs; the other rows set a reply of their own below.
            files.erase("/bucket/colorings/info.json");
        }
        if (c.server == Server::Silent) Serve("info.json", Reply{.status = 0, .body = {}});
        if (c.server == Server::Fresh) Serve("info.json", Reply{200, CatalogJson({"a", "x"})});
        UseServer();
        Load(kMenuScene);
        EXPECT_EQ(record->loading, !c.kept);
        EXPECT_EQ(record->builds > 0, c.kept);
        // Shows that the checks above were made before the fetch ended, so the pictures on screen
        // came from the kept file.
        EXPECT_TRUE(Manager().CatalogFetchUnderWay());
        const auto shown = Manager().coloringItems;
        // For the silent server the end comes from the store's stall limit of one second, not from
        // the server.
        ASSERT_TRUE(StepUntil([&] { return !Manager().CatalogFetchUnderWay(); }));
        EXPECT_FALSE(record->loading);
        if (!c.kept) {
            // Either message will do here. Which failure leads to which message is the subject of
            // the next test.
            EXPECT_TRUE(record->connectionError || record->jsonError) << "the fetch's end says why";
            continue;
        }
        EXPECT_FALSE(record->jsonError || record->connectionError) << "the kept pictures stay on screen";
        Strings ids;
        for (const auto& item : Manager().coloringItems) ids.push_back(item->data.id);
        EXPECT_EQ(ids, c.server == Server::Fresh ? (Strings{"a", "x"}) : Strings{"a"});
        // The fresh catalog adds "x" behind "a", and the entry that did not change keeps its
        // object along with whatever it has cached.
        EXPECT_EQ(Manager().coloringItems[0], shown[0]) << "the picture shown keeps its item";
    }
}

// A server that answers with anything but the catalog is the catalog's failure, not the
// connection's; only a host that does not answer is "no connection".
TEST_F(CatalogManagerOverHttp, AnAnswerWithoutACatalogShowsTheCatalogErrorAndNoAnswerTheConnections) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: info.json is not there (404)
        bool nothingListens = false;
        bool connectionError = false;
    };
    const Case cases[] = {
        {"NotFound", std::nullopt},
        {"ServerError", Reply{.status = 500, .body = "<h1>Broken</h1>"}},
        {"RedirectToARefusedScheme",
         Reply{.status = 302, .body = "", .location = "ftp://127.0.0.1/info.json"}},
        {"NoEntries", Reply{200, R"({"colorings":[]})"}},
        {"NothingListens", std::nullopt, true, true},
    };
    // Each row gets a new engine, an empty server and no kept file, so an error left from one row
    // cannot satisfy the wait of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEngine();
        FileManager::DeleteJSON(*storage);
        {
            std::lock_guard lock(mutex);
            files.clear();
        }
        if (c.reply) Serve("info.json", *c.reply);
        // The unused address refuses the connection, so there is no answer of any kind. The
        // refused redirect is different: a server did answer, even though its answer cannot be
        // followed.
        UseServer(c.nothingListens ? test::HttpTestServer::UnusedUrl("/bucket") : std::string());
        Load(kMenuScene);
        ASSERT_TRUE(StepUntil([&] { return record->jsonError || record->connectionError; }));
        EXPECT_EQ(record->connectionError, c.connectionError);
        // Together with the line above this requires exactly one of the two messages.
        EXPECT_EQ(record->jsonError, !c.connectionError);
        EXPECT_FALSE(Manager().dataLoaded);
    }
}

}  // namespace
}  // namespace hueleaf
