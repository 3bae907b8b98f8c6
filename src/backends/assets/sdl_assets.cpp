#include "backends/assets/sdl_assets.h"

#include <SDL.h>

#include <utility>

namespace hueleaf {

SdlAssets::SdlAssets(std::string root) : root_(std::move(root)) {
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

AssetBytes SdlAssets::Read(std::string_view name, uint64_t maxBytes) const {
    AssetBytes result;
    if (!IsAssetName(name)) {
        result.error = "\"" + std::string(name) + "\" cannot name one of the game's files";
        return result;
    }
    const std::string path = root_ + std::string(name);
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        result.error = path + " cannot be opened: " + SDL_GetError();
        return result;
    }
    const Sint64 size = SDL_RWsize(file);
    if (size >= 0 && maxBytes > 0 && static_cast<uint64_t>(size) > maxBytes) {
        SDL_RWclose(file);
        result.status = AssetBytes::Status::TooLarge;
        result.error = path + " has " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(maxBytes) + " allowed";
        return result;
    }
    // Read in blocks up to the end, whatever the size said: a stream may not know its size.
    std::vector<uint8_t> bytes;
    bytes.reserve(size > 0 ? static_cast<size_t>(size) : 0);
    uint8_t block[64 * 1024];
    for (;;) {
        const size_t got = SDL_RWread(file, block, 1, sizeof block);
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
        if (maxBytes > 0 && bytes.size() > maxBytes) {
            SDL_RWclose(file);
            result.status = AssetBytes::Status::TooLarge;
            result.error = path + " has more than the " + std::to_string(maxBytes) + " bytes allowed";
            return result;
        }
    }
    SDL_RWclose(file);
    if (size > 0 && bytes.size() != static_cast<size_t>(size)) {
        result.status = AssetBytes::Status::Failed;
        result.error = path + " was cut short: " + std::to_string(bytes.size()) + " of " +
                       std::to_string(size) + " bytes read";
        return result;
    }
    result.status = AssetBytes::Status::Read;
    result.bytes = std::move(bytes);
    return result;
}

std::string SdlAssets::Describe() const {
    return root_.empty() ? std::string("the package's assets") : root_;
}

std::string SdlAssets::FolderPath(std::string_view name) const {
    if (root_.empty() || !IsAssetName(name)) return {};
    return root_ + std::string(name);
}

}  // namespace hueleaf
