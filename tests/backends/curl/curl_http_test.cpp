// The libcurl client against a real server on 127.0.0.1: status handling and all-or-nothing
// downloads delivered on the main thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "backends/curl/curl_http.h"
#include "http_test_server.h"
#include "platform/log.h"
#include "test_support.h"

namespace hueleaf {
namespace {

using test::HttpTestServer;

HttpTestServer::Reply ByPath(const HttpTestServer::Request& request) {
    if (request.path == "/ok") return {200, "hello"};
    if (request.path == "/missing") return {404, "no such file"};
    if (request.path == "/broken") return {500, "oops"};
    if (request.path == "/echo") return {200, request.method + ":" + request.body};
    return {404, ""};
}

HttpRequest Request(std::string url, std::string method = "GET", std::string body = "") {
    HttpRequest request;
    request.url = std::move(url);
    request.method = std::move(method);
    request.body = std::move(body);
    return request;
}

TEST(AdsCurlHttp, ErrorStatusesAndRefusedConnectionsAreFailures) {
    HttpTestServer server(ByPath);
    test::ManualMainQueue main;
    CurlHttpClient http({}, main.Poster());

    HttpResponse ok = http.Perform(Request(server.Url("/ok")));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "hello");

    struct Case {
        std::string url;
        long status;
    };
    for (const Case& c : {Case{server.Url("/missing"), 404}, Case{server.Url("/broken"), 500},
                          Case{HttpTestServer::UnusedUrl("/ok"), 0}}) {
        HttpResponse r = http.Perform(Request(c.url));
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_TRUE(r.body.empty()) << "an error page is not a body: " << c.url;
        EXPECT_FALSE(r.error.empty()) << c.url;
    }

    HttpResponse posted = http.Perform(Request(server.Url("/echo"), "POST", "{\"a\":1}"));
    EXPECT_EQ(posted.body, "POST:{\"a\":1}");

    // An answer is held in memory: past its cap it fails rather than grow.
    CurlHttpSettings capped;
    capped.maxResponseBytes = 4;
    CurlHttpClient small(capped, main.Poster());
    HttpResponse tooLarge = small.Perform(Request(server.Url("/ok")));
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_EQ(tooLarge.error, "the answer is larger than 4 bytes");
    EXPECT_TRUE(tooLarge.body.empty());
}

TEST(AdsCurlHttp, DownloadReplacesTheFileWholeOrLeavesItAlone) {
    HttpTestServer server(ByPath);
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl");
    CurlHttpClient http({}, main.Poster());
    const std::string target = folder.File("sub/info.json");
    Log::ScopedCapture log;

    std::optional<bool> first;
    http.DownloadToFile(server.Url("/ok"), target, [&](bool ok) { first = ok; });
    ASSERT_TRUE(test::WaitUntil([&] { return main.Drain() > 0; }));
    ASSERT_EQ(first, true);
    EXPECT_EQ(test::ReadText(target), "hello");

    // A failed download keeps the earlier file and leaves no partial file beside it.
    for (const std::string& url : {server.Url("/broken"), HttpTestServer::UnusedUrl("/ok")}) {
        std::optional<bool> result;
        http.DownloadToFile(url, target, [&](bool ok) { result = ok; });
        ASSERT_TRUE(test::WaitUntil([&] { return main.Drain() > 0; }));
        EXPECT_EQ(result, false) << url;
        EXPECT_EQ(test::ReadText(target), "hello") << url;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("sub")), {}), 1);
    EXPECT_TRUE(log.Contains("Download failed"));

    // file:// URLs serve as a bucket too.
    test::WriteText(folder.File("source.txt"), "from a file");
    std::optional<bool> local;
    http.DownloadToFile("file://" + folder.File("source.txt"), target, [&](bool ok) { local = ok; });
    ASSERT_TRUE(test::WaitUntil([&] { return main.Drain() > 0; }));
    EXPECT_EQ(local, true);
    EXPECT_EQ(test::ReadText(target), "from a file");
}

// Every name in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AdsCurlHttp, AFileOverItsCapIsRefusedAsAnnouncedOrAsItStreams) {
    using Reply = HttpTestServer::Reply;
    constexpr uint64_t kCap = 64 * 1024;
    const std::string big(200 * 1024, 'x');
    struct Case {
        const char* name;
        Reply reply;
        const char* error;
    };
    const std::vector<Case> cases = {
        // A 3 GB drawing announced honestly: refused before a byte of its body is written. The
        // connection then stays silent, so only the announced length can end it quickly.
        {"announced",
         {.body = "x", .contentLength = 3'000'000'000ull, .ending = HttpTestServer::Ending::Hold},
         "the announced length is more than the cap of 65536 bytes"},
        {"streamed", {.body = big, .announceLength = false}, "more than the cap of 65536 bytes arrived"},
        {"streamed-in-pieces",
         {.body = big, .pieceBytes = 16 * 1024, .announceLength = false},
         "more than the cap of 65536 bytes arrived"},
    };
    HttpTestServer server(
        [&](const HttpTestServer::Request& request) {
            for (const Case& c : cases)
                if (request.path == std::string("/") + c.name) return c.reply;
            return Reply{200, "small enough"};
        },
        /*concurrent=*/true);
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl-cap");
    CurlHttpSettings settings;
    settings.stallTimeoutSeconds = 20;
    CurlHttpClient http(settings, main.Poster());
    const std::string target = folder.File("svg_a");
    test::WriteText(target, "the good one");

    for (const Case& c : cases) {
        Log::ScopedCapture log;
        const auto started = std::chrono::steady_clock::now();
        const FileDownloadResult result =
            http.DownloadFile(server.Url(std::string("/") + c.name), target, {kCap});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.refused) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_TRUE(log.Contains("Download refused")) << c.name;
        EXPECT_EQ(test::ReadText(target), "the good one") << c.name;
        EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"svg_a"}) << "nothing kept: " << c.name;
    }
    // At the cap exactly, a file passes.
    const FileDownloadResult fits = http.DownloadFile(server.Url("/fits"), target, {12});
    EXPECT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(test::ReadText(target), "small enough");
}

TEST(AdsCurlHttp, ATricklingServerFailsWithinTheSpeedFloorsWindow) {
    // One byte every 100 ms: it never stalls, and would take 60 s to end.
    HttpTestServer server([](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{.body = std::string(600, 's'), .pieceBytes = 1, .pauseMs = 100};
    });
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl-slow");
    CurlHttpSettings settings;
    settings.stallTimeoutSeconds = 30;
    settings.minBytesPerSecond = 1024;
    settings.slowWindowSeconds = 1;
    CurlHttpClient http(settings, main.Poster());
    const std::string target = folder.File("svg_slow");
    Log::ScopedCapture log;

    const auto started = std::chrono::steady_clock::now();
    const FileDownloadResult result = http.DownloadFile(server.Url("/slow"), target);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.error, "less than 1024 bytes a second received over 1 s");
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_TRUE(log.Contains("Download failed"));
    EXPECT_TRUE(NamesIn(folder.path()).empty());
}

TEST(AdsCurlHttp, AFileThatFailsItsCheckIsRemovedAndTheCheckSeesOnlyTheWholeFile) {
    HttpTestServer server([](const HttpTestServer::Request& request) {
        return HttpTestServer::Reply{200, request.path == "/good" ? "good" : "<html>portal</html>"};
    });
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl-check");
    CurlHttpClient http({}, main.Poster());
    const std::string target = folder.File("info.json");
    test::WriteText(target, "kept");
    std::vector<std::string> checked;
    const FileDownloadRules rules{0, [&](const std::string& path) {
                                      checked.push_back(test::ReadText(path));
                                      EXPECT_NE(path, target) << "checked before it replaces anything";
                                      return checked.back() == "good" ? "" : "not the file we want";
                                  }};

    const FileDownloadResult refused = http.DownloadFile(server.Url("/portal"), target, rules);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.error, "not the file we want");
    EXPECT_EQ(test::ReadText(target), "kept");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"info.json"});

    EXPECT_TRUE(http.DownloadFile(server.Url("/good"), target, rules).ok);
    EXPECT_EQ(test::ReadText(target), "good");
    EXPECT_EQ(checked, (std::vector<std::string>{"<html>portal</html>", "good"}));

    // A check that throws refuses the file; the worker lives on.
    const FileDownloadRules throwing{
        0, [](const std::string&) -> std::string { throw std::runtime_error("boom"); }};
    const FileDownloadResult thrown = http.DownloadFile(server.Url("/good"), target, throwing);
    EXPECT_TRUE(thrown.refused);
    EXPECT_EQ(thrown.error, "the check of the file failed: boom");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"info.json"});
}

TEST(AdsCurlHttp, PlantedLinksAreNeverWrittenThrough) {
    HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, "fresh"}; });
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl-links");
    std::filesystem::create_directories(folder.File("data"));
    std::filesystem::create_directories(folder.File("outside"));
    const std::string victim = folder.File("outside/victim");
    test::WriteText(victim, "not yours");
    const std::string target = folder.File("data/svg_a");
    // Links where the partial files' names will be (this process, the first numbers) and at the
    // target's own name.
    for (int n = 0; n < 16; ++n) {
        std::filesystem::create_symlink(
            victim, target + ".part" + std::to_string(getpid()) + "-" + std::to_string(n));
    }
    std::filesystem::create_symlink(victim, target);
    CurlHttpClient http({}, main.Poster());

    const FileDownloadResult result = http.DownloadFile(server.Url("/a"), target);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(test::ReadText(victim), "not yours");
    EXPECT_FALSE(std::filesystem::is_symlink(target)) << "the link itself is replaced";
    EXPECT_EQ(test::ReadText(target), "fresh");
}

TEST(AdsCurlHttp, StalePartFilesOfEndedProcessesGoAtStartAndLiveOnesStay) {
    test::ScratchFolder folder("curl-stale");
    // A pid whose process has ended (and been reaped).
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(getpid());
    for (const std::string& name : std::vector<std::string>{
             "svg_a.part" + dead + "-0", "info.json.part" + dead + "-12", "png_b.part" + live + "-3",
             "png_c.part1-0", "geometry_a.part" + dead + "-0", "svg_d.part" + dead + "-x",
             "svg_e.part" + dead, std::string("svg_f")}) {
        test::WriteText(folder.File(name), "bytes");
    }
    std::filesystem::create_symlink(folder.File("svg_f"), folder.File("svg_g.part" + dead + "-1"));
    ASSERT_EQ(mkfifo(folder.File("svg_h.part" + dead + "-2").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("svg_i.part" + dead + "-3"));
    Log::ScopedCapture log;

    EXPECT_EQ(CurlHttpClient::RemoveStalePartFiles(folder.path(), {"info.json", "svg_", "png_"}), 2);
    EXPECT_EQ(NamesIn(folder.path()),
              (std::vector<std::string>{"geometry_a.part" + dead + "-0", "png_b.part" + live + "-3",
                                        "png_c.part1-0", "svg_d.part" + dead + "-x", "svg_e.part" + dead,
                                        "svg_f", "svg_g.part" + dead + "-1", "svg_h.part" + dead + "-2",
                                        "svg_i.part" + dead + "-3"}));
    EXPECT_TRUE(log.Contains("svg_a.part" + dead + "-0, left by a download of process " + dead));
    EXPECT_EQ(CurlHttpClient::RemoveStalePartFiles(folder.File("missing"), {"svg_"}), 0);
}

// `text` as a gzip stream.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(AdsCurlHttp, ConditionalDownloadsKeepTheFileOnA304AndReportTheValidators) {
    std::string etag = "\"v1\"";
    const std::string modified = "Tue, 05 Jan 2027 00:00:00 GMT";
    HttpTestServer server([&](const HttpTestServer::Request& r) {
        if (r.path == "/no-validators") return HttpTestServer::Reply{304, ""};
        if (r.Header("If-None-Match") == etag) return HttpTestServer::Reply{304, ""};
        HttpTestServer::Reply reply{200, "body of " + etag};
        reply.extraHeaders = "ETag: " + etag + "\r\nLast-Modified: " + modified + "\r\n";
        return reply;
    });
    test::ScratchFolder folder("curl");
    CurlHttpClient http({}, [](std::function<void()>) {});
    const std::string target = folder.File("info.json");

    FileDownloadResult first = http.DownloadFile(server.Url("/c"), target);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.notModified);
    EXPECT_EQ(first.etag, etag);
    EXPECT_EQ(first.lastModified, modified);

    FileDownloadRules rules;
    rules.ifNoneMatch = first.etag;
    rules.ifModifiedSince = first.lastModified;
    FileDownloadResult again = http.DownloadFile(server.Url("/c"), target, rules);
    EXPECT_TRUE(again.ok && again.notModified) << again.error;
    EXPECT_EQ(test::ReadText(target), "body of \"v1\"");
    EXPECT_EQ(server.Requests().back().Header("If-Modified-Since"), modified);

    etag = "\"v2\"";
    FileDownloadResult changed = http.DownloadFile(server.Url("/c"), target, rules);
    EXPECT_TRUE(changed.ok && !changed.notModified);
    EXPECT_EQ(changed.etag, "\"v2\"");
    EXPECT_EQ(test::ReadText(target), "body of \"v2\"");

    // A 304 to a request that sent no validator is no file at all; the kept one stays.
    FileDownloadResult unasked = http.DownloadFile(server.Url("/no-validators"), target);
    EXPECT_FALSE(unasked.ok);
    EXPECT_EQ(unasked.status, 304);
    EXPECT_EQ(test::ReadText(target), "body of \"v2\"");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"info.json"});
}

TEST(AdsCurlHttp, CompressedAnswersAreUnpackedAndConnectionsServeManyTransfers) {
    const std::string text(20000, 'x');
    HttpTestServer server(
        [&](const HttpTestServer::Request& r) {
            HttpTestServer::Reply reply{200, text};
            if (r.Header("Accept-Encoding").find("gzip") != std::string::npos) {
                reply.body = Gzip(text);
                reply.extraHeaders = "Content-Encoding: gzip\r\n";
            }
            return reply;
        },
        true);
    server.SetKeepAlive(true);
    test::ManualMainQueue main;
    test::ScratchFolder folder("curl");
    CurlHttpClient http({}, main.Poster());

    // One after another: one connection serves them all, downloads and plain requests alike.
    for (int i = 0; i < 5; ++i) {
        FileDownloadRules rules;
        rules.maxBytes = text.size();  // the cap counts unpacked bytes, which fit
        const FileDownloadResult result = http.DownloadFile(server.Url("/f"), folder.File("f"), rules);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(test::ReadText(folder.File("f")), text);
        EXPECT_EQ(http.Perform(Request(server.Url("/p"))).body, text);
    }
    EXPECT_EQ(server.AcceptedConnections(), 1);
    for (const HttpTestServer::Request& request : server.Requests()) {
        EXPECT_EQ(request.Header("User-Agent"), CurlHttpSettings::DefaultUserAgent());
    }
    EXPECT_TRUE(CurlHttpSettings::DefaultUserAgent().starts_with("Hueleaf/0.1.0 ("));

    // Forty at once through the per-host cap: no more connections than the cap.
    int ended = 0;
    for (int i = 0; i < 40; ++i) {
        http.DownloadFileAsync(server.Url("/many"), folder.File("m" + std::to_string(i)),
                               [&](const FileDownloadResult& result) { ended += result.ok ? 1 : 0; });
    }
    ASSERT_TRUE(test::WaitUntil([&] {
        main.Drain();
        return ended == 40;
    }));
    EXPECT_LE(server.AcceptedConnections(), 1 + CurlHttpSettings{}.maxConnectionsPerHost);
}

TEST(AdsCurlHttp, RedactUrlDropsCredentialsOnly) {
    EXPECT_EQ(RedactUrl("https://user:secret@host.example/path?q=a@b"), "https://host.example/path?q=a@b");
    EXPECT_EQ(RedactUrl("http://127.0.0.1:8080/collect"), "http://127.0.0.1:8080/collect");
    EXPECT_EQ(RedactUrl("file:///tmp/a@b.json"), "file:///tmp/a@b.json");
}

}  // namespace
}  // namespace hueleaf
