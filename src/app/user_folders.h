// The folders the game writes to, after the desktop's conventions (the XDG base directories):
//
//   data    $XDG_DATA_HOME/hueleaf   (~/.local/share/hueleaf)  preferences, progress, analytics, lock
//   config  $XDG_CONFIG_HOME/hueleaf (~/.config/hueleaf)       settings.json
//   cache   $XDG_CACHE_HOME/hueleaf  (~/.cache/hueleaf)        downloaded catalog files: the game
//                                                              downloads them again when they go
//   state   $XDG_STATE_HOME/hueleaf  (~/.local/state/hueleaf)  the log, hueleaf.log
//
// A variable that is unset, empty or not an absolute path counts as unset, as the XDG rules say.
// With --data-dir DIR all four are DIR.
//
//     UserFolders folders = UserFolders::Resolve(flags.dataDir, [](const char* n) { return std::getenv(n);
//     }); MigrateOldDataFolder(folders, UserFolders::OldDataFolder(getenv));
#pragma once

#include <functional>
#include <string>

namespace hueleaf {

// Reads an environment variable: null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

struct UserFolders {
    std::string data;
    std::string config;
    std::string cache;
    std::string state;

    // The four folders for `dataDir` (--data-dir; empty: the XDG ones under the home folder).
    static UserFolders Resolve(const std::string& dataDir, const EnvironmentReader& env);
    // The folder earlier versions kept everything in (SDL's pref path, Hueleaf/Hueleaf in the XDG
    // data folder); empty when there is no home folder to find it in.
    static std::string OldDataFolder(const EnvironmentReader& env);
};

// Moves what an earlier version kept in `oldFolder` to the folders of `folders` (settings.json
// to config, downloads to cache, the rest to data), once, entry by entry: each rename is atomic,
// so a migration cut short leaves every entry in one of the two places and the next start goes
// on with it. An entry whose name is already taken in its new folder is left where it is (with
// a log line), and so is the old folder then. Does nothing when `oldFolder` is missing or a
// running earlier version holds its lock. Returns the number of entries moved.
int MigrateOldDataFolder(const UserFolders& folders, const std::string& oldFolder);

}  // namespace hueleaf
