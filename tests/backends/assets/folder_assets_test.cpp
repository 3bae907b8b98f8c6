// The desktop's assets over a folder: names stay inside it, caps are kept before reading, and
// nothing but a regular file is read; "assets:" URLs are answered from them, others go on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/assets/assets_http_client.h"
#include "backends/assets/folder_assets.h"
#include "test_support.h"

namespace hueleaf {
namespace {

// Dots are judged by path segment, not by character: ".hidden" and "a..b/c" pass because no
// segment of theirs is exactly "." or "..".
TEST(AssetNames, OnlyRelativePathsInsideTheAssets) {
    for (const char* name : {"ui/logo_leaf.svg", "bucket/colorings/info.json", "a", ".hidden", "a..b/c"})
        EXPECT_TRUE(IsAssetName(name)) << name;
    // Refused in turn are the empty name, an absolute path, climbs through "..", a "." segment,
    // the empty segments that a doubled or trailing slash makes, a backslash and a lone dot.
    for (const char* name :
         {"", "/etc/passwd", "../secret", "ui/../../x", "ui/./a", "ui//a", "ui/", "a\\b", "."})
        EXPECT_FALSE(IsAssetName(name)) << name;
    // The length is given because a plain C string would end at the NUL and be judged as "a",
    // which the first list accepts.
    EXPECT_FALSE(IsAssetName(std::string_view("a\0b", 3)));
}

TEST(FolderAssets, ReadsRegularFilesWithinTheirCap) {
    test::ScratchFolder root("assets");
    std::filesystem::create_directories(root.File("ui/sub"));
    test::WriteText(root.File("ui/a.svg"), "<svg/>");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(root.File("ui/pipe").c_str(), 0600), 0);
    test::ScratchFolder outside("assets-outside");
    test::WriteText(outside.File("secret"), "x");

    // The root is given with a trailing slash, and the next two checks expect it gone, so joined
    // paths get just one separator.
    const FolderAssets assets(root.path() + "/");
    EXPECT_EQ(assets.Describe(), root.path());
    EXPECT_EQ(assets.FolderPath("ui"), root.File("ui"));

    const AssetBytes read = assets.Read("ui/a.svg");
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "<svg/>");
    // The cap is inclusive: "<svg/>" is 6 bytes, so 6 passes here, while the 5 in the table below
    // is TooLarge.
    EXPECT_TRUE(assets.Read("ui/a.svg", 6).ok());

    struct Case {
        const char* name;
        uint64_t cap;
        AssetBytes::Status status;
    };
    // Rows with a cap of 0 expect Missing or Failed, so the outcome comes from the name or the
    // kind of file and not from its size.
    const Case cases[] = {
        {"ui/a.svg", 5, AssetBytes::Status::TooLarge},
        {"ui/missing.svg", 0, AssetBytes::Status::Missing},
        {"ui/sub", 0, AssetBytes::Status::Failed},
        {"ui/pipe", 0, AssetBytes::Status::Failed},  // returns at once: a FIFO is never opened to read
        {"../assets-outside/secret", 0, AssetBytes::Status::Missing},
    };
    // Whatever the reason, a failed read carries no bytes and does carry an error text.
    for (const Case& c : cases) {
        const AssetBytes r = assets.Read(c.name, c.cap);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_TRUE(r.bytes.empty()) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

// The network behind: it records what reached it.
class RecordingHttp final : public IHttpClient {
  public:
    // The URL is noted before the canned answer is made, so a request that should have stayed with
    // the assets shows up in the list.
    HttpResponse Perform(const HttpRequest& request) override {
        urls.push_back(request.url);
        return {.ok = true, .status = 200, .body = "network"};
    }
    // Runs the callback before returning and records through Perform, so a request is listed once.
    void PerformAsync(HttpRequest request, ResponseDone done) override { done(Perform(request)); }
    // Writes no file and reports success, so a copy found on disk cannot have come from here.
    void DownloadToFile(const std::string& url, const std::string&, DownloadDone done) override {
        urls.push_back(url);
        done(true);
    }
    std::vector<std::string> urls;
};

TEST(AssetsHttpClient, AnswersAssetUrlsFromTheAssetsAndPassesTheRestOn) {
    test::ScratchFolder root("assets-http");
    std::filesystem::create_directories(root.File("bucket"));
    test::WriteText(root.File("bucket/remote_config.json"), R"({"a": 1})");
    // The test keeps its own reference to read the recorded URLs after the client has used it.
    auto network = std::make_shared<RecordingHttp>();
    test::ManualMainQueue main;
    AssetsHttpClient http(std::make_shared<FolderAssets>(root.path()), network, main.Poster());

    const HttpResponse bundled = http.Perform({.url = "assets:bucket/remote_config.json"});
    EXPECT_TRUE(bundled.ok) << bundled.error;
    EXPECT_EQ(bundled.body, R"({"a": 1})");
    // A missing file, a climb out of the folder and an empty name each fail with an error, and the
    // last check shows that none fell through to the network.
    for (const char* url : {"assets:bucket/none.json", "assets:../outside", "assets:"}) {
        const HttpResponse missing = http.Perform({.url = url});
        EXPECT_FALSE(missing.ok) << url;
        EXPECT_FALSE(missing.error.empty()) << url;
    }
    // The asset exists, so it is the method that makes this fail.
    EXPECT_FALSE(http.Perform({.method = "POST", .url = "assets:bucket/remote_config.json"}).ok);
    EXPECT_EQ(http.Perform({.url = "https://rc.example/c.json"}).body, "network");

    // The asynchronous forms answer on the main thread, once it is drained.
    std::optional<HttpResponse> async;
    http.PerformAsync({.url = "assets:bucket/remote_config.json"}, [&](const HttpResponse& r) { async = r; });
    std::optional<bool> copied;
    http.DownloadToFile("assets:bucket/remote_config.json", root.File("copy.json"),
                        [&](bool ok) { copied = ok; });
    // Neither callback may have run yet, even though an asset needs no network wait.
    EXPECT_FALSE(async || copied);
    main.Drain();
    ASSERT_TRUE(async && copied);
    EXPECT_EQ(async->body, R"({"a": 1})");
    EXPECT_TRUE(*copied);
    EXPECT_EQ(test::ReadText(root.File("copy.json")), R"({"a": 1})");
    // One entry in all: neither the failed asset URLs nor the asynchronous calls were handed on.
    EXPECT_EQ(network->urls, std::vector<std::string>{"https://rc.example/c.json"});
}

}  // namespace
}  // namespace hueleaf
