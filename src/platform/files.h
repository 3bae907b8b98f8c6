// File operations on the data folder: whole-file reads, atomic replace-writes, appends, deletes
// and the folder's lock.
//
// Every write that replaces a file goes through Files::WriteAtomic: the new bytes go to a hidden
// temporary file in the same folder, are flushed, and the temporary file is renamed over the
// target. Until the rename the old file is untouched, so a crash or a full disk in the middle
// leaves either the old content or the new, never a mix or nothing. The temporary file is made
// afresh for each write ("." + name + "." + pid + "-" + n + ".tmp", created exclusively and never
// through a symlink), so nothing planted under a temporary name is ever opened or written
// through; the rename replaces a symlink at the target itself, not the file it points to. The
// temporary names start with '.', which no data-folder file name does, so they never collide
// with a stored file; those a crash left are removed by RemoveStaleTemporaries at the next start.
//
// Reads never wait on a FIFO or a device: a file is opened without blocking and read only when it
// is a regular file. Nothing holds a file open between calls (but the folder lock).
// Failures are logged and reported as false / none.
//
// Files is a set of plain functions that game code, tools and tests call directly; their one
// implementation, the desktop one, is backends/posix_files, on POSIX calls (open, read, write,
// fsync, rename, unlink, flock), linked into every target through the platform library. A target
// without POSIX files would replace that library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf {

struct FileWriteSettings {
    // fsync the temporary file before the rename, so that after a power loss (not only an
    // application crash) the file holds either its old or its new content, whole. The folder is
    // not synced: which of the two survives a power loss is left to the file system. Default true.
    bool syncToDisk = true;
};

struct FileReadOptions {
    // Whether a symlink at the path is followed. Files the game names itself in its data folder
    // are read with false: a link there is refused with a log line. Default true (paths the
    // player gives).
    bool followLinks = true;
};

struct FileAppendOptions {
    // When the file does not end with '\n' (a line cut short by a crash), one goes first, so the
    // appended text starts a line of its own. Default false.
    bool mendCutLine = false;
};

// An advisory lock (flock) on a folder, held for as long as the object lives.
class FolderLock {
  public:
    enum class Status {
        Locked,  // this process holds the lock now
        InUse,   // another process holds it
        Failed,  // the lock file cannot be made or locked (logged)
    };
    // The lock file inside the folder; it stays there between runs.
    static constexpr const char* kFileName = ".hueleaf.lock";

    // Takes the lock of `folder` without waiting; `status` says how it went. Null unless Locked.
    static std::unique_ptr<FolderLock> TryLock(const std::string& folder, Status& status);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

class Files {
  public:
    // Whether `path` names an existing regular file.
    static bool Exists(const std::string& path);

    // The whole file, or none when it is missing or cannot be read (the latter is logged, as is
    // a path that is not a regular file: a FIFO, a device or a folder is never read from).
    static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path,
                                                         const FileReadOptions& options = {});
    static std::optional<std::string> ReadText(const std::string& path, const FileReadOptions& options = {});

    // Appends `text` to `path`, creating it if it is missing. A symlink at `path` is never
    // followed: the link itself is removed, with a log line, and a new file started; anything else
    // than a regular file there is refused. False when nothing was appended; the reason goes to
    // `error` when it is given (so a caller can log it once), else to the log.
    static bool AppendText(const std::string& path, std::string_view text,
                           const FileAppendOptions& options = {}, std::string* error = nullptr);

    // Replaces (or creates) `path` with `data`, atomically as described above.
    // False, with a log line, when the new content could not be written; the old file is intact.
    static bool WriteAtomic(const std::string& path, std::span<const uint8_t> data);
    static bool WriteAtomic(const std::string& path, std::string_view text);

    // Deletes `path` if it exists. True when no file is left there (a missing file is not an error).
    static bool Remove(const std::string& path);

    // Creates the folder and its parents if they are missing. False when it cannot be made.
    static bool MakeFolders(const std::string& folder);

    // Creates a fresh hidden temporary file beside `path` for writing, exclusively (O_EXCL, never
    // through a symlink), with a name no other write uses; its descriptor, or -1 with the reason
    // logged. `tempPath` receives its name (it carries this process's id). The caller writes,
    // closes, and renames or removes it.
    static int CreateTemporary(const std::string& path, std::string& tempPath);
    // Whether `name` (a file name, no folder) is one CreateTemporary makes, or the fixed
    // "." + name + ".tmp" of earlier versions.
    static bool IsTemporaryName(std::string_view name);
    // Removes from `folder` the temporary files of writes that can no longer finish: those of
    // processes that are gone (as a crash leaves them) and the fixed names of earlier versions.
    // Symlinks and other entries that are not regular files under such names are removed too (the
    // entry itself, never what a link points to). The number removed.
    static int RemoveStaleTemporaries(const std::string& folder);

    static void SetWriteSettings(const FileWriteSettings& settings);
    static FileWriteSettings WriteSettings();

    // Test hook, called after the temporary file is written and flushed and before the rename.
    // Returning false stops the write there, as a crash at that moment would: the temporary file
    // stays, the target is not touched, and WriteAtomic returns false. Empty: no hook.
    using BeforeReplaceHook = std::function<bool(const std::string& tempPath, const std::string& path)>;
    static void SetBeforeReplaceHook(BeforeReplaceHook hook);
};

}  // namespace hueleaf
