// The libcurl client against a real server on 127.0.0.1: status handling and all-or-nothing
// downloads delivered on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "backends/curl/atomic_file.h"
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

TEST(AdsAtomicFile, AFailedWriteGivesTheReasonOfTheCallThatFailed) {
    // A folder that cannot be written into: here a file stands where the folder should be (the
    // same path as permissions, which a test run as root cannot take away).
    test::ScratchFolder folder("atomic");
    const std::string blocker = folder.path() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    Log::ScopedCapture log;
    EXPECT_FALSE(WriteFileAtomically(blocker + "/install.json", "{}", "Install tracker"));
    EXPECT_TRUE(
        log.Contains("Install tracker: cannot write " + blocker + "/install.json.tmp: Not a directory"))
        << (log.Lines().empty() ? "" : log.Lines().back().text);
    EXPECT_FALSE(log.Contains("No such file"));
}

TEST(AdsCurlHttp, RedactUrlDropsCredentialsOnly) {
    EXPECT_EQ(RedactUrl("https://user:secret@host.example/path?q=a@b"), "https://host.example/path?q=a@b");
    EXPECT_EQ(RedactUrl("http://127.0.0.1:8080/collect"), "http://127.0.0.1:8080/collect");
    EXPECT_EQ(RedactUrl("file:///tmp/a@b.json"), "file:///tmp/a@b.json");
}

}  // namespace
}  // namespace hueleaf
