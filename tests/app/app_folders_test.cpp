// The executable on a home folder of its own, without --data-dir: each file in its XDG folder,
// a cache that may go, and the folder of an earlier version moved over.
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "folder_test.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

class AppFolders : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        home = dir / "home";
        fs::create_directories(home);
    }

    // Runs hueleaf headless with HOME set to this test's home and `environment` before it; the
    // exit code. The output goes to out.txt.
    int Run(const std::string& environment, const std::string& flags = "") const {
        const std::string command = "cd '" + dir.string() + "' && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME " +
                                    "-u XDG_CACHE_HOME -u XDG_STATE_HOME SDL_VIDEODRIVER=offscreen HOME='" +
                                    home.string() + "' " + environment + " '" + HUELEAF_EXECUTABLE +
                                    "' --headless --fixed-dt 0.05 --quit-after 0.3 " + flags +
                                    " > out.txt 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path home;
};

// Empty and relative variables count as unset: everything lands under the home folder, in the
// folder for its kind, and nothing at the root or in the working folder.
TEST_F(AppFolders, EachFileGoesToItsXdgFolderAndTheCacheMayBeDeleted) {
    const fs::path data = home / ".local/share/hueleaf", config = home / ".config/hueleaf",
                   cache = home / ".cache/hueleaf", state = home / ".local/state/hueleaf";
    fs::create_directories(config);
    std::ofstream(config / "settings.json") << R"({"saveLibraryName": "From the config folder"})";
    ASSERT_EQ(Run("XDG_DATA_HOME= XDG_CONFIG_HOME=relative XDG_CACHE_HOME=./c XDG_STATE_HOME="), 0)
        << Read("out.txt");
    EXPECT_TRUE(fs::is_regular_file(data / "preferences.sqlite"));
    EXPECT_TRUE(fs::is_regular_file(data / ".hueleaf.lock"));
    EXPECT_TRUE(fs::is_regular_file(cache / "info.json"));
    EXPECT_FALSE(fs::exists(data / "info.json"));
    EXPECT_NE(Read("out.txt").find("saveLibraryName = \"From the config folder\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "relative"));
    EXPECT_FALSE(fs::exists(dir / "c" / "hueleaf"));  // (Mesa keeps its shader cache there)
    EXPECT_FALSE(fs::exists(dir / "Hueleaf"));
    std::ifstream log(state / "hueleaf.log");
    std::string first;
    std::getline(log, first);
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[info\] .*)")))
        << first;

    // The cache goes: the next start downloads again; the last run's log is kept beside the new.
    fs::remove_all(home / ".cache");
    ASSERT_EQ(Run(""), 0) << Read("out.txt");
    EXPECT_TRUE(fs::is_regular_file(cache / "info.json"));
    EXPECT_TRUE(fs::is_regular_file(state / "hueleaf.log.1"));

    // Absolute variables are followed.
    ASSERT_EQ(Run("XDG_DATA_HOME='" + (dir / "d").string() + "'"), 0) << Read("out.txt");
    EXPECT_TRUE(fs::is_regular_file(dir / "d" / "hueleaf" / "preferences.sqlite"));
}

// --data-dir keeps every file of the run in its folder: no XDG folder is made, the old folder is
// not touched.
TEST_F(AppFolders, DataDirKeepsEverythingInItsFolder) {
    const fs::path old = home / ".local/share/Hueleaf/Hueleaf";
    fs::create_directories(old);
    std::ofstream(old / "coloringStateDataleaf") << "old progress";
    const fs::path only = dir / "only";
    fs::create_directories(only);
    std::ofstream(only / "settings.json") << R"({"saveLibraryName": "From the data folder"})";
    ASSERT_EQ(
        Run("XDG_CONFIG_HOME='" + (dir / "config").string() + "'", "--data-dir '" + only.string() + "'"), 0)
        << Read("out.txt");
    EXPECT_NE(Read("out.txt").find("saveLibraryName = \"From the data folder\""), std::string::npos);
    for (const char* name : {"preferences.sqlite", "info.json", "hueleaf.log", ".hueleaf.lock"})
        EXPECT_TRUE(fs::is_regular_file(only / name)) << name;
    EXPECT_FALSE(fs::exists(home / ".local/share/hueleaf"));
    EXPECT_FALSE(fs::exists(home / ".cache/hueleaf"));
    EXPECT_FALSE(fs::exists(home / ".local/state"));
    EXPECT_FALSE(fs::exists(dir / "config"));
    EXPECT_TRUE(fs::is_regular_file(old / "coloringStateDataleaf"));
}

// An earlier version's data folder (SDL's, Hueleaf/Hueleaf), made by a real run on it, moves over
// once: the progress and preferences it had are there, its downloads are in the cache.
TEST_F(AppFolders, TheOldFolderIsMovedOnceAndLogged) {
    const fs::path old = home / ".local/share/Hueleaf/Hueleaf";
    ASSERT_EQ(Run("", "--data-dir '" + old.string() + "'"), 0) << Read("out.txt");
    ASSERT_TRUE(fs::is_regular_file(old / "preferences.sqlite"));
    ASSERT_TRUE(fs::is_regular_file(old / "info.json"));
    const std::string preferences = Read("home/.local/share/Hueleaf/Hueleaf/preferences.sqlite");

    ASSERT_EQ(Run(""), 0) << Read("out.txt");
    EXPECT_NE(Read("out.txt").find("Migration: moved"), std::string::npos) << Read("out.txt");
    EXPECT_FALSE(fs::exists(home / ".local/share/Hueleaf"));
    EXPECT_EQ(Read("home/.local/share/hueleaf/preferences.sqlite").substr(0, 16), preferences.substr(0, 16));
    EXPECT_TRUE(fs::is_regular_file(home / ".cache/hueleaf/info.json"));
    EXPECT_EQ(Read("out.txt").find("first launch recorded"), std::string::npos) << "not a first launch again";

    ASSERT_EQ(Run(""), 0);
    EXPECT_EQ(Read("out.txt").find("Migration"), std::string::npos);
}

}  // namespace
}  // namespace hueleaf
