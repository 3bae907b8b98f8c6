// The desktop remote-config service against a real server on 127.0.0.1: activation, the values
// kept for the next start, the minimum fetch interval, and servers that fail in the usual ways.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "backends/curl/curl_http.h"
#include "backends/remote_config/desktop_remote_config.h"
#include "http_test_server.h"
#include "platform/log.h"
#include "test_support.h"
#include "time_guard.h"

namespace hueleaf {
namespace {

using test::HttpTestServer;

// The two defaults differ in type, text and a whole number. A value is read back as text either
// way, so the 20 here compares equal to "20" in the tests below.
const ConfigDefaults kDefaults{{"interstitial_level_end", std::string("false")},
                               {"interstitial_min_interval", int64_t{20}}};

// Member order matters: `http` is built from `main.Poster()`, so the queue has to be constructed
// before the client, and it is destroyed after it. `folder` lives as long as one test, so every
// service made in that test shares the same kept values.
struct RemoteConfigDesktop : ::testing::Test {
    test::ManualMainQueue main;
    test::ScratchFolder folder{"remote-config"};
    std::shared_ptr<CurlHttpClient> http =
        std::make_shared<CurlHttpClient>(CurlHttpSettings{}, main.Poster());

    // Each call builds a new service over the same folder and HTTP client, so a second call in one
    // test plays the part of the next start. Whatever the second service knows before fetching can
    // only have come from the folder.
    std::unique_ptr<DesktopRemoteConfig> Make(const std::string& url) {
        return std::make_unique<DesktopRemoteConfig>(DesktopRemoteConfigSettings{url, folder.path()}, http);
    }

    // Registers the defaults, fetches and activates; returns what the fetch reported.
    static bool FetchAndActivate(IRemoteConfig& config, ConfigSettings settings = {0, 0}) {
        // The settings go in before the fetch so that its interval and time limit apply to it. The
        // default interval of 0 makes each call ask the server again, even right after a success.
        config.SetConfigSettings(settings);
        std::promise<bool> done;
        // The fetch starts inside the callback of the defaults, so they are registered by the time
        // it runs. The lambdas hold `done` by reference, which works because `get()` below keeps
        // this frame alive until the result is set. That wait has no limit: a service that never
        // called back would hang the test.
        config.SetDefaultsAsync(kDefaults,
                                [&] { config.FetchAndActivateAsync([&](bool ok) { done.set_value(ok); }); });
        return done.get_future().get();
    }
};

TEST_F(RemoteConfigDesktop, ActivatesAFetchAndKeepsItForTheNextStart) {
    HttpTestServer server([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{
            200, R"({"interstitial_level_end":"true","interstitial_min_interval":45,"extra":null})"};
    });
    {
        auto config = Make(server.Url("/remote_config.json"));
        // Before any defaults or fetched values are in place, a lookup still answers, with the
        // source Static.
        EXPECT_EQ(config->GetValue("interstitial_min_interval").source, ConfigValueSource::Static);
        ASSERT_TRUE(FetchAndActivate(*config));
        EXPECT_EQ(config->GetLastFetchStatus(), LastFetchStatus::Success);
        EXPECT_TRUE(config->GetValue("interstitial_level_end").BooleanValue());
        // The server sent 45 as a JSON number; it is kept and read as the text "45".
        EXPECT_EQ(config->GetValue("interstitial_min_interval").StringValue(), "45");
        EXPECT_EQ(config->GetValue("interstitial_min_interval").source, ConfigValueSource::Remote);
    }
    // Next start, offline: the kept values stand before and after a failing fetch.
    server.Stop();
    // The first service is already gone with its block, so the 45 read next comes from the folder
    // and not from shared memory.
    auto next = Make(server.Url("/remote_config.json"));
    EXPECT_EQ(next->GetValue("interstitial_min_interval").StringValue(), "45");
    // The helper's interval of 0 matters here: with a longer one the kept fetch time could satisfy
    // the request without contacting the stopped server, and no Failure would be seen.
    EXPECT_FALSE(FetchAndActivate(*next));
    EXPECT_EQ(next->GetLastFetchStatus(), LastFetchStatus::Failure);
    EXPECT_EQ(next->GetValue("interstitial_min_interval").StringValue(), "45");
    EXPECT_EQ(next->GetValue("interstitial_level_end").StringValue(), "true");
}

TEST_F(RemoteConfigDesktop, HonoursTheMinimumFetchInterval) {
    HttpTestServer server([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, R"({"a":"1"})"};
    });
    auto config = Make(server.Url("/c.json"));
    ASSERT_TRUE(FetchAndActivate(*config, {60000, 0}));
    // The answer changes from "1" to "2" so that an unwanted fetch would show in the value as well
    // as in the request count.
    server.SetHandler([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, R"({"a":"2"})"};
    });
    EXPECT_FALSE(FetchAndActivate(*config, {60000, 0})) << "within the interval nothing new is activated";
    // A false result does not by itself mean failure. Here it says that nothing new was activated,
    // while the status still tells of the earlier successful fetch.
    EXPECT_EQ(config->GetLastFetchStatus(), LastFetchStatus::Success);
    EXPECT_EQ(config->GetValue("a").StringValue(), "1");
    EXPECT_EQ(server.Requests().size(), 1u);

    // The interval also spans runs: it is measured from the kept fetch time.
    auto nextRun = Make(server.Url("/c.json"));
    EXPECT_FALSE(FetchAndActivate(*nextRun, {60000, 0}));
    EXPECT_EQ(server.Requests().size(), 1u);
    // With the interval at 0 the kept fetch time no longer holds the request back, so the server
    // is asked a second time and "2" replaces "1".
    EXPECT_TRUE(FetchAndActivate(*nextRun, {0, 0}));
    EXPECT_EQ(nextRun->GetValue("a").StringValue(), "2");
}

TEST_F(RemoteConfigDesktop, BadAnswersFailTheFetchAndKeepEarlierValues) {
    HttpTestServer server([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, R"({"interstitial_min_interval":"30"})"};
    });
    auto config = Make(server.Url("/c.json"));
    ASSERT_TRUE(FetchAndActivate(*config));

    struct Case {
        const char* what;
        HttpTestServer::Reply reply;
    };
    // The 500 carries a well-formed body with 99, so keeping 30 shows that the status decides
    // before the body counts. The last two arrive with status 200 and fail on their content alone:
    // one is cut short, the other is an array.
    const Case cases[] = {
        {"500", {500, R"({"interstitial_min_interval":"99"})"}},
        {"404", {404, ""}},
        {"invalid JSON", {200, R"({"interstitial_min_interval": )"}},
        {"not an object", {200, R"(["interstitial_min_interval", "99"])"}},
    };
    for (const Case& c : cases) {
        server.SetHandler([&](const HttpTestServer::Request&) { return c.reply; });
        Log::ScopedCapture log;
        EXPECT_FALSE(FetchAndActivate(*config)) << c.what;
        EXPECT_EQ(config->GetLastFetchStatus(), LastFetchStatus::Failure) << c.what;
        EXPECT_EQ(config->GetValue("interstitial_min_interval").StringValue(), "30") << c.what;
        EXPECT_TRUE(log.Contains("Remote config fetch")) << c.what;
    }
    // A broken kept file is ignored at the next start, with a warning; defaults then apply.
    test::WriteText(config->StorePath(), "{ broken");
    Log::ScopedCapture log;
    // The capture above must exist before this call, as the warning is logged while the service is
    // being made. With an empty URL nothing can be fetched, so the result falls to the default 20
    // instead of the earlier 30.
    auto next = Make("");
    EXPECT_TRUE(log.Contains("broken kept values"));
    EXPECT_FALSE(FetchAndActivate(*next));
    EXPECT_EQ(next->GetValue("interstitial_min_interval").StringValue(), "20");
    EXPECT_EQ(next->GetValue("interstitial_min_interval").source, ConfigValueSource::Default);
}

// A FIFO or a symlink planted as the kept values is neither waited on (the game's start blocked in
// open) nor followed: the start goes on with the defaults and a log line, and the next fetch
// keeps its values in a file of its own, leaving what the link pointed to alone.
TEST_F(RemoteConfigDesktop, AFifoOrALinkAsTheKeptValuesIsLoggedAndReplaced) {
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    HttpTestServer server([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{200, R"({"interstitial_min_interval":45})"};
    });
    test::ScratchFolder outside("outside");
    const std::string secret = outside.File("secret");
    // The link's target is laid out as kept values holding 77, so following the link would give a
    // Remote value instead of the Static one checked below.
    test::WriteText(secret, R"({"fetchedAtMs":1,"values":{"interstitial_min_interval":"77"}})");
    const std::string kept = folder.File("remote_config.json");
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(kept.c_str(), 0644), 0); }},
        {"a symbolic link", [&] { fs::create_symlink(secret, kept); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `remove` takes away a link itself, not its target, and does nothing when the name is
        // absent, as on the first pass. On the second pass it clears the file the first fetch
        // stored; creating the link would fail if the name were still taken.
        fs::remove(kept);
        c.plant();
        Log::ScopedCapture log;
        std::unique_ptr<DesktopRemoteConfig> config;
        // Opening a FIFO for reading normally blocks until a writer appears, hence the time limit
        // around the constructor.
        test::ReturnsWithin(5s, "a start on a special kept-values file",
                            [&] { config = Make(server.Url("/remote_config.json")); });
        EXPECT_TRUE(log.Contains("remote_config.json"));
        EXPECT_EQ(config->GetValue("interstitial_min_interval").source, ConfigValueSource::Static);
        ASSERT_TRUE(FetchAndActivate(*config));
        // `symlink_status` looks at the name itself. A plain `is_regular_file(kept)` would follow
        // a surviving link to the regular file outside and pass wrongly.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kept)));
        EXPECT_NE(test::ReadText(kept).find("45"), std::string::npos);
        EXPECT_NE(test::ReadText(secret).find("77"), std::string::npos);
    }
}

TEST_F(RemoteConfigDesktop, SlowServerRunsOffTheCallerAndTimesOut) {
    // The gate is declared before the server because the handler uses it by reference and may
    // still be waiting in it when the test nears its end.
    test::Gate gate;
    HttpTestServer server([&](const HttpTestServer::Request&) {
        gate.Wait();
        return HttpTestServer::Reply{200, R"({"a":"late"})"};
    });
    auto config = Make(server.Url("/c.json"));
    config->SetConfigSettings({0, 200});  // a 200 ms fetch limit against a server that holds its answer
    std::promise<bool> done;
    config->FetchAndActivateAsync([&](bool ok) { done.set_value(ok); });
    // The call returned while the server still holds the request.
    ASSERT_TRUE(test::WaitUntil([&] { return server.Requests().size() == 1; }));
    EXPECT_FALSE(done.get_future().get());
    EXPECT_EQ(config->GetLastFetchStatus(), LastFetchStatus::Failure);
    // This test registers no defaults, so after the failed fetch the source is Static, not
    // Default.
    EXPECT_EQ(config->GetValue("a").source, ConfigValueSource::Static);
    // Opened only after the checks, so the failure must come from the 200 ms limit and not from an
    // answer. It also lets the held handler finish before the server is destroyed.
    gate.Open();
}

// The bundled file has another name than the kept values, `remote_config.json`, so both can lie in
// the same folder.
TEST_F(RemoteConfigDesktop, ReadsAFileUrl) {
    test::WriteText(folder.File("bundled.json"), R"({"sharing_hint":"on"})");
    auto config = Make("file://" + folder.File("bundled.json"));
    ASSERT_TRUE(FetchAndActivate(*config));
    EXPECT_TRUE(config->GetValue("sharing_hint").BooleanValue());
}

// Case and surrounding spaces don't matter, but the whole word must match: "truthy" is not read as
// "true", and of the numbers tried only "1" is true, not "2".
TEST(RemoteConfigValue, BooleanReading) {
    struct Case {
        const char* text;
        bool value;
    };
    for (const Case& c :
         {Case{"true", true}, Case{"TRUE", true}, Case{"1", true}, Case{"Yes", true}, Case{" on ", true},
          Case{"false", false}, Case{"0", false}, Case{"", false}, Case{"truthy", false}, Case{"2", false}}) {
        EXPECT_EQ((ConfigValue{c.text, ConfigValueSource::Remote}.BooleanValue()), c.value)
            << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace hueleaf
