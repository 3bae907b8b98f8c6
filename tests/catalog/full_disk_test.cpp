// The preference file on a full disk, played by an SQLite VFS over the default one whose files
// cannot grow: every write fails with SQLITE_FULL and the WAL index cannot be mapped (the system
// says ENOSPC), as SQLite reports a disk with no room. The store then runs in memory and says so,
// and the file on disk is never moved aside, rewritten or left half-made.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFullDisk = "hueleaf-full-disk";

// A file of the full disk: the default VFS's file right behind it.
struct FullDiskFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FullDiskFile*>(file)->real;
}

const sqlite3_io_methods* FullDiskMethods() {
    static const sqlite3_io_methods methods = {
        3,
        [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
        },
        [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; },
        [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
        [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
        [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
        // The WAL index needs room on the disk too.
        [](sqlite3_file*, int, int, int, void volatile** out) {
            *out = nullptr;
            return SQLITE_IOERR_SHMSIZE;
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
        },
    };
    return &methods;
}

// Registers the full disk's VFS once (it lives as long as the process, like SQLite's own).
void RegisterFullDisk() {
    if (sqlite3_vfs_find(kFullDisk)) return;
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs = *real;
    vfs.pNext = nullptr;
    vfs.zName = kFullDisk;
    vfs.pAppData = real;
    vfs.szOsFile = static_cast<int>(sizeof(FullDiskFile)) + real->szOsFile;
    vfs.xOpen = [](sqlite3_vfs* self, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* under = static_cast<sqlite3_vfs*>(self->pAppData);
        auto* wrapper = reinterpret_cast<FullDiskFile*>(file);
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        wrapper->base.pMethods = nullptr;
        const int rc = under->xOpen(under, name, wrapper->real, flags, outFlags);
        if (rc == SQLITE_OK) wrapper->base.pMethods = FullDiskMethods();
        return rc;
    };
    vfs.xGetLastError = [](sqlite3_vfs*, int, char*) { return ENOSPC; };
    ASSERT_EQ(sqlite3_vfs_register(&vfs, 0), SQLITE_OK);
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterFullDisk();
        folder =
            fs::temp_directory_path() / ("hueleaf_full_disk_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(FullDisk, AnExistingFileIsLeftAsItWasAndTheStoreRunsInMemory) {
    {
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
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string(), kFullDisk);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Fallback(), PreferenceFallback::DiskFull);
    EXPECT_TRUE(log.Contains("the disk is full")) << "one clear line says why";
    EXPECT_FALSE(log.Contains("moved to"));
    // It works for the run, from nothing.
    EXPECT_EQ(store->GetInt("ppAccepted"), std::nullopt);
    EXPECT_TRUE(store->SetInt("ppAccepted", 1));
    EXPECT_EQ(store->GetInt("ppAccepted"), 1);
    store.reset();

    EXPECT_EQ(Bytes(file), before) << "the file is not rewritten";
    EXPECT_EQ(Names(folder), namesBefore) << "nothing moved aside, nothing left beside it";
    // With room again, the next start has every value back.
    auto again = SqlitePreferenceStore::OpenInFolder(folder.string());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Fallback(), PreferenceFallback::None);
    EXPECT_EQ(again->GetInt("hintCount"), 7);
}

TEST_F(FullDisk, AFirstStartLeavesNoEmptyFileForTheNextStartToMoveAside) {
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string(), kFullDisk);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Fallback(), PreferenceFallback::DiskFull);
    store.reset();
    EXPECT_TRUE(Names(folder).empty()) << ::testing::PrintToString(Names(folder));

    Log::ScopedCapture log;
    auto next = SqlitePreferenceStore::OpenInFolderOrMemory(folder.string());
    EXPECT_EQ(next->Fallback(), PreferenceFallback::None);
    EXPECT_FALSE(log.Contains("moved to"));
    EXPECT_TRUE(next->SetInt("ppAccepted", 1));
}

TEST_F(FullDisk, AFileThatCannotBeOpenedForAnotherReasonIsToldApart) {
    // The data folder is a plain file: no database can be made in it.
    const fs::path notAFolder = folder / "data";
    std::ofstream(notAFolder) << "not a folder";
    auto store = SqlitePreferenceStore::OpenInFolderOrMemory(notAFolder.string());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Fallback(), PreferenceFallback::Unusable);
    EXPECT_EQ(Bytes(notAFolder), "not a folder");
}

}  // namespace
}  // namespace hueleaf
