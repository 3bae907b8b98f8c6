// The analytics log file, the collector upload against a real server on 127.0.0.1 (up, down,
// failing, stalled) and the install tracker's first-launch record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "backends/analytics/analytics_log.h"
#include "backends/analytics/file_install_tracker.h"
#include "backends/curl/curl_http.h"
#include "collector_process.h"
#include "collector_store.h"
#include "http_test_server.h"
#include "platform/log.h"
#include "test_support.h"
#include "time_guard.h"

namespace hueleaf {
namespace {

using nlohmann::json;
using test::HttpTestServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads a JSON-lines file into one value per line. json::parse throws on a blank, cut or doubled
// line, so a damaged file fails the calling test instead of being passed over.
std::vector<json> Lines(const std::string& path) {
    std::vector<json> lines;
    std::istringstream in(test::ReadText(path));
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// A request's body as it was before its compression.
std::string Unpacked(const HttpTestServer::Request& request) {
    // Without the gzip header the body is already plain and is returned as it came.
    if (request.Header("Content-Encoding") != "gzip") return request.body;
    // A body that does not unpack becomes a text that is no JSON, so a caller that parses it fails
    // loudly instead of seeing an empty batch.
    return collector::Unpack(request.body, 64u << 20).value_or("not gzip");
}

// The event names of every batch the server accepted, in order.
std::vector<std::string> Delivered(const HttpTestServer& server) {
    std::vector<std::string> names;
    // Goes by the requests received and does not look at the replies, so it fits only servers that
    // answer 200 to everything. It also needs the single-object body with an "events" array, not
    // the ndjson form.
    for (const auto& request : server.Requests()) {
        const json batch = json::parse(Unpacked(request));
        for (const json& event : batch["events"]) names.push_back(event["event"]);
    }
    return names;
}

struct AnalyticsDesktop : ::testing::Test {
    // Must stay above http, whose initializer calls main.Poster(). Members are built in this order
    // and destroyed in reverse, so the fixture lets go of the client before the queue and the
    // folder.
    test::ManualMainQueue main;
    test::ScratchFolder folder{"analytics"};
    std::shared_ptr<CurlHttpClient> http =
        std::make_shared<CurlHttpClient>(CurlHttpSettings{}, main.Poster());

    // An empty url gives a log that only writes its file: Uploader() is then null, and the tests
    // pass no HTTP client. The retry delays are cut to between 10 and 50 ms so that several tries
    // fit into a test's wait.
    AnalyticsLogSettings Settings(const std::string& url) {
        AnalyticsLogSettings s;
        s.dataDir = folder.path();
        s.collector.url = url;
        s.collector.firstRetryDelaySeconds = 0.01f;
        s.collector.maxRetryDelaySeconds = 0.05f;
        return s;
    }
};

TEST_F(AnalyticsDesktop, LogWritesOneOrderedObjectPerLine) {
    AnalyticsLog log(Settings(""), nullptr);
    log.LogEvent(
        "Level_Start",
        {{"Number", "12"}, {"State", "Start"}, {"Category", "Животные"}, {"HintBalance", int64_t{0}}});
    log.LogEvent("Share_Picture", {{"Status", "Clicked"}});

    // The log is still open here, so an event has to be in the file by the time LogEvent returns.
    const std::vector<json> lines = Lines(log.FilePath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "Level_Start");
    // Parameters are an array of name and value pairs because their order matters: as keys of one
    // nlohmann::json object they would come back sorted, with Category before Number.
    const json& p = lines[0]["parameters"];
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (json{{"name", "Number"}, {"value", "12"}}));
    EXPECT_EQ(p[1]["name"], "State");
    EXPECT_EQ(p[2]["value"], "Животные");
    EXPECT_TRUE(p[3]["value"].is_number_integer()) << "an integer parameter stays a JSON number, 0 included";
    EXPECT_EQ(p[3]["value"], 0);
    EXPECT_TRUE(p[0]["value"].is_string()) << "a text of digits stays a text";
    EXPECT_EQ(lines[1]["parameters"][0]["value"], "Clicked");
    EXPECT_EQ(log.Uploader(), nullptr);
}

TEST_F(AnalyticsDesktop, ALastLineCutShortGetsItsNewlineBeforeTheNextEvent) {
    const std::string path = folder.path() + "/analytics.jsonl";
    // Written without a final newline, as a run that ended in the middle of a write would leave
    // it.
    std::ofstream(path, std::ios::binary) << R"({"time":1,"event":"Old","parameters":[]})";
    {
        AnalyticsLog log(Settings(""), nullptr);
        ASSERT_EQ(log.FilePath(), path);
        log.LogEvent("First", {});
        log.LogEvent("Second", {});
    }
    // The temporary lives for this one statement, so it is a whole run with one event. The file
    // now ends in a newline, and no blank line may be added before NextRun, since Lines would
    // throw on it.
    AnalyticsLog(Settings(""), nullptr).LogEvent("NextRun", {});
    std::vector<std::string> names;
    for (const json& line : Lines(path)) names.push_back(line["event"]);
    // Without the added newline, Old and First would share a line and json::parse would throw on
    // the text after the first object.
    EXPECT_EQ(names, (std::vector<std::string>{"Old", "First", "Second", "NextRun"}));
}

// A log past its bound is rotated when a run starts: the older events move to .1, over the ones
// rotated before, and the new run's go to a fresh log; the pending file is left alone.
TEST_F(AnalyticsDesktop, ALogPastItsBoundIsRotatedAtStartAndStaysBounded) {
    AnalyticsLogSettings settings = Settings("");
    // Small enough that a single run of three events passes it.
    settings.maxLogBytes = 200;
    const std::string path = folder.path() + "/analytics.jsonl";
    std::ofstream(folder.path() + "/analytics_pending.jsonl")
        << R"({"time":1,"event":"Unsent","parameters":[]})" << '\n';
    std::vector<std::string> runs;
    // Each pass is one run, as the log is destroyed at its end. Run0 leaves about 240 bytes, over
    // the bound of 200, so Run1 starts by moving them to .1; Run2 then moves Run1 over Run0, and
    // Run3 moves Run2 over Run1. Only the last two runs remain. The bound is not applied in the
    // middle of a run, or the three events of Run3 would not be together.
    for (int run = 0; run < 4; ++run) {
        AnalyticsLog log(settings, nullptr);
        for (int i = 0; i < 3; ++i) log.LogEvent("Run" + std::to_string(run), {{"Index", int64_t{i}}});
    }
    // Three events (about 80 bytes each) pass the bound: every run after the first rotates.
    ASSERT_EQ(Lines(path).size(), 3u);
    EXPECT_EQ(Lines(path)[0]["event"], "Run3");
    ASSERT_EQ(Lines(path + ".1").size(), 3u);
    EXPECT_EQ(Lines(path + ".1")[0]["event"], "Run2");
    EXPECT_FALSE(fs::exists(path + ".2"));
    EXPECT_EQ(Lines(folder.path() + "/analytics_pending.jsonl").size(), 1u);
    // Within the bound, nothing moves.
    settings.maxLogBytes = 1 << 20;
    // The three events of Run3 are far below 1 MiB, so Run4 is appended to them, which makes four
    // lines.
    AnalyticsLog(settings, nullptr).LogEvent("Run4", {});
    EXPECT_EQ(Lines(path).size(), 4u);
}

TEST_F(AnalyticsDesktop, CollectorReceivesEveryEventInOrder) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, "{}"}; });
    AnalyticsLog log(Settings(server.Url("/collect")), http);
    for (int i = 0; i < 120; ++i) log.LogEvent("E" + std::to_string(i), {{"Index", int64_t{i}}});

    // Uploading goes on behind LogEvent, so the test has to wait for the count before it looks at
    // what the server got.
    ASSERT_TRUE(test::WaitUntil([&] { return log.Uploader()->DeliveredCount() == 120; }));
    const std::vector<std::string> names = Delivered(server);
    ASSERT_EQ(names.size(), 120u);
    // Delivered joins the batches in the order of their requests, so this checks the order within
    // a batch and from one batch to the next.
    for (int i = 0; i < 120; ++i) EXPECT_EQ(names[i], "E" + std::to_string(i));
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        // The batch size is left at its default here. With at most 50 events in a batch, 120
        // events need at least three posts.
        EXPECT_LE(json::parse(Unpacked(request))["events"].size(), 50u) << "batches keep to their size";
    }
    // Delivery takes nothing out of the log file; it keeps all events whether or not they were
    // sent.
    EXPECT_EQ(Lines(log.FilePath()).size(), 120u);
}

TEST_F(AnalyticsDesktop, CollectorKeepsEventsWhileDownOrFailingAndRetries) {
    int failuresLeft = 3;
    // The handler runs on the server's side, not on the test's thread, so the counter it changes
    // is guarded.
    std::mutex m;
    HttpTestServer server([&](const HttpTestServer::Request&) {
        std::lock_guard lock(m);
        if (failuresLeft > 0) {
            --failuresLeft;
            return HttpTestServer::Reply{500, "busy"};
        }
        return HttpTestServer::Reply{200, "{}"};
    });
    server.Stop();  // down: connections refused
    Log::ScopedCapture capture;
    // The address is taken while the server is down and must still hold after Start, since the log
    // keeps the one it was given.
    AnalyticsLog log(Settings(server.Url("/collect")), http);
    log.LogEvent("First", {});
    log.LogEvent("Second", {});
    // Waiting for the warning proves that a try has failed before the queue is checked; without
    // it, a count of 2 could just mean that nothing had been tried yet.
    ASSERT_TRUE(test::WaitUntil([&] { return capture.Contains("Analytics collector"); }));
    EXPECT_EQ(log.Uploader()->QueuedCount(), 2u);

    server.Start();  // up again, but answering 500 a few times first
    log.LogEvent("Third", {});
    ASSERT_TRUE(test::WaitUntil([&] { return log.Uploader()->DeliveredCount() == 3; }));
    // The failed tries reached the server; only the accepted one counts, and it holds all three.
    const auto requests = server.Requests();
    // Three answers of 500 and one of 200. The tries refused while the server was down never
    // reached it and are not in this list.
    ASSERT_EQ(requests.size(), 4u);
    std::vector<std::string> accepted;
    const json batch = json::parse(Unpacked(requests.back()));
    for (const json& e : batch["events"]) accepted.push_back(e["event"]);
    EXPECT_EQ(accepted, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(log.Uploader()->QueuedCount(), 0u);
}

TEST_F(AnalyticsDesktop, StalledCollectorNeverBlocksLoggingAndTheQueueStaysBounded) {
    // Holds the server's answer until the test opens it, so the first POST stays in flight for as
    // long as the checks need.
    test::Gate gate;
    HttpTestServer server([&](const HttpTestServer::Request&) {
        gate.Wait();
        return HttpTestServer::Reply{200, "{}"};
    });
    AnalyticsLogSettings settings = Settings(server.Url("/collect"));
    settings.collector.batchSize = 2;
    settings.collector.maxQueuedEvents = 5;
    AnalyticsLog log(settings, http);
    log.LogEvent("A", {});
    // A must be in flight alone before more is logged. Otherwise the first batch of two could also
    // take N0, or A could be dropped as the oldest waiting event, and the counts below would
    // change.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Requests().size() == 1; }));  // the POST of A is held

    // The server holds the first POST; logging goes on regardless (a blocking call would hang here).
    for (int i = 0; i < 10; ++i) log.LogEvent("N" + std::to_string(i), {});
    // The event in flight counts towards the bound of 5. A and N0 to N3 fill the queue; each of N4
    // to N9 then pushes out the oldest one waiting, so N0 to N5 are dropped, six in all, and A
    // with N6 to N9 remain. The file has A and all ten others, 11 lines.
    EXPECT_EQ(log.Uploader()->QueuedCount(), 5u);
    EXPECT_EQ(log.Uploader()->DroppedCount(), 6u);
    EXPECT_EQ(Lines(log.FilePath()).size(), 11u) << "the file keeps everything";

    gate.Open();
    // An empty queue means that everything kept was answered, so the list of requests is complete.
    ASSERT_TRUE(test::WaitUntil([&] { return log.Uploader()->QueuedCount() == 0; }));
    const std::vector<std::string> names = Delivered(server);
    // The batch in flight survived; the oldest waiting events made room for the newest.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "N6", "N7", "N8", "N9"}));
}

TEST_F(AnalyticsDesktop, EventsTheCollectorNeverTookAreSentNextRun) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, "{}"}; });
    server.Stop();
    {
        // The log is destroyed while the server is down, so the two events it could not send have
        // to be in the pending file once this block ends.
        AnalyticsLog log(Settings(server.Url("/collect")), http);
        log.LogEvent("Level_Start", {{"HintBalance", int64_t{2}}});
        log.LogEvent("Level_End", {});
    }
    // A line cut short (a crash while writing) is skipped, not posted.
    std::ofstream(folder.File("analytics_pending.jsonl"), std::ios::app) << "{\"time\":1,\"ev";

    server.Start();
    // This run logs nothing itself, so both deliveries can only come from the pending file.
    AnalyticsLog next(Settings(server.Url("/collect")), http);
    ASSERT_TRUE(test::WaitUntil([&] { return next.Uploader()->DeliveredCount() == 2; }));
    EXPECT_EQ(Delivered(server), (std::vector<std::string>{"Level_Start", "Level_End"}));
}

TEST_F(AnalyticsDesktop, BatchesNameTheirSenderAndEveryEventHasItsOwnId) {
    const std::string secret = "Bearer s3cr3t-token-value";
    // Both body formats go through the same checks; only the content type and the place of the
    // install id in the raw body differ.
    for (const bool ndjson : {false, true}) {
        HttpTestServer server([](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{200, "{}"};
        });
        Log::ScopedCapture capture;
        AnalyticsLogSettings settings = Settings(server.Url("/collect"));
        settings.collector.ndjson = ndjson;
        settings.collector.authorization = secret;
        settings.collector.installId = "0123456789abcdef0123456789abcdef";
        // Down while the events come, so that they go in full batches once it is up.
        server.Stop();
        AnalyticsLog log(settings, http);
        for (int i = 0; i < 120; ++i) log.LogEvent("E" + std::to_string(i), {{"Index", int64_t{i}}});
        // Shows that a send was tried and failed before the server comes back.
        ASSERT_TRUE(test::WaitUntil([&] { return capture.Contains("Analytics collector"); }));
        server.Start();
        ASSERT_TRUE(test::WaitUntil([&] { return log.Uploader()->DeliveredCount() == 120; }));

        std::set<std::string> ids, sessions;
        size_t bytesSent = 0, bytesUnpacked = 0;
        for (const auto& request : server.Requests()) {
            EXPECT_EQ(request.Header("Authorization"), secret);
            EXPECT_EQ(request.Header("Content-Encoding"), "gzip");
            EXPECT_EQ(request.Header("Content-Type"), ndjson ? "application/x-ndjson" : "application/json");
            const std::string body = Unpacked(request);
            bytesSent += request.body.size();
            bytesUnpacked += body.size();
            // ReadBody takes either format. A JSON batch names the install id once at its top, yet
            // each event it returns carries the id, as the ndjson events do.
            const auto events = collector::ReadBody(body);
            ASSERT_TRUE(events) << body;
            if (!ndjson) {
                EXPECT_EQ(json::parse(body)["installId"], settings.collector.installId);
            }
            for (const auto& event : *events) {
                ids.insert(event["id"].get<std::string>());
                sessions.insert(event["sessionId"].get<std::string>());
                EXPECT_EQ(event["installId"], settings.collector.installId);
                EXPECT_EQ(event["appVersion"], "0.1.0");
                EXPECT_EQ(event["platform"], "linux");
            }
        }
        EXPECT_EQ(ids.size(), 120u) << "one id per event";
        EXPECT_EQ(sessions.size(), 1u) << "one session per run";
        EXPECT_EQ(sessions.begin()->size(), 32u);
        // Summed over all batches, the compressed bodies must be less than half the size of the
        // plain ones.
        EXPECT_LT(bytesSent * 2, bytesUnpacked) << "gzip pays";
        // The log file keeps the same ids; the secret is in no log line and no file.
        std::set<std::string> logged;
        // Equal sets show that an event is sent under the id it was logged with, so the id is not
        // made anew for sending.
        for (const json& line : Lines(log.FilePath())) logged.insert(line["id"].get<std::string>());
        EXPECT_EQ(logged, ids);
        for (const LogLine& line : capture.Lines())
            EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
        EXPECT_EQ(test::ReadText(log.FilePath()).find("s3cr3t"), std::string::npos);
        // Both passes use the fixture's one folder. Left in place, the first pass's 120 events
        // would be read again in the second, and the logged ids would no longer equal the ids
        // sent.
        fs::remove(log.FilePath());
    }
}

TEST_F(AnalyticsDesktop, ABatchTriedAgainAfterATimeoutIsKeptOnce) {
    // The collector takes the first batch but answers too late: the game tries it again, with the
    // same ids, and the collector's store keeps each event once.
    test::ScratchFolder out("collector");
    // The store the collector itself uses, run inside the test's server, so that a repeated batch
    // meets the real check for known ids.
    collector::EventStore store(out.path());
    // Atomic because the handler counts on the server's side while the test reads the value.
    std::atomic<int> posts{0};
    HttpTestServer server(
        [&](const HttpTestServer::Request& request) {
            // Stored before the delay: the events are already kept when the sender gives up, which
            // is what makes the second try a duplicate.
            store.Add(*collector::ReadBody(Unpacked(request)));
            // The old value of posts is 0 only for the first request, so that one alone sleeps.
            // Its 400 ms are well past the 150 ms timeout set below, and later tries are answered
            // at once.
            if (posts++ == 0) std::this_thread::sleep_for(400ms);
            return HttpTestServer::Reply{200, "{}"};
        },
        true);
    AnalyticsLogSettings settings = Settings(server.Url("/collect"));
    settings.collector.requestTimeoutMs = 150;
    AnalyticsLog log(settings, http);
    for (int i = 0; i < 30; ++i) log.LogEvent("E" + std::to_string(i), {});
    // The count rises with an answer received in time, so it reaches 30 only after the late batch
    // has been sent again.
    ASSERT_TRUE(test::WaitUntil([&] { return log.Uploader()->DeliveredCount() == 30; }));
    EXPECT_GE(posts.load(), 2) << "the first answer came too late";
    EXPECT_EQ(store.Size(), 30u);
    size_t lines = 0;
    // Counts the lines on disk as well, since Size() alone would not show an event written twice.
    for (const auto& entry : fs::directory_iterator(out.path())) lines += Lines(entry.path()).size();
    EXPECT_EQ(lines, 30u) << "no event twice";
}

TEST_F(AnalyticsDesktop, TheReferenceCollectorKeepsEachEventOnceAcrossItsRestart) {
    test::ScratchFolder out("collector");
    const std::string secret = "Bearer collector-test";
    // Sends one hand-made body and waits for the reply, without the uploader's queue and retries,
    // so each status and body can be checked exactly.
    const auto post = [&](const std::string& url, const std::string& body, const std::string& authorization) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.body = CollectorUploader::Gzip(body);
        request.headers = {{"Content-Encoding", "gzip"}, {"Authorization", authorization}};
        return http->Perform(request);
    };
    std::deque<std::string> events;
    // The time goes up by 86400000 ms, one day, for odd numbers, so ten events belong to each day.
    for (int i = 0; i < 20; ++i) {
        // Two days: each event goes to the file of its own day.
        events.push_back(AnalyticsLog::EventJson(
            "id" + std::to_string(i), 1767571200000 + (i % 2) * 86400000LL, "E" + std::to_string(i), {}));
    }
    CollectorSettings sender;
    sender.installId = "install";
    // The first 12 of the 20 events as one JSON object; the ndjson body below holds all 20, these
    // 12 included.
    const std::string batch = CollectorUploader::BatchBody(sender, events, 12);
    sender.ndjson = true;
    const std::string rest = CollectorUploader::BatchBody(sender, events, 20);
    {
        test::CollectorProcess collector;
        collector.Start(HUELEAF_COLLECTOR, out.path(), 0, {"--authorization", secret});
        ASSERT_TRUE(collector.Ready());
        // A refused post must leave nothing behind: the next one, with the same events, still has
        // all 12 accepted.
        EXPECT_EQ(post(collector.Url(), batch, "Bearer wrong").status, 401);
        EXPECT_EQ(post(collector.Url(), batch, secret).body,
                  R"({"accepted":12,"duplicates":0,"rejected":0})");
        // The same batch again is answered with its counts, not with an error, so a sender that
        // missed the first answer can drop the batch.
        EXPECT_EQ(post(collector.Url(), batch, secret).body,
                  R"({"accepted":0,"duplicates":12,"rejected":0})");
        EXPECT_EQ(post(collector.Url(), "{\"events\":", secret).status, 400);
    }
    test::CollectorProcess restarted;
    // A new process over the same folder, so the ids it knows can only come from the files. Of the
    // 20 events sent, 12 are recognised and 8 are new.
    restarted.Start(HUELEAF_COLLECTOR, out.path(), 0, {"--authorization", secret});
    ASSERT_TRUE(restarted.Ready());
    EXPECT_EQ(post(restarted.Url(), rest, secret).body, R"({"accepted":8,"duplicates":12,"rejected":0})");
    size_t lines = 0;
    std::set<std::string> ids;
    for (const char* day : {"events-2026-01-05.ndjson", "events-2026-01-06.ndjson"}) {
        for (const json& line : Lines(out.File(day))) {
            ids.insert(line["id"].get<std::string>());
            EXPECT_EQ(line["installId"], "install");
            ++lines;
        }
    }
    // Lines and ids are both counted: an event stored twice would make more than 20 lines, and one
    // lost would leave fewer ids.
    EXPECT_EQ(lines, 20u);
    EXPECT_EQ(ids.size(), 20u);
}

TEST(AnalyticsInstallTracker, TheInstallIdIsMadeOnceAndKeptByTheRecord) {
    test::ScratchFolder folder("install");
    std::string id;
    {
        FileInstallTracker tracker(folder.path());
        // Asked for before Init, so at this point the record holds an id and no launch time.
        id = tracker.InstallId();
        tracker.Init("12345678901234567890");
        EXPECT_TRUE(tracker.RecordedFirstLaunch()) << "a record of the id alone is no first launch";
        EXPECT_EQ(tracker.InstallId(), id);
    }
    EXPECT_EQ(id.size(), 32u);
    const json record = json::parse(test::ReadText(folder.File("install.json")));
    EXPECT_EQ(record["installId"], id);
    EXPECT_TRUE(record["firstLaunchMs"].is_number_integer());
    // A second tracker over the same folder stands for the next run: it reads the id back, and the
    // launch time already there makes this no first launch.
    FileInstallTracker nextRun(folder.path());
    EXPECT_EQ(nextRun.InstallId(), id);
    nextRun.Init("12345678901234567890");
    EXPECT_FALSE(nextRun.RecordedFirstLaunch());

    // A record from before install ids gets one, and keeps what it had.
    test::ScratchFolder old("install");
    // Has a launch time but no install id, so the id must be added without counting as a first
    // launch or changing the time.
    test::WriteText(old.File("install.json"), R"({"firstLaunchMs":5,"sdkKey":"****7890"})");
    FileInstallTracker upgraded(old.path());
    const std::string made = upgraded.InstallId();
    upgraded.Init("12345678901234567890");
    EXPECT_FALSE(upgraded.RecordedFirstLaunch());
    const json kept = json::parse(test::ReadText(old.File("install.json")));
    EXPECT_EQ(kept["firstLaunchMs"], 5);
    EXPECT_EQ(kept["installId"], made);
    // Two folders get two ids, so the id is not a fixed value.
    EXPECT_NE(made, id);
}

TEST(AnalyticsInstallTracker, RecordsTheFirstLaunchOnceWithoutTheKeyInClear) {
    test::ScratchFolder folder("install");
    const std::string key = "12345678901234567890";
    Log::ScopedCapture log;
    {
        FileInstallTracker tracker(folder.path());
        tracker.Init(key);
        // A second Init in the same run finds the record just written and must not turn the first
        // launch back into a later one.
        tracker.Init(key);
        EXPECT_TRUE(tracker.RecordedFirstLaunch());
    }
    const std::string record = test::ReadText(folder.File("install.json"));
    const json parsed = json::parse(record);
    EXPECT_TRUE(parsed["firstLaunchMs"].is_number_integer());
    // Only the last four characters stay readable; the 16 before them become asterisks, so the
    // length is kept.
    EXPECT_EQ(parsed["sdkKey"], "****************7890");
    EXPECT_EQ(record.find(key), std::string::npos);
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;

    FileInstallTracker nextRun(folder.path());
    nextRun.Init(key);
    EXPECT_FALSE(nextRun.RecordedFirstLaunch());
    // Comparing the whole text shows that a later run leaves the record as it was, launch time
    // included.
    EXPECT_EQ(test::ReadText(folder.File("install.json")), record);
}

// A symlink planted as the log, the pending events or the install record is never written
// through: the link itself is replaced and the file it points to keeps its bytes. A FIFO there is
// never waited on: logging goes on (the failure logged once), and a FIFO as the pending events
// or the install record is replaced by the file written at shutdown or first launch.
TEST_F(AnalyticsDesktop, LinksAndFifosInPlaceOfItsFilesAreNeitherFollowedNorWaitedOn) {
    test::ScratchFolder outside("outside");
    const std::string secret = outside.File("secret");
    std::ofstream(secret) << "keep me";
    const std::string events = folder.File("analytics.jsonl"),
                      pending = folder.File("analytics_pending.jsonl"), install = folder.File("install.json");
    fs::create_symlink(secret, events);
    fs::create_symlink(secret, install);
    // Opening a FIFO in the ordinary way blocks until its other end is opened, and nothing here
    // ever opens it.
    ASSERT_EQ(::mkfifo(pending.c_str(), 0644), 0);
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, "{}"}; });
    // With the server down the event stays unsent, so the log has something to write to the
    // pending file when it is destroyed.
    server.Stop();
    // The log and the tracker are created and destroyed inside the time limit, so a wait during
    // startup, logging or shutdown is caught.
    test::ReturnsWithin(10s, "the analytics log over a FIFO and links", [&] {
        AnalyticsLog log(Settings(server.Url("/collect")), http);
        log.LogEvent("Level_Start", {});
        FileInstallTracker tracker(folder.path());
        tracker.Init("12345678901234567890");
        EXPECT_TRUE(tracker.RecordedFirstLaunch());
    });
    EXPECT_EQ(test::ReadText(secret), "keep me");
    // symlink_status looks at the entry itself; plain status would follow a link and report the
    // regular file behind it.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(events)));
    EXPECT_EQ(Lines(events).at(0)["event"], "Level_Start");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(install)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pending))) << "the events left to send, kept";

    fs::remove(events);
    // Now the log itself is a FIFO. Without a collector, the only place for the events is a file
    // that cannot be written.
    ASSERT_EQ(::mkfifo(events.c_str(), 0644), 0);
    fs::remove(install);
    ASSERT_EQ(::mkfifo(install.c_str(), 0644), 0);
    Log::ScopedCapture capture;
    test::ReturnsWithin(10s, "the analytics log as a FIFO", [&] {
        AnalyticsLog log(Settings(""), nullptr);
        log.LogEvent("Level_Start", {});
        log.LogEvent("Level_End", {});
        FileInstallTracker tracker(folder.path());
        tracker.Init("12345678901234567890");
    });
    // Each match adds 1. Two events were logged, so a total of 1 shows that the second failure was
    // not reported again.
    int said = 0;
    for (const LogLine& line : capture.Lines())
        said += line.text.find("analytics.jsonl") != std::string::npos;
    EXPECT_EQ(said, 1) << "one line for a log that cannot be written";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(install)));
}

}  // namespace
}  // namespace hueleaf
