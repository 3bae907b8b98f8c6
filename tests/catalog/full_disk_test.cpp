// The preference file on a full disk (tests/support/full_disk_vfs.h): the store then runs in memory
// and says so, and the file on disk is never moved aside, rewritten or left half-made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "full_disk_vfs.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

// Opens the preference store through an SQLite file system that acts like a full disk, and checks
// both the store it gets and the folder it leaves behind. The fixture registers that file system
// and gives each test an empty folder of its own. The tests compare the file's bytes and the
// folder's names before and after, and then open the folder normally to see what the next start
// would find. A store has to be closed before the folder is inspected, so that whatever closing
// does is included.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        test::RegisterFullDisk();
        // The process id and the test's name keep runs at the same time apart.
        folder =
            fs::temp_directory_path() / ("hueleaf_full_disk_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run with the same process id may have left after being killed.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(FullDisk, AnExistingFileIsLeftAsItWasAndTheStoreRunsInMemory) {
    {
        // This store lives only in the inner block, so it is closed before the file's bytes are
        // read for comparison.
        auto store = SqlitePreferenceStore::OpenInFolder(folder.string());
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetInt("ppAccepted", 1));
        ASSERT_TRUE(store->SetInt("hintCount", 7));
    }
    const fs::path file = folder / SqlitePreferenceStore::kFileName;
    const std::string before = Bytes(file);
    const std::vector<std::string> namesBefore = Names(folder);
    ASSERT_FALSE(before.empty());

    Log::ScopedCapture log;
    // The second argument names the file system to open through; without it, as further down, the
    // store uses the real disk.
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string(), test::kFullDisk);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Fallback(), PreferenceFallback::DiskFull);
    EXPECT_TRUE(log.Contains("the disk is full")) << "one clear line says why";
    EXPECT_FALSE(log.Contains("moved to"));
    // It works for the run, from nothing.
    EXPECT_EQ(store->GetInt("ppAccepted"), std::nullopt);
    EXPECT_TRUE(store->SetInt("ppAccepted", 1));
    EXPECT_EQ(store->GetInt("ppAccepted"), 1);
    // Closes the in-memory store first, so the value set in it would show below if it reached the
    // file.
    store.reset();

    EXPECT_EQ(Bytes(file), before) << "the file is not rewritten";
    EXPECT_EQ(Names(folder), namesBefore) << "nothing moved aside, nothing left beside it";
    // With room again, the next start has every value back.
    auto again = SqlitePreferenceStore::OpenInFolder(folder.string());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Fallback(), PreferenceFallback::None);
    // The old value comes back because the run on the full disk kept its changes in memory only.
    EXPECT_EQ(again->GetInt("hintCount"), 7);
}

TEST_F(FullDisk, AFirstStartLeavesNoEmptyFileForTheNextStartToMoveAside) {
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string(), test::kFullDisk);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Fallback(), PreferenceFallback::DiskFull);
    store.reset();
    // SQLite can create the database file before the first write fails, so this checks that no
    // such file stays.
    EXPECT_TRUE(Names(folder).empty()) << ::testing::PrintToString(Names(folder));

    Log::ScopedCapture log;
    // Starts in the same folder with room on the disk. A leftover file would show here as a "moved
    // to" line.
    auto next = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string());
    EXPECT_EQ(next->Fallback(), PreferenceFallback::None);
    EXPECT_FALSE(log.Contains("moved to"));
    EXPECT_TRUE(next->SetInt("ppAccepted", 1));
}

TEST_F(FullDisk, AFileThatCannotBeOpenedForAnotherReasonIsToldApart) {
    // The data folder is a plain file: no database can be made in it.
    const fs::path notAFolder = folder / "data";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the store tries the path.
    std::ofstream(notAFolder) << "not a folder";
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(notAFolder.string());
    ASSERT_NE(store, nullptr);
    // Callers can tell this from a full disk by the fallback value, though both give a working
    // store.
    EXPECT_EQ(store->Fallback(), PreferenceFallback::Unusable);
    EXPECT_EQ(Bytes(notAFolder), "not a folder");
}

}  // namespace
}  // namespace hueleaf
