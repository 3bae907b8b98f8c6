/*
 * Reads, atomically replaces, appends to and deletes files through POSIX calls, and holds a lock
 * file for a folder. A replacing write goes to a temporary file in the target's own folder, then
 * is renamed over the target, so a failed write leaves the old file as it was. Temporary names
 * carry the writer's process id, which lets the clean-up tell a running process's write from a
 * leftover. Opened files are checked on the descriptor, not the path, so the file that was checked
 * is the one used. The write settings and the hook are shared by the whole process under one
 * mutex.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/log.h"

namespace hueleaf {

namespace {

// Guards writeSettings and beforeReplace. It is held only while they are copied or set, not during
// file work.
std::mutex settingsMutex;
FileWriteSettings writeSettings;
Files::BeforeReplaceHook beforeReplace;
// Numbers the temporary files of this process, so that no two writes share a name.
std::atomic<uint64_t> temporaryCount{0};

// Describes errno as it stands at the call, so it has to run before another system call can change
// the value.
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
    // Closes the descriptor held so far before taking over the other one. Setting the source to -1
    // keeps two owners from closing the same number.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    int Get() const { return fd_; }
    // Gives the descriptor up without closing it.
    void Release() { fd_ = -1; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; false when close reported an error (a delayed write failure).
    bool Close() {
        // A second Close, or the destructor after Close or Release, ends here, so a number the
        // system may have handed out again is not closed by mistake.
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

  private:
    int fd_;
};

// write() may take fewer bytes than asked, so the loop moves on by what was taken: with 100 bytes
// and a first write of 60, the next call starts at byte 60 with 40 left. On false, errno still
// holds the cause and part of the data may be in the file. Empty data succeeds without a call.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Can name a symbolic link only when the mode comes from lstat(); stat() and an open descriptor
// report the link's target.
const char* KindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The folder part of `path` with its trailing '/', and the name after it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    // The slash stays with the folder so that the two parts join without a separator:
    // "saves/a.json" gives "saves/" and "a.json", and "a.json" gives an empty folder, meaning the
    // current one.
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The process id a temporary name of CreateTemporary carries (".NAME.PID-N.tmp"); 0 for names of
// another form.
pid_t TemporaryOwner(std::string_view name) {
    // Needs a name of at least four characters, which IsTemporaryName has checked for the caller.
    // ".a.json.4242-7.tmp" becomes ".a.json.4242-7"; the part after the last dot is "4242-7", so
    // the owner is 4242.
    name.remove_suffix(4);  // ".tmp"
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return 0;
    const std::string_view tag = name.substr(dot + 1);
    const auto dash = tag.find('-');
    if (dash == std::string_view::npos) return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(tag.data(), tag.data() + dash, pid);
    // The digits must fill the whole space before the dash: "42x-7" stops at the x and gives 0.
    // The count after the dash is held to the same rule below.
    if (error != std::errc() || end != tag.data() + dash || pid <= 0) return 0;
    uint64_t count = 0;
    const auto [countEnd, countError] =
        std::from_chars(tag.data() + dash + 1, tag.data() + tag.size(), count);
    if (countError != std::errc() || countEnd != tag.data() + tag.size()) return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessAlive(pid_t pid) {
    // Signal 0 delivers nothing and only tests whether the process can be signalled. EPERM means
    // it exists but belongs to another user, so it counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

bool Files::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing file gives nullopt without a log line, while other failures are logged. An empty file
// gives an empty vector, so callers can tell the two apart.
std::optional<std::vector<uint8_t>> Files::ReadBytes(const std::string& path,
                                                     const FileReadOptions& options) {
    // Without blocking: opening a FIFO would otherwise wait for a writer that never comes.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.Valid()) {
        if (errno == ELOOP && !options.followLinks) {
            Log::Warning("Not reading " + path + ": it is a symbolic link, which is not followed here");
        } else if (errno != ENOENT && errno != ENOTDIR) {
            Log::Warning("Cannot open " + path + ": " + ErrnoText());
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        Log::Warning("Cannot read " + path + ": " + ErrnoText());
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        Log::Warning("Not reading " + path + ": it is " + KindName(st.st_mode) + ", not a file");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // The size is only a hint for the allocation. The loop reads until read() returns 0, so a file
    // that grows or shrinks meanwhile is still read to its actual end.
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

std::optional<std::string> Files::ReadText(const std::string& path, const FileReadOptions& options) {
    auto bytes = ReadBytes(path, options);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Returns an open descriptor that the caller must close, with the file's name in tempPath, or -1
// with tempPath empty. For "saves/a.json" in process 4242 the first name is
// "saves/.a.json.4242-0.tmp". Staying in the same folder matters because rename() cannot cross
// file systems.
int Files::CreateTemporary(const std::string& path, std::string& tempPath) {
    const auto [folder, name] = SplitPath(path);
    const std::string stem = folder + "." + name + "." + std::to_string(::getpid()) + "-";
    // A name taken already (by a leftover this process cannot have made, or something planted)
    // is passed over for the next one; a few tries are plenty.
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = stem + std::to_string(temporaryCount.fetch_add(1)) + ".tmp";
        // O_EXCL makes the call fail if anything has the name already, a symbolic link included,
        // so an existing file is not opened or cut short.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        // Only a taken name is worth another try; a missing folder or a full disk would fail the
        // same way again.
        if (errno != EEXIST) break;
    }
    Log::Error("Cannot write " + path + ": cannot create a temporary file beside it: " + ErrnoText());
    tempPath.clear();
    return -1;
}

bool Files::IsTemporaryName(std::string_view name) {
    // The leading dot and ".tmp" make five characters, so more than five means there is something
    // between them.
    return name.size() > 5 && name.front() == '.' && name.ends_with(".tmp");
}

int Files::RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    // Names are gathered first and deleted after the folder is closed, so the listing does not
    // change while it is being read.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        const pid_t owner = TemporaryOwner(name);
        // An owner of 0, a name without a readable process id, does not protect the file: it is
        // removed like one whose process has ended.
        if (owner != 0 && ProcessAlive(owner)) continue;  // a write of a running process (or ours)
        stale.emplace_back(name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat() looks at the entry itself, so a symbolic link is judged as a link, and the
        // unlink below removes it without touching its target.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Log::Warning("Leaving " + path + ": a folder under a temporary file's name");
            continue;
        }
        if (!S_ISREG(st.st_mode))
            Log::Warning("Removing " + path + ": " + KindName(st.st_mode) + " under a temporary file's name");
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    if (removed > 0)
        Log::Info("Removed " + std::to_string(removed) + " temporary files left by an interrupted write in " +
                  folder);
    return removed;
}

// Order matters: write, optionally sync, close, call the hook, rename. Readers of the path see
// either the whole old file or the whole new one.
bool Files::WriteAtomic(const std::string& path, std::span<const uint8_t> data) {
    // Both are copied under the lock and used after it is released, so a slow hook does not block
    // other writers and a hook may itself call the setters without a deadlock.
    FileWriteSettings settings;
    BeforeReplaceHook hook;
    {
        std::lock_guard lock(settingsMutex);
        settings = writeSettings;
        hook = beforeReplace;
    }
    std::string temp;
    {
        FileDescriptor fd(CreateTemporary(path, temp));
        if (!fd.Valid()) return false;
        bool ok = WriteAll(fd.Get(), data.data(), data.size());
        // The data is synced before the rename, so that a power loss does not leave the new name
        // pointing at contents that never reached the disk.
        if (ok && settings.syncToDisk) ok = ::fsync(fd.Get()) == 0;
        // close() can report a write error that came late, so its result counts before the old
        // file is replaced.
        if (ok) ok = fd.Close();
        if (!ok) {
            // The message is built before the clean-up, since close and unlink could overwrite
            // errno.
            Log::Error("Cannot write " + path + ": " + ErrnoText() + "; the old file is kept");
            fd.Close();
            ::unlink(temp.c_str());
            return false;
        }
    }
    // A hook returning false ends the write before the rename: the file at the path is unchanged
    // and the temporary file stays on disk.
    if (hook && !hook(temp, path)) return false;
    // rename() replaces a symlink at `path` itself: the file it pointed to is left alone.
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

// Writes at the end of the file, creating it if missing. Failure text goes to `error` if the
// caller gave one, and to the log otherwise.
bool Files::AppendText(const std::string& path, std::string_view text, const FileAppendOptions& options,
                       std::string* error) {
    const auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        else
            Log::Error(reason);
        return false;
    };
    // Without blocking and never through a link: a FIFO with no reader fails at once (ENXIO), one
    // with a reader is refused below; a planted link would send the text elsewhere.
    // Read access too when the last byte is to be looked at.
    const int flags =
        (options.mendCutLine ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor fd(::open(path.c_str(), flags, 0644));
    // With O_NOFOLLOW, ELOOP is what a symbolic link as the last part of the path gives. lstat
    // confirms that it is a link before anything is removed.
    if (!fd.Valid() && errno == ELOOP) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) == 0) {
            Log::Warning(
                path + " was a symbolic link: removed (what it pointed to is untouched), a new file started");
            // O_EXCL makes this open fail if something else has taken the name since the unlink.
            fd = FileDescriptor(::open(path.c_str(), flags | O_EXCL, 0644));
        } else {
            // lstat or unlink may have changed errno, so the first cause is put back for the
            // message below.
            errno = ELOOP;
        }
    }
    if (!fd.Valid()) {
        // Kept before lstat, which may overwrite errno.
        const std::string reason = ErrnoText();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return fail("Not appending to " + path + ": it is " + KindName(st.st_mode) + ", not a file");
        return fail("Cannot append to " + path + ": " + reason);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return fail("Cannot append to " + path + ": " + ErrnoText());
    if (!S_ISREG(st.st_mode))
        return fail("Not appending to " + path + ": it is " + KindName(st.st_mode) + ", not a file");
    std::string bytes;
    if (options.mendCutLine && st.st_size > 0) {
        // Starting as a newline means a failed pread adds nothing. If the file ends in "abc"
        // without a line end, one is put first, so the new text starts on its own line.
        char last = '\n';
        if (::pread(fd.Get(), &last, 1, st.st_size - 1) == 1 && last != '\n') bytes += '\n';
    }
    bytes += text;
    if (!WriteAll(fd.Get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) || !fd.Close())
        return fail("Cannot append to " + path + ": " + ErrnoText());
    return true;
}

bool Files::Remove(const std::string& path) {
    // A file that is already gone counts as deleted.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return true;
    Log::Warning("Cannot delete " + path + ": " + ErrnoText());
    return false;
}

bool Files::MakeFolders(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // This check decides the result, not the error from the creation, so a folder that already
    // exists is a success.
    if (std::filesystem::is_directory(folder, error)) return true;
    Log::Error("Cannot create the folder " + folder + (error ? ": " + error.message() : ""));
    return false;
}

// The lock lasts as long as the returned object. InUse is reported without a log line, since
// another holder is an expected case; the other failures are logged.
std::unique_ptr<FolderLock> FolderLock::TryLock(const std::string& folder, Status& status) {
    const std::string path = folder + "/" + kFileName;
    // Set first so that each early return reports a failure unless it says otherwise.
    status = Status::Failed;
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd.Valid()) {
        Log::Error("Cannot lock the data folder " + folder + ": cannot open " + path + ": " + ErrnoText());
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Log::Error("Cannot lock the data folder " + folder + ": " + path + " is not a file");
        return nullptr;
    }
    // LOCK_NB returns at once instead of waiting for the holder. The lock belongs to this open of
    // the file, so a second TryLock on the folder in the same process is also refused while the
    // first is held.
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            status = Status::InUse;
            return nullptr;
        }
        Log::Error("Cannot lock the data folder " + folder + ": " + ErrnoText());
        return nullptr;
    }
    status = Status::Locked;
    const int held = fd.Get();
    // Ownership passes to the FolderLock here; without the release, the local guard would close
    // the descriptor on return and drop the lock.
    fd.Release();
    return std::unique_ptr<FolderLock>(new FolderLock(held));
}

FolderLock::~FolderLock() {
    ::close(fd_);  // closing the last descriptor of the file releases the lock
}

void Files::SetWriteSettings(const FileWriteSettings& settings) {
    std::lock_guard lock(settingsMutex);
    writeSettings = settings;
}

FileWriteSettings Files::WriteSettings() {
    std::lock_guard lock(settingsMutex);
    return writeSettings;
}

// Takes effect from the next write, as one already under way uses its own copy. An empty hook
// turns the step off.
void Files::SetBeforeReplaceHook(BeforeReplaceHook hook) {
    std::lock_guard lock(settingsMutex);
    beforeReplace = std::move(hook);
}

}  // namespace hueleaf
