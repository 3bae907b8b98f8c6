/*
 * Implements whole-file reads and replace-by-rename writes on POSIX descriptors. The text variants
 * delegate to the byte versions, so checks and logging sit in one place. A write fills a temporary
 * file, closes it, consults the hook and then renames; a failure before the rename leaves the
 * target as it was. The write settings and the hook are process-wide state behind one mutex, and
 * each write works from its own copy of both.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/log.h"

namespace hueleaf {

namespace {

std::mutex settingsMutex;
FileWriteSettings writeSettings;
Files::BeforeReplaceHook beforeReplace;

std::string ErrnoText() {
    return std::strerror(errno);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; false when close reported an error (a delayed write failure).
    bool Close() {
        // A descriptor that never opened or is already closed counts as success, so the destructor
        // can follow an explicit Close.
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        // Forgotten even when close fails: the number may already belong to a file opened by
        // another thread, and a second close would hit that one.
        fd_ = -1;
        return result == 0;
    }

  private:
    int fd_;
};

// write may accept fewer bytes than asked. If it takes 6 of 10, the pointer moves on 6 and the
// loop sends the other 4. Empty data succeeds without a call.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A signal arrived before any byte was written, so repeating the same call loses and
            // duplicates nothing.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool Files::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<uint8_t>> Files::ReadBytes(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        // A missing file is an ordinary answer and stays silent; other causes, such as denied
        // permission, are logged.
        if (errno != ENOENT && errno != ENOTDIR) Log::Warning("Cannot open " + path + ": " + ErrnoText());
        return std::nullopt;
    }
    struct stat st {};
    // Opening a folder read-only can succeed, so the type is checked here, on the open descriptor
    // rather than on a path that might since name something else.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Log::Warning("Not a readable file: " + path);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // The size is only a reservation. The loop runs until read returns 0, so a file whose length
    // changes meanwhile is read to its actual end.
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Warning("Cannot read " + path + ": " + ErrnoText());
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

std::optional<std::string> Files::ReadText(const std::string& path) {
    auto bytes = ReadBytes(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// "colorings/info.json" gives "colorings/.info.json.tmp", and a bare "info.json" gives
// ".info.json.tmp". Staying in the target's folder matters because rename cannot move a file
// across file systems.
std::string Files::TempPathFor(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".tmp";
}

bool Files::WriteAtomic(const std::string& path, std::span<const uint8_t> data) {
    FileWriteSettings settings;
    BeforeReplaceHook hook;
    {
        // Copied so that the lock is released before the slow file work and the hook call; a hook
        // that changes these settings would otherwise deadlock.
        std::lock_guard lock(settingsMutex);
        settings = writeSettings;
        hook = beforeReplace;
    }
    const std::string temp = TempPathFor(path);
    {
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.Valid()) {
            Log::Error("Cannot write " + path + ": " + ErrnoText());
            return false;
        }
        bool ok = WriteAll(fd.Get(), data.data(), data.size());
        if (ok && settings.syncToDisk) ok = ::fsync(fd.Get()) == 0;
        // Closed explicitly before the rename, because a delayed write error may surface only here
        // and must still stop the replacement.
        if (ok) ok = fd.Close();
        if (!ok) {
            // The message is built before the cleanup calls below, which could overwrite errno.
            Log::Error("Cannot write " + path + ": " + ErrnoText() + "; the old file is kept");
            fd.Close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (hook && !hook(temp, path)) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Log::Error("Cannot replace " + path + ": " + ErrnoText() + "; the old file is kept");
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool Files::WriteAtomic(const std::string& path, std::string_view text) {
    return WriteAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool Files::Remove(const std::string& path) {
    // ENOTDIR means a parent in the path is not a folder, so no file can exist there either.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return true;
    Log::Warning("Cannot delete " + path + ": " + ErrnoText());
    return false;
}

bool Files::MakeFolders(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Judged by the folder being there, since create_directories also returns false when it
    // already existed.
    if (std::filesystem::is_directory(folder, error)) return true;
    Log::Error("Cannot create the folder " + folder + (error ? ": " + error.message() : ""));
    return false;
}

void Files::SetWriteSettings(const FileWriteSettings& settings) {
    std::lock_guard lock(settingsMutex);
    writeSettings = settings;
}

FileWriteSettings Files::WriteSettings() {
    std::lock_guard lock(settingsMutex);
    return writeSettings;
}

void Files::SetBeforeReplaceHook(BeforeReplaceHook hook) {
    std::lock_guard lock(settingsMutex);
    beforeReplace = std::move(hook);
}

}  // namespace hueleaf
