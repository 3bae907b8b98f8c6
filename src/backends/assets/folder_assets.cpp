/*
 * Reads assets by name from one folder, turning each failure into an error text and, for some, a
 * status. Read checks the name, then the file's type, then its size, and loads the bytes only
 * after that.
 */
#include "backends/assets/folder_assets.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"

namespace hueleaf {

// Trailing slashes go because the paths below add their own: "/a//" becomes "/a". A lone "/" is
// kept, as an empty folder would be.
FolderAssets::FolderAssets(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

AssetBytes FolderAssets::Read(std::string_view name, uint64_t maxBytes) const {
    AssetBytes result;
    if (!IsAssetName(name)) {
        result.error = "\"" + std::string(name) + "\" cannot name one of the game's files";
        return result;
    }
    const std::string path = folder_ + "/" + std::string(name);
    std::error_code ec;
    // Follows links, so a link to a regular file is read and a dangling one counts as not there.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        result.error = path + " is not there";
        return result;
    }
    // Tested before opening, because opening a FIFO for reading can block until a writer appears.
    if (!std::filesystem::is_regular_file(status)) {
        result.status = AssetBytes::Status::Failed;
        result.error = path + " is not a regular file";
        return result;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Keeps an oversized file out of memory. A maxBytes of 0 means no limit, and a file of exactly
    // maxBytes passes.
    if (!ec && maxBytes > 0 && size > maxBytes) {
        result.status = AssetBytes::Status::TooLarge;
        result.error = path + " has " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(maxBytes) + " allowed";
        return result;
    }
    std::optional<std::vector<uint8_t>> bytes = Files::ReadBytes(path);
    if (!bytes) {
        result.status = AssetBytes::Status::Failed;
        result.error = path + " cannot be read";
        return result;
    }
    // A file that grew between the size and the read is held to the cap all the same.
    if (maxBytes > 0 && bytes->size() > maxBytes) {
        result.status = AssetBytes::Status::TooLarge;
        result.error = path + " has more than the " + std::to_string(maxBytes) + " bytes allowed";
        return result;
    }
    result.status = AssetBytes::Status::Read;
    result.bytes = std::move(*bytes);
    return result;
}

std::string FolderAssets::FolderPath(std::string_view name) const {
    if (!IsAssetName(name)) return {};
    return folder_ + "/" + std::string(name);
}

}  // namespace hueleaf
