// The game's read-only files: the bundled bucket, the UI art, the sounds.
//
// Each is named by its path below the assets' root, folders joined by '/'
// ("bucket/colorings/info.json", "ui/logo_leaf.svg"). Where they are is the platform's business:
// a folder on the desktop (the installed package's share/hueleaf, or the source tree's assets/),
// the files preloaded into a browser build's virtual file system, an Android package's assets.
//
//     const AssetBytes info = assets.Read("bucket/colorings/info.json", 1 << 20);
//     if (!info.ok()) Log::Warning("No bundled catalog: " + info.error);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hueleaf {

struct AssetBytes {
    enum class Status {
        Read,      // `bytes` holds the whole file
        Missing,   // no such file among the assets (or the name cannot be one)
        TooLarge,  // the file is larger than the caller's cap; nothing was read
        Failed,    // it is there but could not be read
    };
    Status status = Status::Missing;
    std::vector<uint8_t> bytes;
    std::string error;  // why nothing was read, for a log line; empty when read

    bool ok() const { return status == Status::Read; }
};

class IAssets {
  public:
    virtual ~IAssets() = default;

    // The whole file `name`, unless it is larger than `maxBytes` (0: no cap). Safe to call from
    // any thread at once.
    virtual AssetBytes Read(std::string_view name, uint64_t maxBytes = 0) const = 0;

    // Where the assets are, for the log ("/usr/share/hueleaf", "the package's assets").
    virtual std::string Describe() const = 0;

    // The local file system's path of the folder `name`, for the readers that still take a folder
    // (the UI art, the sounds); empty where the assets are no files of their own.
    virtual std::string FolderPath(std::string_view name) const = 0;
};

// Whether `name` can name an asset: relative, non-empty parts joined by single '/', none of them
// "." or "..", and no '\\' or NUL. Every implementation refuses the others as Missing, so no name
// reaches outside the assets.
inline bool IsAssetName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace hueleaf
