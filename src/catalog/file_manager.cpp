#include "catalog/file_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "catalog/color_order.h"
#include "catalog/save_manager.h"
#include "engine/main_thread.h"
#include "platform/files.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

std::mutex folderMutex;
std::string dataFolder = ".";        // until SetDataFolder: the working folder
std::string cacheFolder;             // the downloads' folder; empty: the data folder
BackgroundWriter* writer = nullptr;  // guarded by folderMutex

BackgroundWriter* Writer() {
    std::lock_guard lock(folderMutex);
    return writer;
}

// Waits for a pending background write of `path`, so that what follows sees the newest file.
void Settled(const std::string& path) {
    if (BackgroundWriter* w = Writer()) w->WaitFor(path);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string WithoutByteOrderMark(std::string text) {
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

std::string Join(std::string_view suffix) {
    std::lock_guard lock(folderMutex);
    std::string path = dataFolder;
    path += suffix;
    return path;
}

// A downloaded file's path: in the cache folder.
std::string JoinCache(std::string_view suffix) {
    std::lock_guard lock(folderMutex);
    std::string path = cacheFolder.empty() ? dataFolder : cacheFolder;
    path += suffix;
    return path;
}

// The files of the data folder are named by the game: a symlink planted in place of one is not
// followed, and a FIFO or a folder there is logged and read as no file (Files::ReadBytes).
std::optional<std::vector<uint8_t>> ReadOwnFile(const std::string& path) {
    return Files::ReadBytes(path, {.followLinks = false});
}

// The same once a pending background write of the file is done.
std::optional<std::vector<uint8_t>> ReadSettledOwnFile(const std::string& path) {
    Settled(path);
    return ReadOwnFile(path);
}

std::shared_ptr<Texture> LoadTexture(const std::string& path, const PngDecodeLimits& limits) {
    auto bytes = ReadOwnFile(path);
    if (!bytes) {
        Log::Error("Cannot load the image " + path + ": the file is missing or unreadable");
        return nullptr;
    }
    auto decoded = TryDecodePng(bytes->data(), bytes->size(), limits);
    if (!decoded) {
        // Bytes that are not a PNG (or too large an image) leave the new texture as it was made:
        // 1 by 1 (white).
        Log::Warning("The image " + path + " cannot be used (see above); using a 1x1 texture");
        auto blank = std::make_shared<Texture>(1, 1);
        std::fill(blank->rgba.begin(), blank->rgba.end(), uint8_t{255});
        return blank;
    }
    return std::make_shared<Texture>(std::move(*decoded));
}

}  // namespace

void FileManager::SetDataFolder(std::string folder) {
    // Every suffix starts with '/', so trailing ones go (the root becomes ""); no folder means
    // the working folder.
    const bool none = folder.empty();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    std::lock_guard lock(folderMutex);
    dataFolder = none ? std::string(1, '.') : std::move(folder);
}

void FileManager::SetCacheFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::lock_guard lock(folderMutex);
    cacheFolder = std::move(folder);
}

std::string FileManager::CacheFolder() {
    std::lock_guard lock(folderMutex);
    return cacheFolder.empty() ? dataFolder : cacheFolder;
}

void FileManager::SetWriter(BackgroundWriter* w) {
    std::lock_guard lock(folderMutex);
    writer = w;
}

std::string FileManager::DataFolder() {
    std::lock_guard lock(folderMutex);
    return dataFolder;
}

bool FileManager::IsValidId(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find_first_of("/\\") == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

std::string FileManager::PathJSON() {
    return JoinCache("/info.json");
}
std::string FileManager::PathJSONValidators() {
    return JoinCache("/info.json.validators");
}
std::string FileManager::PathSVG() {
    return JoinCache("/svg_");
}
std::string FileManager::PathWhitePNG() {
    return JoinCache("/png_");
}
std::string FileManager::PathCurrentTexture() {
    return Join("/currentTexture_");
}
std::string FileManager::PathState() {
    return Join("/coloringStateData");
}

std::string FileManager::PathGeometry() {
    return Join("/geometry_");
}

std::string FileManager::PathColorOrder() {
    return Join("/colorOrder_");
}

bool FileManager::JSONFileExists() {
    return Files::Exists(PathJSON());
}

std::string FileManager::GetInfoJSON() {
    const std::string path = PathJSON();
    auto bytes = ReadOwnFile(path);
    if (!bytes) {
        Log::Warning("No catalog file at " + path);
        return {};
    }
    return WithoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
}

bool FileManager::SetInfoJSON(std::string_view text) {
    return Files::WriteAtomic(PathJSON(), text);
}

void FileManager::DeleteJSON() {
    Files::Remove(PathJSON());
    Files::Remove(PathJSONValidators());
}

bool FileManager::IsSvgAvailable(const std::string& id) {
    if (!IsValidId(id)) return false;
    if (!Files::Exists(PathSVG() + id)) SaveManager::SetSvgDownloaded(id, false);
    return SaveManager::IsSvgDownloaded(id);
}

bool FileManager::IsPngAvailable(const std::string& id) {
    if (!IsValidId(id)) return false;
    if (!Files::Exists(PathWhitePNG() + id)) SaveManager::SetPngDownloaded(id, false);
    return SaveManager::IsPngDownloaded(id);
}

std::optional<std::string> FileManager::LoadSvg(const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    auto bytes = ReadOwnFile(PathSVG() + id);
    if (!bytes) return std::nullopt;
    return WithoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
}

std::shared_ptr<Texture> FileManager::LoadWhiteTexture(const std::string& id, const PngDecodeLimits& limits) {
    if (!IsValidId(id)) {
        Log::Error("No white image for the id '" + id + "': not a file name");
        return nullptr;
    }
    return LoadTexture(PathWhitePNG() + id, limits);
}

std::shared_ptr<Texture> FileManager::LoadCurrentTexture(const std::string& id,
                                                         const PngDecodeLimits& limits) {
    if (!IsValidId(id)) {
        Log::Error("No current-state image for the id '" + id + "': not a file name");
        return nullptr;
    }
    const std::string path = PathCurrentTexture() + id;
    Settled(path);
    return LoadTexture(path, limits);
}

bool FileManager::IsCurrentTextureExists(const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string path = PathCurrentTexture() + id;
    Settled(path);
    return Files::Exists(path);
}

namespace {

// The current-state image as PNG, encoded a band of rows at a time (fast, and about as small as
// libpng's default on drawings); empty, with a log line, when it cannot be.
std::vector<uint8_t> EncodeCurrentTexture(const Texture& texture, const std::string& path) {
    std::vector<uint8_t> png;
    const bool ok = EncodePngInBands(texture, [&](const uint8_t* data, size_t size) {
        png.insert(png.end(), data, data + size);
        return true;
    });
    if (!ok) {
        Log::Error("Cannot encode the current-state image " + path);
        return {};
    }
    return png;
}

}  // namespace

bool FileManager::SaveCurrentTexture(const Texture& texture, const std::string& id) {
    return SaveCurrentTexture(std::make_shared<const Texture>(texture), id);
}

bool FileManager::SaveCurrentTexture(std::shared_ptr<const Texture> texture, const std::string& id) {
    if (!IsValidId(id) || !texture) return false;
    const std::string path = PathCurrentTexture() + id;
    if (BackgroundWriter* w = Writer()) {
        // Encoded on the writer's thread too.
        w->Write(path, [image = std::move(texture), path]() -> std::optional<std::vector<uint8_t>> {
            std::vector<uint8_t> png = EncodeCurrentTexture(*image, path);
            if (png.empty()) return std::nullopt;
            return png;
        });
        return true;
    }
    const std::vector<uint8_t> png = EncodeCurrentTexture(*texture, path);
    return !png.empty() && Files::WriteAtomic(path, png);
}

void FileManager::DeleteCurrentTexture(const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathCurrentTexture() + id;
    Settled(path);
    Files::Remove(path);
}

void FileManager::DeleteWhiteTexture(const std::string& id) {
    if (IsValidId(id)) Files::Remove(PathWhitePNG() + id);
}

bool FileManager::SaveState(const SaveData& data, const std::string& id) {
    return SaveState(data, id, {});
}

bool FileManager::SaveState(const SaveData& data, const std::string& id, std::function<void(bool)> onSaved) {
    if (!IsValidId(id)) {
        if (onSaved) onSaved(false);
        return false;
    }
    const std::string path = PathState() + id;
    if (BackgroundWriter* w = Writer()) {
        BackgroundWriter::Done done;
        if (onSaved)
            done = [onSaved = std::move(onSaved)](bool written) {
                MainThread::Post([onSaved, written] { onSaved(written); });
            };
        w->Write(
            path, [data]() -> std::optional<std::vector<uint8_t>> { return SaveDataCodec::Encode(data); },
            std::move(done));
        return true;
    }
    const bool written = Files::WriteAtomic(path, SaveDataCodec::Encode(data));
    if (onSaved) onSaved(written);
    return written;
}

std::optional<SaveData> FileManager::LoadState(const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathState() + id;
    Settled(path);
    // Missing: no progress yet, quietly; a folder, FIFO or symlink in its place is logged.
    auto bytes = ReadOwnFile(path);
    if (!bytes) return std::nullopt;
    // A file that is not a valid record is reported and left in place; the next save replaces it.
    return SaveDataCodec::Decode(*bytes, path);
}

void FileManager::DeleteStateData(const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathState() + id;
    Settled(path);
    Files::Remove(path);
    const std::string order = PathColorOrder() + id;
    Settled(order);
    Files::Remove(order);
    DeleteCurrentTexture(id);
}

bool FileManager::SaveColorOrder(std::vector<uint32_t> order, const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string path = PathColorOrder() + id;
    if (BackgroundWriter* w = Writer()) {
        w->Write(path, [order = std::move(order)]() -> std::optional<std::vector<uint8_t>> {
            return ColorOrderCodec::Encode(order);
        });
        return true;
    }
    return Files::WriteAtomic(path, ColorOrderCodec::Encode(order));
}

std::optional<std::vector<uint32_t>> FileManager::LoadColorOrder(const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathColorOrder() + id;
    auto bytes = ReadSettledOwnFile(path);
    if (!bytes) return std::nullopt;
    return ColorOrderCodec::Decode(*bytes, path);
}

std::optional<std::vector<uint8_t>> FileManager::LoadGeometryCache(const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathGeometry() + id;
    Settled(path);
    return ReadOwnFile(path);
}

void FileManager::SaveGeometryCache(std::vector<uint8_t> bytes, const std::string& id) {
    SaveGeometryCache([bytes = std::move(bytes)] { return bytes; }, id);
}

void FileManager::SaveGeometryCache(std::function<std::vector<uint8_t>()> encode, const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathGeometry() + id;
    if (BackgroundWriter* w = Writer())
        w->Write(path,
                 [encode = std::move(encode)]() -> std::optional<std::vector<uint8_t>> { return encode(); });
    else
        Files::WriteAtomic(path, encode());
}

void FileManager::DeleteAllFilesById(const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string geometry = PathGeometry() + id;
    Settled(geometry);
    Files::Remove(geometry);
    Files::Remove(PathSVG() + id);
    Files::Remove(PathWhitePNG() + id);
    DeleteCurrentTexture(id);
    const std::string state = PathState() + id;
    Settled(state);
    Files::Remove(state);
    Files::Remove(PathUpdateSVG() + id);
    Files::Remove(PathUpdatePNG() + id);
    const std::string order = PathColorOrder() + id;
    Settled(order);
    Files::Remove(order);
}

std::string FileManager::PathUpdateSVG() {
    return JoinCache("/update_svg_");
}
std::string FileManager::PathUpdatePNG() {
    return JoinCache("/update_png_");
}

bool FileManager::InstallUpdate(const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string geometry = PathGeometry() + id;
    Settled(geometry);
    Files::Remove(geometry);
    bool ok = true;
    for (const auto& [from, to] : {std::pair{PathUpdateSVG() + id, PathSVG() + id},
                                   std::pair{PathUpdatePNG() + id, PathWhitePNG() + id}}) {
        if (!Files::Exists(from)) continue;
        // rename() replaces the entry at the target itself, never what a link there points to.
        if (::rename(from.c_str(), to.c_str()) != 0) {
            Log::Warning("Cannot move " + from + " to " + to + ": " + std::strerror(errno));
            ok = false;
        }
    }
    return ok;
}

std::vector<std::string> FileManager::MoveProgressAside(const std::string& id, const std::string& tag) {
    std::vector<std::string> moved;
    if (!IsValidId(id)) return moved;
    for (const std::string& path : {PathState() + id, PathCurrentTexture() + id, PathColorOrder() + id}) {
        Settled(path);
        if (!Files::Exists(path)) continue;
        const std::string aside = path + ".aside-" + tag;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            moved.push_back(aside);
        } else {
            Log::Warning("Cannot move " + path + " aside: " + std::strerror(errno));
        }
    }
    return moved;
}

}  // namespace hueleaf
