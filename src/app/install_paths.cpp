/*
 * Locates the read-only files by probing candidate folders on disk, keeping no state between
 * calls. The executable's folder feeds the assets search, and the folder that search returns is in
 * turn where the icon lookup starts. File system failures count as "not there", so callers see an
 * empty result, not an exception.
 */
#include "app/install_paths.h"

#include <filesystem>
#include <system_error>

namespace hueleaf {
namespace {

// The error_code overload keeps a missing or unreadable path from throwing; it simply yields
// false.
bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool IsFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Stops at one character, so "/" survives while "assets//" becomes "assets".
std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

bool IsAssetsFolder(const std::string& folder) {
    const std::filesystem::path root(folder);
    // Without the empty check the relative paths would be looked up in the working directory.
    return !folder.empty() && IsFile(root / "bucket" / "colorings" / "info.json") && IsFolder(root / "ui") &&
           IsFolder(root / "sounds");
}

std::optional<std::string> FindAssetsFolder(const AssetsLookup& lookup, std::string& error) {
    if (!lookup.given.empty()) {
        if (IsAssetsFolder(lookup.given)) return Trimmed(lookup.given);
        error = "--assets-dir " + lookup.given +
                " does not hold the game's files (bucket/colorings/info.json, ui/, sounds/)";
        return std::nullopt;
    }
    std::string tried;
    if (!lookup.executableFolder.empty()) {
        // With executableFolder "/opt/game/bin" this gives "/opt/game/share/hueleaf"; normalising
        // removes the ".." by text alone.
        const std::filesystem::path installed =
            (std::filesystem::path(lookup.executableFolder) / ".." / "share" / "hueleaf").lexically_normal();
        if (IsAssetsFolder(installed.string())) return Trimmed(installed.string());
        tried = installed.string();
    }
    if (IsAssetsFolder(lookup.buildTree)) return Trimmed(lookup.buildTree);
    // Collects the failed places for the message, as in "A nor B".
    if (!lookup.buildTree.empty()) tried += (tried.empty() ? "" : " nor ") + lookup.buildTree;
    error = "the game's files are not in " + (tried.empty() ? std::string("any known folder") : tried) +
            "; name their folder with --assets-dir";
    return std::nullopt;
}

std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty result makes FindAssetsFolder skip the installed location.
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::string FindWindowIcon(const std::string& assets, const std::string& buildTreeIcon) {
    const std::filesystem::path installed =
        std::filesystem::path(assets) / ".." / "icons" / "hicolor" / "64x64" / "apps" / "hueleaf.png";
    if (!assets.empty() && IsFile(installed)) return installed.lexically_normal().string();
    if (!buildTreeIcon.empty() && IsFile(buildTreeIcon)) return buildTreeIcon;
    return {};
}

}  // namespace hueleaf
