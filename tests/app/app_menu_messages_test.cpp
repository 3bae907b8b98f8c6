// The menu's message when the catalog cannot be shown, on the real executable, headless, from a
// first start with the terms accepted: no connection, a server that answers with an error, an
// empty catalog and one that cannot be read, each on a phone's screen and a wide desktop window.
// The log names the one message shown; the frame shows that panel's icon and not the other's.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "backends/sqlite/sqlite_preference_store.h"
#include "bucket_server.h"
#include "folder_test.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// The grey of the no-connection icon (assets/ui/icon_no_connection.svg), which no other part of
// the menu's screen has above the advert banner (whose light label over dark blends through it).
bool HasNoConnectionGrey(const Texture& frame) {
    for (int y = 0; y < frame.height * 85 / 100; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.Pixel(x, y);
            if (std::abs(p[0] - 0xb7) + std::abs(p[1] - 0xbc) + std::abs(p[2] - 0xc4) <= 6) return true;
        }
    return false;
}

class AppMenuMessages : public FolderTest {
  protected:
    // Runs the game on a fresh data folder whose terms are accepted, with `flags`, for `seconds`
    // and a tenth of fixed frames, with a screenshot at `seconds`; the exit code.
    int Run(const std::string& flags, const std::string& shot, int seconds = 2) const {
        std::filesystem::remove_all(dir / "data");
        std::filesystem::create_directories(dir / "data");
        SqlitePreferenceStore::OpenInFolder((dir / "data").string())->SetInt("ppAccepted", 1);
        const std::string command =
            "SDL_VIDEODRIVER=offscreen '" + std::string(HUELEAF_EXECUTABLE) +
            "' --headless --fixed-dt 0.05 --seed 7 --data-dir '" + (dir / "data").string() + "' " + flags +
            " --screenshot " + std::to_string(seconds) + ":'" + (dir / shot).string() + "' --quit-after " +
            std::to_string(seconds) + ".1 > '" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A bucket folder whose catalog file holds `catalog`, as a file:// URL.
    std::string FolderBucket(const std::string& name, const std::string& catalog) const {
        std::filesystem::create_directories(dir / name / "colorings");
        Write(name + "/colorings/info.json", catalog);
        return "file://" + (dir / name).string() + "/";
    }
    Texture Shot(const std::string& name) const {
        const std::string bytes = Read(name);
        return DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
};

TEST_F(AppMenuMessages, EachFailureShowsItsOneMessageOnEveryScreen) {
    test::HttpTestServer broken([](const test::HttpTestServer::Request&) {
        return test::HttpTestServer::Reply{500, "<h1>Broken</h1>", "text/html"};
    });
    struct Case {
        const char* name;
        std::string bucket;
        bool connection;  // the no-connection message (else the catalog's)
    };
    const Case cases[] = {
        {"no_connection", test::HttpTestServer::UnusedUrl("/bucket/"), true},
        {"server_error", broken.Url("/bucket/"), false},
        {"empty_catalog", FolderBucket("empty", R"({"colorings":[]})"), false},
        {"unreadable_catalog", FolderBucket("unreadable", "{colorings"), false},
    };
    for (const Case& c : cases) {
        for (const auto& [width, height] : {std::pair{360, 640}, std::pair{1920, 1080}}) {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            SCOPED_TRACE(std::string(c.name) + " " + size);
            const std::string shot = std::string(c.name) + "_" + size + ".png";
            ASSERT_EQ(Run("--window " + size + " --bucket '" + c.bucket + "'", shot), 0) << Read("log.txt");
            const std::string log = Read("log.txt");
            const bool connection = log.find("Menu: no connection message shown") != std::string::npos;
            const bool catalog = log.find("Menu: catalog error message shown") != std::string::npos;
            EXPECT_EQ(connection, c.connection) << log;
            EXPECT_EQ(catalog, !c.connection) << log;
            const Texture frame = Shot(shot);
            ASSERT_EQ(frame.width, width);
            ASSERT_EQ(frame.height, height);
            EXPECT_EQ(HasNoConnectionGrey(frame), c.connection)
                << "only the panel of the message shown is drawn";
        }
    }
}

// A picture opened first, with no catalog to be had: the menu it goes back to says why too.
TEST_F(AppMenuMessages, TheMenuAfterAPictureOpenedFirstSaysWhyItIsEmpty) {
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    const std::string replay = Write("back.txt", "1.5 key Escape\n");
    ASSERT_EQ(Run("--ad-fill-rate 0 --bucket '" + test::HttpTestServer::UnusedUrl("/bucket/") +
                      "' --picture '" + picture + "' --replay '" + replay + "'",
                  "back.png", 3),
              0)
        << Read("log.txt");
    EXPECT_NE(Read("log.txt").find("Menu: no connection message shown"), std::string::npos)
        << Read("log.txt");
    EXPECT_TRUE(HasNoConnectionGrey(Shot("back.png")));
}

}  // namespace
}  // namespace hueleaf
