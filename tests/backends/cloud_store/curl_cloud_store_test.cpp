// The desktop cloud file store against real HTTP servers on 127.0.0.1 that misbehave on purpose,
// and against file:// buckets: a local file changes only when a download arrived whole with a
// success status, and nothing partial is ever left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/cloud_store/curl_cloud_store.h"
#include "http_test_server.h"
#include "platform/log.h"
#include "test_support.h"

namespace hueleaf {
namespace {

using test::HttpTestServer;
using Reply = HttpTestServer::Reply;
using Ending = HttpTestServer::Ending;
using Status = DownloadOutcome::Status;

// Every file in `folder`, by name (the downloads' temporary files included).
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so sorting is what lets callers compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// 256 KiB with every byte value, so a truncated or re-encoded copy cannot pass for it.
std::string BinaryBody() {
    std::string body(256 * 1024, '\0');
    // Multiplying by 7 runs through all 256 values in each block of 256, and i / 256 shifts each
    // block by one: byte 0 is 0, byte 1 is 7, byte 256 is 1. A lost or repeated block therefore
    // puts what follows out of step.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return body;
}

// The tests' servers, gates and stores are locals, while the queue and the scratch folder live in
// the fixture and outlast them. Outcomes appear only when the test drains the queue.
class CloudStoreDesktop : public ::testing::Test {
  protected:
    // A store on `bucketUrl`; by default its stall limit is one second.
    std::unique_ptr<CurlCloudStore> Store(std::string bucketUrl, int perHost = 16, long stallSeconds = 1,
                                          int workers = 16) {
        // Fields not set here keep their defaults; the test of the speed floor builds its own
        // settings for that reason.
        CurlCloudStoreSettings settings;
        settings.bucketUrl = std::move(bucketUrl);
        settings.stallTimeoutSeconds = stallSeconds;
        settings.maxConnectionsPerHost = perHost;
        settings.workerThreads = workers;
        return std::make_unique<CurlCloudStore>(settings, main.Poster());
    }

    // Starts a download of `url` and returns where its outcome will appear.
    std::shared_ptr<std::optional<DownloadOutcome>> Start(ICloudStore& store, const std::string& url,
                                                          const std::string& target) {
        // Held by both the caller and the callback, so a late callback still has somewhere to
        // write after a failed wait.
        auto outcome = std::make_shared<std::optional<DownloadOutcome>>();
        store.DownloadUrl(url, target, [outcome](const DownloadOutcome& o) {
            EXPECT_FALSE(outcome->has_value()) << "called back twice";
            *outcome = o;
        });
        return outcome;
    }
    // Drains the main-thread queue until every outcome is in.
    void AwaitAll(const std::vector<std::shared_ptr<std::optional<DownloadOutcome>>>& outcomes) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers can go
        // on with outcomes that are still empty.
        ASSERT_TRUE(test::WaitUntil([&] {
            main.Drain();
            for (const auto& o : outcomes)
                if (!o->has_value()) return false;
            return true;
        }));
    }
    DownloadOutcome Download(ICloudStore& store, const std::string& url, const std::string& target) {
        auto outcome = Start(store, url, target);
        AwaitAll({outcome});
        // Covers the timeout: the empty outcome becomes a Faulted one with a telling message
        // instead of being dereferenced.
        return outcome->value_or(DownloadOutcome{Status::Faulted, "never ended"});
    }

    test::ManualMainQueue main;
    test::ScratchFolder folder{"cloud"};
};

TEST_F(CloudStoreDesktop, FailedDownloadsLeaveTheOldFileOrNoneAndNothingPartial) {
    const std::string body = "<svg>" + std::string(20000, 'x') + "</svg>";
    // The body is 20011 bytes and the half 10005. Cases that send the half still announce 20011,
    // so the client can tell that the rest is missing.
    const std::string half = body.substr(0, body.size() / 2);
    test::Gate silentServer;  // holds the answer that never sends a byte
    struct Case {
        std::string path;
        Reply reply;
        std::string messageHas;
        bool answered = true;  // a status arrived
    };
    // The third field is a piece of text the failure message must contain, which ties each failure
    // to its own cause and not just to some error.
    const std::vector<Case> cases = {
        {"/404", {.status = 404, .body = "<h1>Not here</h1>"}, "404"},
        {"/500", {.status = 500, .body = "<h1>Broken</h1>"}, "500"},
        {"/cut", {.body = half, .contentLength = body.size()}, "partial"},
        {"/reset", {.body = half, .contentLength = body.size(), .ending = Ending::Reset}, "reset"},
        {"/moved", {.status = 301, .body = "<h1>Moved, but not said where</h1>"}, "HTTP status 301"},
        {"/elsewhere", {.status = 302, .body = "", .location = "ftp://127.0.0.1/file"}, "Protocol"},
        {"/stall",
         {.body = half, .contentLength = body.size(), .ending = Ending::Hold},
         "nothing received for 1 s"},
        {"/silent", {}, "nothing received for 1 s", false},
    };
    HttpTestServer server(
        [&](const HttpTestServer::Request& request) {
            // Held before any reply is returned, so not even a status line goes out; that is why
            // this case alone expects answered to be false.
            if (request.path == "/silent") silentServer.Wait();
            for (const Case& c : cases)
                if (c.path == request.path) return c.reply;
            return Reply{404, ""};
        },
        /*concurrent=*/true);
    // Declared after the server, so it is destroyed first and opens the gate before the server is
    // torn down with handlers still waiting. This holds when an ASSERT leaves the test early too.
    test::Gate::OpenOnExit release(silentServer);
    // The defaults fit the load: 8 cases started twice make 16 downloads, which 16 workers and 16
    // connections can run together. The stalled ones then wait out their one second side by side.
    auto store = Store(server.Url("/"));
    Log::ScopedCapture log;

    // Every case twice at once: onto no file and onto a good earlier one.
    std::vector<std::shared_ptr<std::optional<DownloadOutcome>>> outcomes;
    for (const Case& c : cases) {
        // Drops the leading slash, so "/404" gives the files "new_404" and "old_404".
        const std::string name = c.path.substr(1);
        test::WriteText(folder.File("old_" + name), "good old file");
        outcomes.push_back(Start(*store, server.Url(c.path), folder.File("new_" + name)));
        outcomes.push_back(Start(*store, server.Url(c.path), folder.File("old_" + name)));
    }
    AwaitAll(outcomes);

    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = cases[i].path.substr(1);
        // Outcomes were pushed in pairs, so case i owns entries 2i and 2i + 1: "/reset", at index
        // 3, owns 6 and 7.
        for (const auto& outcome : {*outcomes[2 * i], *outcomes[2 * i + 1]}) {
            EXPECT_EQ(outcome->status, Status::Faulted) << name;
            EXPECT_FALSE(outcome->message.empty()) << name;
            EXPECT_NE(outcome->message.find(cases[i].messageHas), std::string::npos)
                << name << ": " << outcome->message;
            EXPECT_EQ(outcome->answered, cases[i].answered) << name;
        }
        // With no earlier file the target must not exist at all, not even empty.
        EXPECT_FALSE(std::filesystem::exists(folder.File("new_" + name))) << name;
        EXPECT_EQ(test::ReadText(folder.File("old_" + name)), "good old file") << name;
    }
    std::vector<std::string> expected;
    // Only the "old_" files are expected, so any other name in the folder makes the lists differ.
    for (const Case& c : cases) expected.push_back("old_" + c.path.substr(1));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(folder.path()), expected) << "no temporary or partial file is left";
    EXPECT_TRUE(log.Contains("Download failed"));
}

TEST_F(CloudStoreDesktop, AHostThatDoesNotAnswerIsToldApartFromAnAnswer) {
    // Nothing listens at this address, so no HTTP status can arrive, unlike a 404 or 500, which
    // fails but counts as answered.
    auto store = Store(HttpTestServer::UnusedUrl("/"));
    const DownloadOutcome refused = Download(*store, store->BucketUrl() + "info.json", folder.File("info"));
    EXPECT_EQ(refused.status, Status::Faulted);
    EXPECT_FALSE(refused.answered) << refused.message;
}

TEST_F(CloudStoreDesktop, CompleteAnswersReplaceTheFileWholeEvenWhenSlow) {
    const std::string body = BinaryBody();
    // Slow: 1.6 s in all, more than the stall limit, but never a second without a byte.
    const std::string slowBody = body.substr(0, 8000);
    HttpTestServer server(
        [&](const HttpTestServer::Request& request) {
            // Eight pieces of 1000 bytes with 200 ms between them: each pause is well inside the
            // one second limit, so a limit on total time would fail this download where one on
            // silence does not.
            if (request.path == "/slow") return Reply{.body = slowBody, .pieceBytes = 1000, .pauseMs = 200};
            return Reply{.body = body, .contentType = "image/png"};
        },
        /*concurrent=*/true);
    auto store = Store(server.Url("/"));
    // The older file is shorter than the new body and differs from it, so appending to it or
    // leaving it alone would both be noticed.
    test::WriteText(folder.File("png_a"), "an older white image");

    const auto fast = Start(*store, server.Url("/a.png"), folder.File("png_a"));
    // The folder "deeper" does not exist yet.
    const auto slow = Start(*store, server.Url("/slow"), folder.File("deeper/svg_b"));
    AwaitAll({fast, slow});
    ASSERT_EQ((*fast)->status, Status::RanToCompletion) << (*fast)->message;
    EXPECT_TRUE((*fast)->message.empty());
    EXPECT_EQ(test::ReadText(folder.File("png_a")), body);
    ASSERT_EQ((*slow)->status, Status::RanToCompletion) << (*slow)->message;
    EXPECT_EQ(test::ReadText(folder.File("deeper/svg_b")), slowBody) << "the target's folder is made";
    // The top folder holds just the new subfolder and the replaced file, so no temporary file
    // stayed beside them.
    EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"deeper", "png_a"}));
}

TEST_F(CloudStoreDesktop, NoMoreThanTheCapOfConnectionsToOneHost) {
    test::Gate held;
    // Requests being answered at once, counted inside the handler: the server's own count of open
    // connections may still hold one the client has finished with and closed.
    std::atomic<int> answering{0}, mostAnswering{0};
    HttpTestServer capped(
        [&](const HttpTestServer::Request&) {
            const int now = ++answering;
            // Raises the recorded peak without a lock. When another handler changes it first, the
            // failed exchange reloads it into most, and the loop ends once the peak is at least
            // now. With a peak of 1 and now at 2, it stores 2.
            for (int most = mostAnswering.load();
                 now > most && !mostAnswering.compare_exchange_weak(most, now);) {
            }
            held.Wait();
            // Counted down before the reply is sent, so a request that follows on the freed
            // connection cannot overlap with this one in the count.
            --answering;
            return Reply{.body = "drawing"};
        },
        /*concurrent=*/true);
    HttpTestServer other([](const HttpTestServer::Request&) { return Reply{.body = "other"}; }, true);
    // Three workers: the capped host's waiting downloads must not take the third.
    auto store = Store(capped.Url("/"), /*perHost=*/2, /*stallSeconds=*/30, /*workers=*/3);
    // Should an ASSERT end the test early, the gate opens before the store and the servers are
    // destroyed, so the handlers are not left waiting.
    test::Gate::OpenOnExit release(held);

    std::vector<std::shared_ptr<std::optional<DownloadOutcome>>> outcomes;
    // Six downloads for two slots: two reach the server and four have to wait.
    for (int i = 0; i < 6; ++i) {
        outcomes.push_back(
            Start(*store, capped.Url("/svg" + std::to_string(i)), folder.File(std::to_string(i))));
    }
    // Both slots must be taken before the other host is tried, or its download would prove
    // nothing.
    ASSERT_TRUE(test::WaitUntil([&] { return capped.Requests().size() == 2; }));
    // Another host is not held up behind the capped one.
    const DownloadOutcome fromOther = Download(*store, other.Url("/x"), folder.File("other"));
    EXPECT_EQ(fromOther.status, Status::RanToCompletion) << fromOther.message;
    EXPECT_EQ(capped.OpenConnections(), 2);
    // Still two after a whole download from the other host, so the free worker did not start a
    // third one here.
    EXPECT_EQ(capped.Requests().size(), 2u);

    held.Open();
    AwaitAll(outcomes);
    for (const auto& outcome : outcomes) EXPECT_EQ((*outcome)->status, Status::RanToCompletion);
    // Those that waited were all sent once slots came free, each exactly once.
    EXPECT_EQ(capped.Requests().size(), 6u);
    // Exactly 2: the cap was reached as well as kept.
    EXPECT_EQ(mostAnswering.load(), 2);
}

TEST_F(CloudStoreDesktop, TricklingDownloadsGiveTheirHostsSlotsBackWithinTheFloorsWindow) {
    // Four drawings at one byte each 100 ms hold every slot of the host; each would take a minute.
    HttpTestServer server(
        [](const HttpTestServer::Request& request) {
            if (request.path == "/fast") return Reply{.body = "fast"};
            // 600 bytes at 10 a second take 60 s. Bytes keep coming, so a limit on silence alone
            // would not end these; the floor of 1024 bytes a second does.
            return Reply{.body = std::string(600, 's'), .pieceBytes = 1, .pauseMs = 100};
        },
        /*concurrent=*/true);
    CurlCloudStoreSettings settings;
    settings.bucketUrl = server.Url("/");
    settings.maxConnectionsPerHost = 4;
    // Twice as many workers as connections, so four stay free and "/fast" can be held up only by
    // the host's cap.
    settings.workerThreads = 8;
    settings.minBytesPerSecond = 1024;
    settings.slowWindowSeconds = 1;
    CurlCloudStore store(settings, main.Poster());

    std::vector<std::shared_ptr<std::optional<DownloadOutcome>>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(
            Start(store, server.Url("/slow" + std::to_string(i)), folder.File("svg_" + std::to_string(i))));
    }
    // The clock starts only after all four slow requests have arrived, so "/fast" finds every slot
    // taken.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Requests().size() == 4; }));
    const auto started = std::chrono::steady_clock::now();
    const DownloadOutcome fast = Download(store, server.Url("/fast"), folder.File("svg_fast"));
    // Four seconds leaves room above the one second window yet is far below the minute a slow
    // drawing would need.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(fast.status, Status::RanToCompletion) << fast.message;
    AwaitAll(slow);
    for (const auto& outcome : slow) {
        EXPECT_EQ((*outcome)->status, Status::Faulted);
        // The message quotes both settings, the floor and its window.
        EXPECT_EQ((*outcome)->message, "less than 1024 bytes a second received over 1 s");
        // Too slow is a plain failure; refused is not set for it.
        EXPECT_FALSE((*outcome)->refused);
    }
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"svg_fast"});
}

TEST_F(CloudStoreDesktop, BucketPathsAreEncodedOnceAndTheBucketGetsItsSlash) {
    // The server answers with the path it was asked for, so each downloaded file shows how its URL
    // was encoded on the wire.
    HttpTestServer server([](const HttpTestServer::Request& r) { return Reply{.body = r.path}; });
    // Given without a trailing slash; the next check expects one added, as paths are appended
    // directly to the bucket's URL.
    auto store = Store(server.Url("/hueleaf"));
    EXPECT_EQ(store->BucketUrl(), server.Url("/hueleaf/"));
    EXPECT_FALSE(store->IsLocal());

    std::optional<DownloadOutcome> catalog;
    store->DownloadPath("colorings/info.json", folder.File("info.json"),
                        [&](const DownloadOutcome& o) { catalog = o; });
    // Drain returns how many callbacks it ran. Only one download is under way, so the first result
    // above zero has delivered it.
    ASSERT_TRUE(test::WaitUntil([&] { return main.Drain() > 0; }));
    ASSERT_TRUE(catalog && catalog->Succeeded());
    EXPECT_EQ(test::ReadText(folder.File("info.json")), "/hueleaf/colorings/info.json");

    // An id with characters that mean something in a URL names a stored file all the same.
    const DownloadOutcome odd =
        Download(*store, store->BucketUrl() + "colorings/svg/a b#c?d%e+ё.svg", folder.File("svg_odd"));
    // A percent sign becomes "%25" once; encoding twice would give "%2525". The space, "#" and "?"
    // are escaped, "+" and the slashes stay, and the last letter becomes its two UTF-8 bytes, D1
    // and 91.
    ASSERT_TRUE(odd.Succeeded()) << odd.message;
    EXPECT_EQ(test::ReadText(folder.File("svg_odd")),
              "/hueleaf/colorings/svg/a%20b%23c%3Fd%25e%2B%D1%91.svg");
}

TEST_F(CloudStoreDesktop, FileBucketsServeExistingFilesOnly) {
    const std::string bucket = folder.File("bucket");
    // The last part is a folder named like a drawing, so that a path which exists but is no file
    // can be asked for below.
    std::filesystem::create_directories(bucket + "/colorings/svg/folder.svg");
    test::WriteText(bucket + "/colorings/svg/leaf.svg", "<svg>leaf</svg>");
    test::WriteText(bucket + "/colorings/svg/a b#c?%.svg", "<svg>odd</svg>");
    std::filesystem::create_directories(folder.File("data"));
    auto store = Store(CurlCloudStore::FolderUrl(bucket));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(store->BucketUrl().rfind("file:///", 0), 0u) << store->BucketUrl();
    EXPECT_TRUE(store->IsLocal());
    const std::string svg = store->BucketUrl() + "colorings/svg/";

    EXPECT_TRUE(Download(*store, svg + "leaf.svg", folder.File("data/svg_leaf")).Succeeded());
    EXPECT_EQ(test::ReadText(folder.File("data/svg_leaf")), "<svg>leaf</svg>");
    EXPECT_TRUE(Download(*store, svg + "a b#c?%.svg", folder.File("data/svg_odd")).Succeeded());
    EXPECT_EQ(test::ReadText(folder.File("data/svg_odd")), "<svg>odd</svg>");

    // A name that is absent and one that is a folder must fail alike, with the same message.
    for (const std::string name : {"missing.svg", "folder.svg"}) {
        // Written anew each round, so the second name does not depend on what the first left.
        test::WriteText(folder.File("data/svg_kept"), "kept");
        const DownloadOutcome failed = Download(*store, svg + name, folder.File("data/svg_kept"));
        EXPECT_EQ(failed.status, Status::Faulted) << name;
        EXPECT_NE(failed.message.find("no such file"), std::string::npos) << failed.message;
        EXPECT_TRUE(failed.answered) << "the bucket's folder was looked in: " << name;
        EXPECT_EQ(test::ReadText(folder.File("data/svg_kept")), "kept") << name;
        // The same failure with no earlier file: the target must not be created.
        EXPECT_FALSE(Download(*store, svg + name, folder.File("data/svg_none")).Succeeded());
        EXPECT_FALSE(std::filesystem::exists(folder.File("data/svg_none"))) << name;
    }
    EXPECT_EQ(FilesIn(folder.File("data")), (std::vector<std::string>{"svg_kept", "svg_leaf", "svg_odd"}));
}

TEST_F(CloudStoreDesktop, ClosingTheStoreCancelsWhatIsUnderWayAndQueued) {
    HttpTestServer server(
        [](const HttpTestServer::Request&) {
            // Sends 5 of the 1000 bytes it announces and then holds the connection. With a stall
            // limit of 30 s the download is still under way when the store closes.
            return Reply{.body = "<svg>", .contentLength = 1000, .ending = Ending::Hold};
        },
        /*concurrent=*/true);
    auto store = Store(server.Url("/"), /*perHost=*/1, /*stallSeconds=*/30);
    const auto running = Start(*store, server.Url("/a.svg"), folder.File("a"));
    const auto queued = Start(*store, server.Url("/b.svg"), folder.File("b"));
    // With one connection for the host, one download is at the server and the other is waiting
    // behind it.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Requests().size() == 1; }));

    // Destroys the store while both downloads are unfinished. The count on the next line comes
    // from one drain without waiting, so both callbacks must be posted before the destructor
    // returns.
    store.reset();
    EXPECT_EQ(main.Drain(), 2) << "each download reports once, even when it never started";
    ASSERT_TRUE(running->has_value() && queued->has_value());
    EXPECT_EQ((*running)->status, Status::Canceled) << (*running)->message;
    EXPECT_EQ((*queued)->status, Status::Canceled) << (*queued)->message;
    EXPECT_TRUE(FilesIn(folder.path()).empty());
    // Still one request: the waiting download was cancelled without being sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace hueleaf
