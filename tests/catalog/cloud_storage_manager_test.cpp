// CloudStorageManager on a headless engine: offline answers inside the call, the catalog's log
// lines, the drawing's flag set before its callback, ids put into the URL as they are, one live
// copy that goes with its scene, and completions that arrive after that scene is gone. The
// scripted store ends each download when a test says so; the last tests run the desktop store
// against a real HTTP server and a folder bucket.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/cloud_store/curl_cloud_store.h"
#include "catalog/cloud_storage_manager.h"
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

constexpr int kMenuScene = 10;   // carries the downloads
constexpr int kOtherScene = 11;  // carries nothing

// The inherited DataFolderTest supplies `storage`, `folder` and `PutSvg`. This fixture adds the
// other things a download needs: an application whose reachability can be set, an installed cloud
// store, an engine and a session. Tests reach the component through
// `CloudStorageManager::Instance()` after `Load(kMenuScene)`, then end the downloads through
// `store`.
class CloudDownloads : public testing::DataFolderTest {
  protected:
    // No scene is loaded here. A test can therefore still replace the store or change the
    // reachability before its own `Load`, as the no-store and desktop-store tests do.
    void SetUp() override {
        DataFolderTest::SetUp();
        Application::Set(&app);
        CloudStoreService::Install(store);
        engine = std::make_unique<Engine>();
        session = ProvideFreshSession();
        ProvideService(storage);
        SceneManager::Register(
            kMenuScene, [] { GameObject::Create("CloudStorage")->AddComponent<CloudStorageManager>(); });
        SceneManager::Register(kOtherScene, [] { GameObject::Create("Nothing"); });
    }
    void TearDown() override {
        engine.reset();
        // A desktop store reports what it still had as canceled; those reports run here, while
        // what they record into still exists.
        CloudStoreService::Install(nullptr);
        // With the engine already gone, no further `Step` will run what was posted to the main
        // thread, so the queue is emptied by hand. This has to follow the uninstall, which can add
        // reports, and come before the fixture's members go, since callbacks from `Record()` write
        // into them.
        MainThread::Drain();
        session.reset();
        Application::Set(nullptr);
        DataFolderTest::TearDown();
    }

    // The zero-length frame after the load request lets the engine finish the change of scene, so
    // a test can look at `Instance()` as soon as this returns.
    void Load(int scene) {
        SceneManager::LoadScene(scene);
        engine->Step(0.0f);
    }
    // A callback that records its results here: a picture's (success) or the catalog's (success,
    // answered).
    auto Record() {
        // One generic lambda fits both callback shapes. For a picture the pack is empty and the
        // fold does nothing; for the catalog it adds one entry to `answers`. One catalog call and
        // two picture calls thus leave three results but one answer. The lambda holds `this`, so
        // it must not run after the fixture is gone.
        return [this](bool success, auto... answered) {
            results.push_back(success);
            (answers.push_back(answered), ...);
        };
    }
    // The level goes into the text so that comparing strings checks it too: the right words logged
    // at another level come out with "other: " and fail the comparison.
    static std::vector<std::string> Texts(const Log::ScopedCapture& log) {
        std::vector<std::string> texts;
        for (const LogLine& line : log.Lines()) {
            texts.push_back((line.level == LogLevel::Warning ? "warning: " : "other: ") + line.text);
        }
        return texts;
    }

    HeadlessApplication app;
    // The fixture keeps its own reference, so tests can read `requests` and end them by index
    // while the component reaches the same object through `CloudStoreService`.
    std::shared_ptr<ScriptedCloudStore> store = std::make_shared<ScriptedCloudStore>();
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    std::vector<bool> results;
    std::vector<bool> answers;  // the catalog's
};

TEST_F(CloudDownloads, OfflineEveryRequestFailsInsideTheCall) {
    Load(kMenuScene);
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    ASSERT_NE(cloud, nullptr);
    app.reachability = NetworkReachability::NotReachable;
    // A known catalog is put in place first, so the check at the end of the offline part can tell
    // whether a failed request cleared or overwrote it.
    FileManager::SetInfoJSON(*storage, R"({"colorings":[]})");
    {
        Log::ScopedCapture log;
        cloud->DownloadJSONInfo(Record());
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_EQ(answers, std::vector<bool>{false}) << "offline, nothing answered";
        // The entire list is compared, so this also shows that the "Try download JSON..." line,
        // which an online request logs first, does not appear offline.
        EXPECT_EQ(Texts(log), std::vector<std::string>{"warning: Internet connection error"});
    }
    {
        Log::ScopedCapture log;
        cloud->DownloadSVG("leaf", Record());
        cloud->DownloadPNG("leaf", Record());
        // The first `false` is left from the catalog request above; the two pictures add the
        // others. Nothing steps the engine in between, so the callbacks must have run inside the
        // calls.
        EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
        EXPECT_TRUE(log.Lines().empty()) << "a picture's download logs nothing offline";
    }
    EXPECT_TRUE(store->requests.empty());
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), R"({"colorings":[]})") << "the local catalog is untouched";

    // A bucket on the device needs no internet.
    store->bucketUrl = "file:///opt/hueleaf/bucket/";
    cloud->DownloadJSONInfo(Record());
    cloud->DownloadSVG("leaf", Record());
    cloud->DownloadPNG("leaf", Record());
    EXPECT_EQ(store->requests.size(), 3u);
    EXPECT_EQ(results.size(), 3u) << "they now end with their downloads";
}

TEST_F(CloudDownloads, WithNoStoreInstalledEveryDownloadFailsAtOnce) {
    CloudStoreService::Install(nullptr);
    Load(kMenuScene);
    Log::ScopedCapture log;
    CloudStorageManager::Instance()->DownloadJSONInfo(Record());
    CloudStorageManager::Instance()->DownloadSVG("leaf", Record());
    CloudStorageManager::Instance()->DownloadPNG("leaf", Record());
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));
    // One line for each request tells this failure from the offline one, where a picture's
    // download logs nothing.
    EXPECT_EQ(log.Count("No cloud file store"), 3);
    EXPECT_FALSE(SaveManager::IsSvgDownloaded(*storage, "leaf"));
}

TEST_F(CloudDownloads, TheCatalogLogsItsProgressAndHowItEnded) {
    // `outcome` ends the request in the failing cases; the successful one goes through `Succeed`,
    // which also delivers a body. The third field of an outcome says whether the server answered:
    // an HTTP 404 is an answer, an unresolved host is not.
    struct Case {
        DownloadOutcome outcome;
        bool success;
        std::string lastLine;
    };
    const Case cases[] = {
        {{Status::RanToCompletion, "", true}, true, "JSON file downloaded."},
        {{Status::Faulted, "HTTP status 404", true},
         false,
         "Json download error:\nStatus:Faulted\nMessage:HTTP status 404"},
        {{Status::Faulted, "Could not resolve host", false},
         false,
         "Json download error:\nStatus:Faulted\nMessage:Could not resolve host"},
        {{Status::Canceled, ""}, false, "Json download error:\nStatus:Canceled\nMessage:"},
    };
    Load(kMenuScene);
    for (const Case& c : cases) {
        // Clearing between cases keeps this pass's request at index 0 and its single result alone
        // in the lists.
        store->requests.clear();
        results.clear();
        answers.clear();
        Log::ScopedCapture log;
        CloudStorageManager::Instance()->DownloadJSONInfo(Record());
        ASSERT_EQ(store->requests.size(), 1u);
        const ScriptedCloudStore::Request& request = store->requests[0];
        EXPECT_TRUE(request.byPath);
        EXPECT_EQ(request.address, "colorings/info.json");
        EXPECT_EQ(request.localPath, FileManager::PathJSON(*storage));
        EXPECT_TRUE(results.empty()) << "online, the callback waits for the download";

        if (c.success) {
            store->Succeed(0, R"({"colorings":[{"id":"leaf"}]})");
        } else {
            store->End(0, c.outcome);
        }
        EXPECT_EQ(results, std::vector<bool>{c.success}) << c.lastLine;
        EXPECT_EQ(answers, std::vector<bool>{c.outcome.answered || c.success}) << c.lastLine;
        EXPECT_EQ(Texts(log),
                  (std::vector<std::string>{"warning: Try download JSON...", "warning: " + c.lastLine}));
    }
    // The successful case runs first, so this also shows that the three failures after it left the
    // saved catalog alone. Moving that case to the end would lose the check.
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), R"({"colorings":[{"id":"leaf"}]})");
}

TEST_F(CloudDownloads, ADrawingIsFlaggedBeforeItsCallbackAndAWhiteImageIsNot) {
    Load(kMenuScene);
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    bool availableInCallback = false;
    // Availability is read while the callback runs. Read after `Succeed` returned, it would look
    // the same even if the flag had been set too late for the caller.
    cloud->DownloadSVG("leaf", [&](bool success) {
        results.push_back(success);
        availableInCallback = FileManager::IsSvgAvailable(*storage, "leaf");
    });
    cloud->DownloadPNG("leaf", Record());
    ASSERT_EQ(store->requests.size(), 2u);
    EXPECT_FALSE(store->requests[0].byPath);
    EXPECT_EQ(store->requests[0].address, "https://bucket.test/hueleaf/colorings/svg/leaf.svg");
    // The address ends in ".svg" but the local file is named by the bare id, so the drawing "leaf"
    // is kept as `PathSVG` followed by "leaf".
    EXPECT_EQ(store->requests[0].localPath, FileManager::PathSVG(*storage) + "leaf");
    EXPECT_EQ(store->requests[1].address, "https://bucket.test/hueleaf/colorings/png_white/leaf.png");
    EXPECT_EQ(store->requests[1].localPath, FileManager::PathWhitePNG(*storage) + "leaf");

    store->Succeed(0, "<svg/>");
    store->Succeed(1, "png bytes");
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    EXPECT_TRUE(availableInCallback);
    EXPECT_FALSE(SaveManager::IsPngDownloaded(*storage, "leaf")) << "the caller sets the white image's flag";

    // A failed drawing leaves its flag as it was, set or not.
    PutSvg("rose", "<svg>old rose</svg>");
    cloud->DownloadSVG("rose", Record());
    cloud->DownloadSVG("tulip", Record());
    // Indices 2 and 3 are rose and tulip, because the two finished requests stay in the store's
    // list. One ends as a fault and the other as a cancel, so both kinds of failure are covered.
    store->End(2, {Status::Faulted, "cut short"});
    store->End(3, {Status::Canceled, ""});
    EXPECT_EQ(results, (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(SaveManager::IsSvgDownloaded(*storage, "rose"));
    EXPECT_FALSE(SaveManager::IsSvgDownloaded(*storage, "tulip"));
}

TEST_F(CloudDownloads, IdsGoIntoTheUrlAsTheyAreAndUnusableOnesFailAtOnce) {
    Load(kMenuScene);
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    // The id holds characters that escaping would alter: a space, "#", "?", a ready-made "%20" and
    // a non-ASCII letter. An escaped "%20", for instance, would turn into "%2520" and name another
    // object.
    cloud->DownloadSVG("a b#c?d%20é", Record());
    cloud->DownloadPNG("a b#c?d%20é", Record());
    ASSERT_EQ(store->requests.size(), 2u);
    EXPECT_EQ(store->requests[0].address, "https://bucket.test/hueleaf/colorings/svg/a b#c?d%20é.svg");
    EXPECT_EQ(store->requests[1].address, "https://bucket.test/hueleaf/colorings/png_white/a b#c?d%20é.png");

    Log::ScopedCapture log;
    // The id is appended to a folder path to name the local file, so an empty one, one with a
    // slash or backslash, or ".." cannot serve. Four ids through two methods give the eight log
    // lines counted below.
    for (const std::string id : {"", "x/y", "..", "a\\b"}) {
        results.clear();
        cloud->DownloadSVG(id, Record());
        cloud->DownloadPNG(id, Record());
        EXPECT_EQ(results, (std::vector<bool>{false, false})) << id;
    }
    EXPECT_EQ(store->requests.size(), 2u) << "nothing was started";
    EXPECT_EQ(log.Count("cannot name a picture's file"), 8);
}

TEST_F(CloudDownloads, OneLiveCopyThatGoesWithItsScene) {
    Load(kMenuScene);
    CloudStorageManager* first = CloudStorageManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(session->singletons.cloudStorage.get(), first);

    GameObject* later = GameObject::Create("CloudStorage 2");
    Handle<GameObject> laterObject = later;
    later->AddComponent<CloudStorageManager>();
    EXPECT_EQ(CloudStorageManager::Instance(), first);
    engine->Step(0.0f);
    EXPECT_FALSE(laterObject) << "a later copy removes its own object";
    EXPECT_EQ(CloudStorageManager::Instance(), first);

    // It is not kept across loads: the copy in a newly loaded menu takes over.
    const Handle<CloudStorageManager> firstHandle = first;
    // The handle, not the raw pointer, shows that the old copy is gone: a new component could be
    // allocated at the same address, so comparing pointers would prove nothing.
    Load(kMenuScene);
    EXPECT_FALSE(firstHandle);
    ASSERT_NE(CloudStorageManager::Instance(), nullptr);
    Load(kOtherScene);
    EXPECT_EQ(CloudStorageManager::Instance(), nullptr);
}

TEST_F(CloudDownloads, DownloadsStartedInAnUnloadedSceneStillComplete) {
    Load(kMenuScene);
    CloudStorageManager* cloud = CloudStorageManager::Instance();
    cloud->DownloadJSONInfo(Record());
    cloud->DownloadSVG("leaf", Record());
    cloud->DownloadPNG("leaf", Record());
    Load(kOtherScene);
    ASSERT_EQ(CloudStorageManager::Instance(), nullptr);

    Log::ScopedCapture log;
    // The component that started these requests no longer exists, so their completions cannot
    // depend on it. Saving, logging and setting the drawing's flag must all work without it.
    store->End(0, {Status::Faulted, "HTTP status 500"});
    store->Succeed(1, "<svg/>");
    store->Succeed(2, "png bytes");
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(log.Contains("Json download error:\nStatus:Faulted\nMessage:HTTP status 500"));
    EXPECT_TRUE(FileManager::IsSvgAvailable(*storage, "leaf"));
}

// The desktop store as the app installs it: completions come through the engine's main-thread
// queue, in a frame, never inside the call.
TEST_F(CloudDownloads, WithTheDesktopStoreFilesArriveOnTheMainThread) {
    static constexpr const char* kCatalog = R"({"colorings":[{"id":"leaf","category":"Природа"}]})";
    test::HttpTestServer server([](const test::HttpTestServer::Request& r) {
        if (r.path == "/b/colorings/info.json") return test::HttpTestServer::Reply{200, kCatalog};
        if (r.path == "/b/colorings/svg/leaf.svg")
            return test::HttpTestServer::Reply{200, "<svg/>", "image/svg+xml"};
        return test::HttpTestServer::Reply{404, "<h1>no</h1>", "text/html"};
    });
    CurlCloudStoreSettings settings;
    settings.bucketUrl = server.Url("/b");
    CloudStoreService::Install(std::make_shared<CurlCloudStore>(
        settings, [](std::function<void()> task) { MainThread::Post(std::move(task)); }));
    Load(kMenuScene);
    CloudStorageManager* cloud = CloudStorageManager::Instance();

    bool allOnMainThread = true;
    auto record = [&](bool success, auto...) {
        allOnMainThread = allOnMainThread && MainThread::IsMainThread();
        results.push_back(success);
    };
    cloud->DownloadJSONInfo(record);
    cloud->DownloadSVG("leaf", record);
    cloud->DownloadPNG("leaf", record);
    EXPECT_TRUE(results.empty());
    // Each poll runs one frame, because the completions wait in the main-thread queue until a
    // `Step` takes them out.
    ASSERT_TRUE(test::WaitUntil([&] {
        engine->Step(0.0f);
        return results.size() == 3;
    }));
    EXPECT_TRUE(allOnMainThread);
    // The three downloads may finish in any order. Sorting puts `false` before `true`, so the
    // comparison depends on the outcomes alone.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<bool>{false, true, true})) << "the white image is missing";
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), kCatalog);
    EXPECT_EQ(FileManager::LoadSvg(*storage, "leaf"), "<svg/>");
    EXPECT_FALSE(std::filesystem::exists(FileManager::PathWhitePNG(*storage) + "leaf"))
        << "no error page is kept";
}

TEST_F(CloudDownloads, TheKeptCatalogIsAskedForOnlyIfItChangedSince) {
    std::string catalog = R"({"colorings":[{"id":"leaf","category":"Природа"}]})";
    std::string etag = "\"a1\"";
    test::HttpTestServer server([&](const test::HttpTestServer::Request& r) {
        // The handler reads `etag` and `catalog` by reference, so the test publishes a new version
        // by assigning to them between fetches. A matching validator gets a 304 with no body;
        // otherwise the current catalog is sent.
        if (r.Header("If-None-Match") == etag) return test::HttpTestServer::Reply{304, ""};
        test::HttpTestServer::Reply reply{200, catalog};
        reply.extraHeaders = "ETag: " + etag + "\r\nLast-Modified: Mon, 04 Jan 2027 10:00:00 GMT\r\n";
        return reply;
    });
    CurlCloudStoreSettings settings;
    settings.bucketUrl = server.Url("/b");
    CloudStoreService::Install(std::make_shared<CurlCloudStore>(
        settings, [](std::function<void()> task) { MainThread::Post(std::move(task)); }));
    Load(kMenuScene);
    // Returns the last request the server saw, once its callback has run, so the caller can
    // inspect the headers that the kept record produced.
    auto fetch = [&] {
        results.clear();
        CloudStorageManager::Instance()->DownloadJSONInfo(Record());
        EXPECT_TRUE(test::WaitUntil([&] {
            engine->Step(0.0f);
            return !results.empty();
        }));
        return server.Requests().back();
    };

    EXPECT_EQ(fetch().Header("If-None-Match"), "") << "nothing kept yet";
    EXPECT_TRUE(std::filesystem::exists(FileManager::PathJSONValidators(*storage)));
    {
        Log::ScopedCapture log;
        const auto request = fetch();
        EXPECT_EQ(request.Header("If-None-Match"), "\"a1\"");
        EXPECT_EQ(request.Header("If-Modified-Since"), "Mon, 04 Jan 2027 10:00:00 GMT");
        EXPECT_EQ(results, std::vector<bool>{true}) << "a 304 is the kept catalog arriving";
        EXPECT_TRUE(log.Contains("unchanged on the server (304)"));
    }
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), catalog);

    // A new catalog on the server comes whole, with its own validators.
    catalog = R"({"colorings":[{"id":"leaf","category":"Природа"},{"id":"fish","category":"Животные"}]})";
    etag = "\"b2\"";
    // The client still offers the old tag; it no longer matches "b2", so the server sends the full
    // body. The next fetch offers "b2", which shows that the record was replaced together with the
    // catalog.
    EXPECT_EQ(fetch().Header("If-None-Match"), "\"a1\"");
    EXPECT_EQ(FileManager::GetInfoJSON(*storage), catalog);
    EXPECT_EQ(fetch().Header("If-None-Match"), "\"b2\"");

    // A kept catalog changed behind the record's back (or a record that is not one) is asked for
    // whole again.
    for (const char* record : {"", "not json", "[1]"}) {
        // The empty string marks the case where the catalog itself is changed and its record left
        // alone; the other two overwrite the record. Each fetch brings the catalog whole with new
        // validators, so the next pass starts from a matching pair.
        if (*record) {
            Files::WriteAtomic(FileManager::PathJSONValidators(*storage), std::string_view(record));
        } else {
            FileManager::SetInfoJSON(*storage, R"({"colorings":[{"id":"x"}]})");
        }
        EXPECT_EQ(fetch().Header("If-None-Match"), "") << record;
        EXPECT_EQ(FileManager::GetInfoJSON(*storage), catalog) << record;
    }
    FileManager::DeleteJSON(*storage);
    EXPECT_FALSE(std::filesystem::exists(FileManager::PathJSONValidators(*storage)));
}

TEST_F(CloudDownloads, AFolderBucketIsReachableOffline) {
    const std::filesystem::path bucket = folder / "bucket";
    std::filesystem::create_directories(bucket / "colorings/svg");
    Files::WriteAtomic((bucket / "colorings/svg/leaf.svg").string(), std::string_view("<svg>leaf</svg>"));
    CurlCloudStoreSettings settings;
    settings.bucketUrl = CurlCloudStore::FolderUrl(bucket.string());
    CloudStoreService::Install(std::make_shared<CurlCloudStore>(
        settings, [](std::function<void()> task) { MainThread::Post(std::move(task)); }));
    app.reachability = NetworkReachability::NotReachable;
    Load(kMenuScene);

    CloudStorageManager::Instance()->DownloadSVG("leaf", Record());
    CloudStorageManager::Instance()->DownloadSVG("rose", Record());
    ASSERT_TRUE(test::WaitUntil([&] {
        engine->Step(0.0f);
        return results.size() == 2;
    }));
    EXPECT_EQ(FileManager::LoadSvg(*storage, "leaf"), "<svg>leaf</svg>");
    EXPECT_FALSE(FileManager::IsSvgAvailable(*storage, "rose"));
    // The two downloads may end in either order, so the successes are counted: leaf is in the
    // bucket folder, rose is not.
    EXPECT_EQ(std::count(results.begin(), results.end(), true), 1);
}

}  // namespace
}  // namespace hueleaf
