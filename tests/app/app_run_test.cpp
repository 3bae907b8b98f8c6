// Runs the real executable headless and looks where its settings end up.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "folder_test.h"
#include "platform/files.h"

namespace hueleaf {
namespace {

class AppRun : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        std::filesystem::create_directories(dir / "data");
    }

    // Runs hueleaf headless on this test's data folder with `flags`; the exit code.
    int Run(const std::string& flags) const {
        const std::string command = "SDL_VIDEODRIVER=offscreen '" + std::string(HUELEAF_EXECUTABLE) +
                                    "' --headless --fixed-dt 0.05 --data-dir '" + (dir / "data").string() +
                                    "' " + flags + " > '" + (dir / "log.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The data folder's settings.json names the progress files' library; a colouring tap and the
// quit that saves show it in the progress file. In the menu (also behind a picture opened at
// start), the tracker key from --set reaches the install tracker of the analytics logger, which
// records only its last digits, and the ad flags reach the ad network: an instant load that never
// fills fails the banner at once.
TEST_F(AppRun, SettingsFromFileAndFlagsReachTheirComponents) {
    const std::string library = "LeafLib, Version=2.5.0.0, Culture=neutral, PublicKeyToken=null";
    Write("data/settings.json", R"({"saveLibraryName": ")" + library + R"("})");
    // The sample leaf at 720 x 1280: drawing point (300, 300), in its sky, is at pixel (167, 446)
    // from the top; the tap comes after the set-up, which ignores taps for its first second.
    Write("tap.txt", "1.5 press 167 834\n1.55 release 167 834\n");
    const std::string picture = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/svg/leaf.svg";
    ASSERT_EQ(
        Run("--picture '" + picture + "' --replay '" + (dir / "tap.txt").string() + "' --quit-after 2.5"), 0)
        << Read("log.txt");
    const std::string progress = Read("data/coloringStateDatalocal_leaf");
    ASSERT_FALSE(progress.empty()) << Read("log.txt");
    EXPECT_NE(progress.find(library), std::string::npos);
    EXPECT_EQ(progress.find("Hueleaf, Version=1.0.0.0"), std::string::npos);
    // A picture opened from the command line runs with the menu's services: the analytics
    // logger started the install tracker, which recorded this first launch (with the default key).
    EXPECT_NE(Read("data/install.json").find("\"****************0000\""), std::string::npos)
        << Read("log.txt");
    std::filesystem::remove(dir / "data/install.json");  // the next run is a first launch again

    const std::string key = "12345678901234567890";
    ASSERT_EQ(Run("--set trackerSdkKey=" + key + " --ad-fill-rate 0 --ad-load-delay 0 --quit-after 0.2"), 0)
        << Read("log.txt");
    const std::string install = Read("data/install.json");
    EXPECT_NE(install.find("\"****************7890\""), std::string::npos) << install;
    EXPECT_EQ(Read("log.txt").find(key), std::string::npos);
    EXPECT_NE(Read("log.txt").find("BANNER LOAD FAILED"), std::string::npos) << Read("log.txt");
}

// One game at a time on a data folder: while another process holds it, a start says so and exits
// with code 3 before it touches anything there. Once free, the start clears the temporary files
// an interrupted write left (a planted link under such a name as a link only) and runs.
TEST_F(AppRun, AHeldDataFolderRefusesASecondGameAndAFreeOneLosesItsLeftovers) {
    Write("secret", "keep me");
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string leftover = ".coloringStateData5." + std::to_string(gone) + "-0.tmp";
    Write("data/" + leftover, "half a record");
    std::filesystem::create_symlink(dir / "secret", dir / "data/.coloringStateData5.tmp");
    {
        FolderLock::Status status = FolderLock::Status::Failed;
        const auto held = FolderLock::TryLock((dir / "data").string(), status);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(Run("--quit-after 0.2"), 3);
        EXPECT_NE(Read("log.txt").find("is in use by another running game"), std::string::npos)
            << Read("log.txt");
        EXPECT_TRUE(std::filesystem::exists(dir / "data" / leftover));
        EXPECT_FALSE(std::filesystem::exists(dir / "data/preferences.sqlite"));
    }
    ASSERT_EQ(Run("--quit-after 0.2"), 0) << Read("log.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / leftover));
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(dir / "data/.coloringStateData5.tmp")));
    EXPECT_EQ(Read("secret"), "keep me");
}

// Bad settings never stop the game: a broken settings file is logged and the run goes on; a bad
// setting on the command line is a bad flag.
TEST_F(AppRun, BrokenSettingsFileIsLoggedAndTheRunGoesOn) {
    Write("data/settings.json", "{\"bannerPlacement\": ");
    EXPECT_EQ(Run("--quit-after 0.2 --stats-every 0.1"), 0);
    EXPECT_NE(Read("log.txt").find(", meshes "), std::string::npos) << "the soak run's figures";
    EXPECT_NE(Read("log.txt").find("is not valid JSON"), std::string::npos) << Read("log.txt");
    EXPECT_EQ(Run("--ad-fill-rate 2"), 2);
    EXPECT_NE(Read("log.txt").find("adFillRate wants"), std::string::npos) << Read("log.txt");
}

// A remote configuration with bad values among good ones, read by the real service from a file:
// each bad one is logged by name and keeps its value, the ones after it still arrive, and a
// starting balance far over the cap grants the cap.
TEST_F(AppRun, BadRemoteValuesAreSkippedOneByOne) {
    Write("remote.json", R"({"interstitial_min_interval": "NaN", "bonus_level_offer": -4,
                            "hint_start_balance": "2147483647", "hint_icon_option": 1.5,
                            "sharing_hint": "true"})");
    ASSERT_EQ(Run("--remote-config 'file://" + (dir / "remote.json").string() + "' --quit-after 0.5"), 0)
        << Read("log.txt");
    const std::string log = Read("log.txt");
    for (const char* line : {"interstitial_min_interval \"NaN\" is not a whole number",
                             "bonus_level_offer \"-4\" is not a whole number",
                             "hint_start_balance 2147483647 is over 1000; 1000 is used",
                             "hint_icon_option \"1.5\" is not a whole number"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const auto store = SqlitePreferenceStore::OpenInFolder((dir / "data").string());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("hintCount"), 1000);
    EXPECT_EQ(store->GetInt("firstHintsAdded"), 1);
}

// The soak's figures come every period of game time on its multiples, a frame late at most, so a
// long run's lines keep their place in a replayed cycle instead of slipping a frame each time.
TEST_F(AppRun, StatsLinesKeepToTheMultiplesOfTheirPeriod) {
    ASSERT_EQ(Run("--quit-after 6.2 --stats-every 1"), 0) << Read("log.txt");
    std::istringstream log(Read("log.txt"));
    std::vector<double> times;
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("Stats: time ");
        if (at != std::string::npos) times.push_back(std::stod(line.substr(at + 12)));
    }
    ASSERT_EQ(times.size(), 7u) << Read("log.txt");
    for (size_t k = 1; k < times.size(); ++k) {
        EXPECT_GE(times[k], k - 0.001) << "line " << k;
        EXPECT_LT(times[k], k + 0.075) << "line " << k << ": a frame late at most";
    }
}

// A launcher times the start from the printed steps: each on the shared steady clock, in the order
// they happen, the last once the first frame (the menu's, as the screenshot at 0 s shows) is out;
// the game then quits on its own, its quit as a closed window's.
TEST_F(AppRun, QuitAfterFirstFramePrintsTheStartsStepsInOrder) {
    const auto before = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(Run("--quit-after-first-frame --screenshot '0:" + (dir / "first.png").string() + "'"), 0)
        << Read("log.txt");
    const auto after = std::chrono::steady_clock::now().time_since_epoch();
    const std::string log = Read("log.txt");
    const size_t at = log.find("start-times: ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream fields(log.substr(at + 13, log.find('\n', at) - at - 13));
    const std::vector<std::string> steps = {"main", "setup", "window", "renderer", "loop", "frame"};
    long long last = std::chrono::duration_cast<std::chrono::nanoseconds>(before).count();
    for (const std::string& step : steps) {
        std::string field;
        ASSERT_TRUE(fields >> field) << log;
        ASSERT_EQ(field.substr(0, step.size() + 1), step + "=") << log;
        const long long t = std::stoll(field.substr(step.size() + 1));
        EXPECT_GE(t, last) << step;
        last = t;
    }
    EXPECT_LE(last, std::chrono::duration_cast<std::chrono::nanoseconds>(after).count());
    EXPECT_TRUE(std::filesystem::exists(dir / "first.png")) << log;
}

}  // namespace
}  // namespace hueleaf
