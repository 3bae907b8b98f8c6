// The game's folders after the XDG rules, and the one-time move of an earlier version's folder.
#include "app/user_folders.h"

#include <gtest/gtest.h>

#include <map>

#include "folder_test.h"
#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

EnvironmentReader Environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        const auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

TEST(UserFoldersResolve, XdgVariablesThatAreEmptyOrRelativeCountAsUnset) {
    struct Case {
        std::map<std::string, std::string> env;
        UserFolders expected;
    };
    const UserFolders defaults{"/home/p/.local/share/hueleaf", "/home/p/.config/hueleaf",
                               "/home/p/.cache/hueleaf", "/home/p/.local/state/hueleaf"};
    const Case cases[] = {
        {{{"HOME", "/home/p"}}, defaults},
        {{{"HOME", "/home/p/"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}}, defaults},
        {{{"HOME", "/home/p"},
          {"XDG_DATA_HOME", "data"},
          {"XDG_CACHE_HOME", "./cache"},
          {"XDG_STATE_HOME", "~/s"}},
         defaults},
        {{{"HOME", "/home/p"},
          {"XDG_DATA_HOME", "/d/"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_CACHE_HOME", "/k"},
          {"XDG_STATE_HOME", "/s"}},
         {"/d/hueleaf", "/c/hueleaf", "/k/hueleaf", "/s/hueleaf"}},
    };
    for (const Case& c : cases) {
        const UserFolders got = UserFolders::Resolve("", Environment(c.env));
        EXPECT_EQ(got.data, c.expected.data);
        EXPECT_EQ(got.config, c.expected.config);
        EXPECT_EQ(got.cache, c.expected.cache);
        EXPECT_EQ(got.state, c.expected.state);
    }
    // --data-dir keeps everything in its folder, whatever the variables say.
    const UserFolders one = UserFolders::Resolve("/tmp/x/", Environment({{"XDG_DATA_HOME", "/d"}}));
    EXPECT_EQ(one.data, "/tmp/x");
    EXPECT_EQ(one.config, "/tmp/x");
    EXPECT_EQ(one.cache, "/tmp/x");
    EXPECT_EQ(one.state, "/tmp/x");
    // A relative or empty $HOME is not used either: the account's home is.
    const UserFolders noHome = UserFolders::Resolve("", Environment({{"HOME", ""}}));
    EXPECT_EQ(noHome.data.front(), '/') << noHome.data;

    EXPECT_EQ(UserFolders::OldDataFolder(Environment({{"HOME", "/home/p"}})),
              "/home/p/.local/share/Hueleaf/Hueleaf");
    EXPECT_EQ(UserFolders::OldDataFolder(Environment({{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}})),
              "/d/Hueleaf/Hueleaf");
}

class Migration : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        old = dir / "home" / ".local" / "share" / "Hueleaf" / "Hueleaf";
        fs::create_directories(old);
        folders = {(dir / "data").string(), (dir / "config").string(), (dir / "cache").string(),
                   (dir / "state").string()};
    }
    void Put(const fs::path& path, const std::string& text) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Text(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An earlier version's folder: preferences, progress, a settings file, downloads.
    void PutOldFolder() const {
        Put(old / "preferences.sqlite", "prefs");
        Put(old / "coloringStateDataleaf", "progress");
        Put(old / "currentTexture_leaf", "state image");
        Put(old / "analytics.jsonl", "events");
        Put(old / "settings.json", "{}");
        Put(old / "info.json", "catalog");
        Put(old / "svg_leaf", "<svg/>");
        Put(old / "png_leaf", "png");
        Put(old / FolderLock::kFileName, "");
    }

    // Every entry of PutOldFolder in its new folder, and the old folder gone.
    void ExpectEveryEntryMoved() const {
        EXPECT_EQ(Text(dir / "data" / "preferences.sqlite"), "prefs");
        EXPECT_EQ(Text(dir / "data" / "coloringStateDataleaf"), "progress");
        EXPECT_EQ(Text(dir / "data" / "currentTexture_leaf"), "state image");
        EXPECT_EQ(Text(dir / "data" / "analytics.jsonl"), "events");
        EXPECT_EQ(Text(dir / "config" / "settings.json"), "{}");
        EXPECT_EQ(Text(dir / "cache" / "info.json"), "catalog");
        EXPECT_EQ(Text(dir / "cache" / "svg_leaf"), "<svg/>");
        EXPECT_EQ(Text(dir / "cache" / "png_leaf"), "png");
        EXPECT_FALSE(fs::exists(old));
    }

    fs::path old;
    UserFolders folders;
};

TEST_F(Migration, EveryEntryGoesToItsFolderOnceAndTheOldFolderGoes) {
    PutOldFolder();
    Log::ScopedCapture log;
    EXPECT_EQ(MigrateOldDataFolder(folders, old.string()), 8);
    ExpectEveryEntryMoved();
    EXPECT_FALSE(fs::exists(old.parent_path()));
    EXPECT_TRUE(log.Contains("Migration: moved 8 entries"));
    // Once: a second start finds nothing to move.
    EXPECT_EQ(MigrateOldDataFolder(folders, old.string()), 0);
    EXPECT_EQ(MigrateOldDataFolder(folders, ""), 0);
}

// A migration cut short left some entries moved, one copied but not yet removed, and a copy
// half made; the next start finishes it. An entry whose new name holds something else stays in
// the old folder, which then stays too.
TEST_F(Migration, ACutShortMigrationIsFinishedAndLosesNothing) {
    PutOldFolder();
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "cache");
    fs::rename(old / "preferences.sqlite", dir / "data" / "preferences.sqlite");
    fs::rename(old / "svg_leaf", dir / "cache" / "svg_leaf");
    fs::copy_file(old / "png_leaf", dir / "cache" / "png_leaf");
    Put(dir / "data" / ".migrating-coloringStateDataleaf", "prog");
    Log::ScopedCapture log;
    MigrateOldDataFolder(folders, old.string());
    ExpectEveryEntryMoved();
    EXPECT_FALSE(fs::exists(dir / "data" / ".migrating-coloringStateDataleaf"));

    // Progress under the same name on both sides, different: neither is lost.
    Put(old / "coloringStateDatacat", "old progress");
    Put(dir / "data" / "coloringStateDatacat", "new progress");
    Put(old / "coloringStateDataowl", "owl");
    MigrateOldDataFolder(folders, old.string());
    EXPECT_EQ(Text(old / "coloringStateDatacat"), "old progress");
    EXPECT_EQ(Text(dir / "data" / "coloringStateDatacat"), "new progress");
    EXPECT_EQ(Text(dir / "data" / "coloringStateDataowl"), "owl");
    EXPECT_TRUE(log.Contains("coloringStateDatacat stays in"));
}

TEST_F(Migration, AFolderARunningEarlierGameHoldsIsLeftForLater) {
    PutOldFolder();
    FolderLock::Status status = FolderLock::Status::Failed;
    const std::unique_ptr<FolderLock> held = FolderLock::TryLock(old.string(), status);
    ASSERT_EQ(status, FolderLock::Status::Locked);
    Log::ScopedCapture log;
    EXPECT_EQ(MigrateOldDataFolder(folders, old.string()), 0);
    EXPECT_TRUE(fs::exists(old / "preferences.sqlite"));
    EXPECT_TRUE(log.Contains("in use by a running game"));
}

}  // namespace
}  // namespace hueleaf
