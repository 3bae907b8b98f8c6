// Where the game finds its read-only files: the bundled bucket, the UI art and the sounds.
//
// An installed game keeps them in PREFIX/share/hueleaf beside PREFIX/bin/hueleaf, so a prefix
// moved elsewhere as a whole still works; a build tree reads the source tree's assets/ folder.
//
//     std::string error;
//     std::optional<std::string> assets = FindAssetsFolder(
//         {.given = flags.assetsDir, .executableFolder = ExecutableFolder(), .buildTree = "/src/assets"},
//         error);
#pragma once

#include <optional>
#include <string>

namespace hueleaf {

struct AssetsLookup {
    std::string given;             // --assets-dir; empty: look beside the executable, then the build tree
    std::string executableFolder;  // the folder of the running executable (empty: unknown)
    std::string buildTree;         // the source tree's assets/ folder a build tree reads
};

// The first of `given`, executableFolder/../share/hueleaf and `buildTree` that holds the game's
// files. A `given` folder that does not hold them is an error (no fallback: the player asked
// for it), as is finding none at all; `error` then says why.
std::optional<std::string> FindAssetsFolder(const AssetsLookup& lookup, std::string& error);

// True when `folder` holds what the game reads: bucket/colorings/info.json, ui/ and sounds/.
bool IsAssetsFolder(const std::string& folder);

// The folder of the running executable, symbolic links resolved; empty when it cannot be told.
std::string ExecutableFolder();

// The window's icon: the 64-pixel PNG of the hicolor theme that is installed beside the assets
// (ASSETS/../icons/hicolor/64x64/apps/hueleaf.png), else `buildTreeIcon`; empty when neither is
// a file.
std::string FindWindowIcon(const std::string& assets, const std::string& buildTreeIcon);

}  // namespace hueleaf
