#include "app/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

namespace fs = std::filesystem;

// The variable's value when it is an absolute path; empty otherwise.
std::string AbsoluteVariable(const EnvironmentReader& env, const char* name) {
    const char* value = env(name);
    if (!value || value[0] != '/') return {};
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder(const EnvironmentReader& env) {
    std::string home = AbsoluteVariable(env, "HOME");
    if (!home.empty()) return home;
    // No usable $HOME: the account's home from the password database.
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
    return {};
}

// $VARIABLE/hueleaf, or HOME/fallback/hueleaf.
std::string XdgFolder(const EnvironmentReader& env, const char* variable, const std::string& home,
                      const char* fallback) {
    const std::string base = AbsoluteVariable(env, variable);
    if (!base.empty()) return base + "/hueleaf";
    if (home.empty()) return {};
    return home + "/" + fallback + "/hueleaf";
}

// Downloaded files of the catalog (catalog/file_manager.h): the cache's.
bool IsDownload(const std::string& name) {
    return name == "info.json" || name.starts_with("svg_") || name.starts_with("png_") ||
           name.find(".part") != std::string::npos;
}

bool SameRegularFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(a, ec)) || !fs::is_regular_file(fs::symlink_status(b, ec)))
        return false;
    const std::optional<std::vector<uint8_t>> left = Files::ReadBytes(a.string(), {.followLinks = false});
    const std::optional<std::vector<uint8_t>> right = Files::ReadBytes(b.string(), {.followLinks = false});
    return left && right && *left == *right;
}

// Moves `from` to `to`, never over an existing entry. Across file systems a regular file is
// copied under a temporary name in the new folder, renamed into place, and only then removed.
bool MoveEntry(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) {
        // The same file on both sides: a copy whose source a cut-short migration left behind.
        if (SameRegularFile(from, to)) return fs::remove(from, ec);
        error = to.string() + " already exists";
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV || !fs::is_regular_file(fs::symlink_status(from, ec))) {
        error = "cannot move " + from.string() + ": " + std::strerror(errno);
        return false;
    }
    const fs::path copy = to.parent_path() / (".migrating-" + to.filename().string());
    fs::remove(copy, ec);
    if (!fs::copy_file(from, copy, ec) || ::rename(copy.c_str(), to.c_str()) != 0) {
        error = "cannot copy " + from.string() + " to " + to.string();
        fs::remove(copy, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

}  // namespace

UserFolders UserFolders::Resolve(const std::string& dataDir, const EnvironmentReader& env) {
    if (!dataDir.empty()) {
        std::string folder = dataDir;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return {folder, folder, folder, folder};
    }
    const std::string home = HomeFolder(env);
    UserFolders folders{XdgFolder(env, "XDG_DATA_HOME", home, ".local/share"),
                        XdgFolder(env, "XDG_CONFIG_HOME", home, ".config"),
                        XdgFolder(env, "XDG_CACHE_HOME", home, ".cache"),
                        XdgFolder(env, "XDG_STATE_HOME", home, ".local/state")};
    // No home at all: the working folder's hueleaf-data, as one folder.
    if (folders.data.empty()) folders = {"hueleaf-data", "hueleaf-data", "hueleaf-data", "hueleaf-data"};
    return folders;
}

std::string UserFolders::OldDataFolder(const EnvironmentReader& env) {
    const std::string base = AbsoluteVariable(env, "XDG_DATA_HOME");
    if (!base.empty()) return base + "/Hueleaf/Hueleaf";
    const std::string home = HomeFolder(env);
    return home.empty() ? std::string() : home + "/.local/share/Hueleaf/Hueleaf";
}

int MigrateOldDataFolder(const UserFolders& folders, const std::string& oldFolder) {
    std::error_code ec;
    if (oldFolder.empty() || !fs::is_directory(fs::symlink_status(oldFolder, ec))) return 0;
    if (fs::equivalent(oldFolder, folders.data, ec)) return 0;
    // An earlier version still running on it: its files are in use; next time.
    FolderLock::Status status = FolderLock::Status::Failed;
    std::unique_ptr<FolderLock> lock = FolderLock::TryLock(oldFolder, status);
    if (status == FolderLock::Status::InUse) {
        Log::Warning("Migration: " + oldFolder +
                     " is in use by a running game; it is moved at a later start");
        return 0;
    }
    for (const std::string& folder : {folders.data, folders.config, folders.cache}) {
        Files::MakeFolders(folder);
        // Copies a migration cut short was making: their sources are still in the old folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().filename().string().starts_with(".migrating-")) fs::remove(entry.path(), ec);
        }
    }
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(oldFolder, ec))
        entries.push_back(entry.path());
    int moved = 0;
    int kept = 0;
    for (const fs::path& from : entries) {
        const std::string name = from.filename().string();
        if (name == FolderLock::kFileName) continue;
        const std::string& target = name == "settings.json" ? folders.config
                                    : IsDownload(name)      ? folders.cache
                                                            : folders.data;
        std::string error;
        if (MoveEntry(from, fs::path(target) / name, error)) {
            ++moved;
        } else {
            ++kept;
            Log::Warning("Migration: " + name + " stays in " + oldFolder + ": " + error);
        }
    }
    if (kept == 0) {
        lock.reset();
        fs::remove(fs::path(oldFolder) / FolderLock::kFileName, ec);
        fs::remove(oldFolder, ec);
        fs::remove(fs::path(oldFolder).parent_path(), ec);  // Hueleaf/, when nothing else is in it
    }
    if (moved > 0 || kept > 0)
        Log::Info("Migration: moved " + std::to_string(moved) + " entries of " + oldFolder + " to " +
                  folders.data + (kept > 0 ? "; " + std::to_string(kept) + " stay there" : std::string()));
    return moved;
}

}  // namespace hueleaf
