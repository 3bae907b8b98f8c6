// hueleaf-catalog publish against s3rver, an S3-compatible server started here on 127.0.0.1:
// only changed files are sent, the catalog last, with their types and cache lifetimes; the
// secret never shows; and the game plays from what was published, conditionally the next time.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "http_test_server.h"
#include "run_tool.h"
#include "test_support.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;
constexpr const char* kSecret = "S3RVER";  // s3rver's own pair of credentials

// Tells whether something listens on the loopback port by opening a connection and closing it at
// once. A refused connection gives false, so the function can be polled while a server is still
// starting.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port and address both go into the structure in network byte order, hence htons here and
    // htonl above.
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Ties the server process to a scope: the constructor starts it and waits for its port, the
// destructor stops and reaps it. An object has to outlive the requests sent to its Endpoint().
class S3rver {
  public:
    explicit S3rver(const std::string& folder) : port_(test::HttpTestServer::UnusedPort()) {
        // The port is chosen before the fork, so parent and child both know it. In the child,
        // execl returns only when it fails; _exit(127) then ends the child without running the
        // test process's exit handlers or going on with the tests.
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string port = std::to_string(port_);
            ::execl(HUELEAF_NODE, HUELEAF_NODE, HUELEAF_S3RVER, "-d", folder.c_str(), "-a", "127.0.0.1", "-p",
                    port.c_str(), "--configure-bucket", "hueleaf", "-s", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // fork returns long before the server listens, so the first request could be refused
        // without this wait. The test still asserts Up() afterwards.
        test::WaitUntil([&] { return Accepts(port_); });
    }
    // SIGTERM only asks the server to stop; waitpid then blocks until it has ended and collects
    // its status, so no zombie stays behind and nothing is still using the store folder when that
    // is removed.
    ~S3rver() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Up() const { return Accepts(port_); }

  private:
    int port_;
    pid_t pid_ = -1;
};

// libcurl hands over each header line through this callback. Returning any count other than the
// bytes received would make it abort the transfer.
size_t KeepHeader(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The headers of a plain (unsigned) HEAD of `url`.
std::string Head(const std::string& url) {
    // The transfer's result is not returned: when it fails, the string stays empty or partial, and
    // the caller's searches for a header find nothing.
    std::string headers;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // NOBODY turns the request into a HEAD. The options go through a variadic call, so the number
    // has to be a long, as in 1L.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, KeepHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return headers;
}

TEST(CatalogPublish, SendsChangedFilesCatalogLastAndTheGamePlaysFromTheStore) {
    // Without node the test is skipped, but with node present a missing s3rver is a failure.
    if (std::string(HUELEAF_NODE).empty() || !fs::exists(HUELEAF_NODE))
        GTEST_SKIP() << "node is not installed";
    ASSERT_TRUE(fs::exists(HUELEAF_S3RVER)) << "s3rver is missing: run scripts/setup";
    test::ScratchFolder store("s3rver"), bucket("publish"), data("publish-data");
    // Declared after the folders, so it is destroyed before them: the server has stopped by the
    // time its store is deleted.
    S3rver server(store.path());
    ASSERT_TRUE(server.Up());

    // A bucket of one picture, from the bundled one.
    const std::string from = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/";
    fs::create_directories(bucket.File("colorings/svg"));
    fs::create_directories(bucket.File("colorings/png_white"));
    // This catalog, one drawing and one white image make three files, which is where the counts in
    // the publish summaries below come from.
    test::WriteText(bucket.File("colorings/info.json"),
                    R"({"colorings":[{"id":"leaf","category":"Природа"}]})");
    fs::copy_file(from + "svg/leaf.svg", bucket.File("colorings/svg/leaf.svg"));
    fs::copy_file(from + "png_white/leaf.png", bucket.File("colorings/png_white/leaf.png"));

    ::setenv("AWS_ACCESS_KEY_ID", kSecret, 1);
    ::unsetenv("AWS_SECRET_ACCESS_KEY");
    // Every call runs the same command line. What differs between runs is the environment and the
    // files in the bucket folder, so changes to either must come before the call.
    const auto publish = [&] {
        return test::RunTool(HUELEAF_CATALOG_TOOL,
                             {"publish", bucket.path(), "s3://hueleaf/game", "--endpoint", server.Endpoint(),
                              "--region", "eu-west-1"});
    };
    // The secret is unset at this point. Exit code 1 sets this apart from malformed arguments,
    // which exit with 2.
    const test::ToolRun unsigned_ = publish();
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_NE(unsigned_.output.find("AWS_SECRET_ACCESS_KEY must be set"), std::string::npos)
        << unsigned_.output;
    ::setenv("AWS_SECRET_ACCESS_KEY", kSecret, 1);

    const test::ToolRun first = publish();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("3 sent"), std::string::npos) << first.output;
    // Compares positions in the output: a line printed later has the larger index, so the
    // catalog's line must follow the drawing's.
    EXPECT_GT(first.output.find("sent game/colorings/info.json"),
              first.output.find("sent game/colorings/svg/leaf.svg"))
        << "the catalog goes last: " << first.output;
    const test::ToolRun again = publish();
    EXPECT_NE(again.output.find("0 sent (0 bytes), 3 unchanged"), std::string::npos) << again.output;
    // The new text is 17 characters long, which gives the "17 bytes" expected below; the catalog
    // and the drawing are the 2 unchanged files.
    test::WriteText(bucket.File("colorings/png_white/leaf.png"), "a new white image");
    const test::ToolRun changed = publish();
    EXPECT_NE(changed.output.find("1 sent (17 bytes), 2 unchanged"), std::string::npos) << changed.output;
    // Both credential variables hold the same text, so one search covers them both, in the refused
    // run as well as the successful ones.
    for (const test::ToolRun* run : {&unsigned_, &first, &again, &changed})
        EXPECT_EQ(run->output.find(kSecret), std::string::npos)
            << "no credential is printed: " << run->output;
    // The real image has to be back in the store before the game fetches it, as the game's copy is
    // compared with the bundled file. Without overwrite_existing, copy_file reports an error for a
    // target that exists.
    fs::copy_file(from + "png_white/leaf.png", bucket.File("colorings/png_white/leaf.png"),
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(publish().exitCode, 0);

    const std::string url = server.Endpoint() + "/hueleaf/game/colorings/";
    const std::string catalog = Head(url + "info.json");
    // The line ending is part of the search because "max-age=60" is also the beginning of
    // "max-age=604800", the drawing's lifetime of seven days; without it the longer lifetime would
    // pass here too.
    EXPECT_NE(catalog.find("Cache-Control: public, max-age=60\r\n"), std::string::npos) << catalog;
    EXPECT_NE(catalog.find("Content-Type: application/json"), std::string::npos) << catalog;
    const std::string drawing = Head(url + "svg/leaf.svg");
    EXPECT_NE(drawing.find("Cache-Control: public, max-age=604800"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("Content-Type: image/svg+xml"), std::string::npos) << drawing;

    // The game plays from the store: the first start fetches everything, the next asks for the
    // catalog only if it changed.
    // What is checked here is what the game fetched; its leaks are the other app tests' to find
    // (a sanitizer build's game can report the GL driver's one-time allocations at exit).
    const std::string command = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " +
                                test::ShellQuote(HUELEAF_EXECUTABLE) + " --headless --data-dir " +
                                test::ShellQuote(data.path()) + " --bucket " +
                                test::ShellQuote(server.Endpoint() + "/hueleaf/game/") +
                                " --quit-after 1.5 > " + test::ShellQuote(data.File("log.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadText(data.File("log.txt"));
    EXPECT_EQ(test::ReadText(data.File("svg_leaf")), test::ReadText(from + "svg/leaf.svg"));
    EXPECT_EQ(test::ReadText(data.File("png_leaf")), test::ReadText(from + "png_white/leaf.png"));
    // The second start uses the same data folder, so it has the first start's files to ask about.
    // The shell's > empties log.txt before each start, so the 304 found below belongs to this one.
    ASSERT_EQ(std::system(command.c_str()), 0) << test::ReadText(data.File("log.txt"));
    EXPECT_NE(test::ReadText(data.File("log.txt")).find("unchanged on the server (304)"), std::string::npos)
        << test::ReadText(data.File("log.txt"));
}

TEST(CatalogPublish, ArgumentsThatNameNoStoreAreRefused) {
    for (const auto& run :
         {test::RunTool(HUELEAF_CATALOG_TOOL, {"publish"}),
          test::RunTool(HUELEAF_CATALOG_TOOL, {"publish", "dir", "hueleaf/game", "--endpoint", "http://x"}),
          test::RunTool(HUELEAF_CATALOG_TOOL, {"publish", "dir", "s3://hueleaf", "--endpoint", "ftp://x"}),
          test::RunTool(HUELEAF_CATALOG_TOOL, {"publish", "dir", "s3://", "--endpoint", "http://x"}),
          test::RunTool(HUELEAF_CATALOG_TOOL, {"publish", "dir", "s3://b", "--region"})}) {
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage: hueleaf-catalog publish"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace hueleaf
