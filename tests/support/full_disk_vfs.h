// A full disk for tests, as an SQLite VFS over the default one whose files cannot grow: every write
// fails with SQLITE_FULL and the WAL index cannot be mapped, the system saying ENOSPC, as SQLite
// reports a disk with no room. Reading what is there works.
//
//     test::RegisterFullDisk();
//     auto store = SqlitePreferenceStore::OpenInFolderOrMemory(folder, test::kFullDisk);
#pragma once

#include <sqlite3.h>

#include <cerrno>

namespace hueleaf::test {

inline constexpr const char* kFullDisk = "hueleaf-full-disk";

// A file of the full disk: the default VFS's file right behind it.
struct FullDiskFile {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FullDiskFile*>(file)->real;
}

inline const sqlite3_io_methods* FullDiskMethods() {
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
inline void RegisterFullDisk() {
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
    sqlite3_vfs_register(&vfs, 0);
}

}  // namespace hueleaf::test
