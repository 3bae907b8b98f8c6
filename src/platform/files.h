// File operations on the data folder: whole-file reads, atomic replace-writes and deletes.
//
// Every write that replaces a file goes through Files::WriteAtomic: the new bytes go to a hidden
// temporary file in the same folder ("." + name + ".tmp"), are flushed, and the temporary file
// is renamed over the target. Until the rename the old file is untouched, so a crash or a full
// disk in the middle leaves either the old content or the new, never a mix or nothing. The
// temporary names start with '.', which no data-folder file name does, so they never collide
// with a stored file; a temporary file left by a crash is overwritten by the next write.
//
// Nothing holds a file open between calls. Failures are logged and reported as false / none.
//
// Unlike the other headers here, this is not an interface with backends behind it: Files is a set
// of plain functions that game code, tools and tests call directly, and files.cpp beside it is
// their one implementation, the desktop one, on POSIX calls (open, read, write, fsync, rename,
// unlink). A target without POSIX files would replace files.cpp, not add a backend.
#pragma once

#include <cstdint>
#include <functional>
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

class Files {
  public:
    // Whether `path` names an existing regular file.
    static bool Exists(const std::string& path);

    // The whole file, or none when it is missing or cannot be read (the latter is logged).
    static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
    static std::optional<std::string> ReadText(const std::string& path);

    // Replaces (or creates) `path` with `data`, atomically as described above.
    // False, with a log line, when the new content could not be written; the old file is intact.
    static bool WriteAtomic(const std::string& path, std::span<const uint8_t> data);
    static bool WriteAtomic(const std::string& path, std::string_view text);

    // Deletes `path` if it exists. True when no file is left there (a missing file is not an error).
    static bool Remove(const std::string& path);

    // Creates the folder and its parents if they are missing. False when it cannot be made.
    static bool MakeFolders(const std::string& folder);

    // The temporary file WriteAtomic uses for `path`.
    static std::string TempPathFor(const std::string& path);

    static void SetWriteSettings(const FileWriteSettings& settings);
    static FileWriteSettings WriteSettings();

    // Test hook, called after the temporary file is written and flushed and before the rename.
    // Returning false stops the write there, as a crash at that moment would: the temporary file
    // stays, the target is not touched, and WriteAtomic returns false. Empty: no hook.
    using BeforeReplaceHook = std::function<bool(const std::string& tempPath, const std::string& path)>;
    static void SetBeforeReplaceHook(BeforeReplaceHook hook);
};

}  // namespace hueleaf
