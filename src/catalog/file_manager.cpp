/*
 * Keeps one set of files per picture id, plus a single catalog file, by appending the id to fixed
 * path prefixes. Downloads (catalog, drawings, white images and their updates) go in the cache
 * folder; progress, colour orders, current images and geometry go in the data folder. An id is
 * checked with IsValidId before it becomes part of a path. When the storage has a
 * BackgroundWriter, saves of data-folder files are queued and return before the file is written,
 * so loads, deletes and renames of those files first wait through Settled. Without a writer the
 * same saves are written before the call returns.
 */
#include "catalog/file_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "catalog/catalog_storage.h"
#include "catalog/color_order.h"
#include "catalog/save_manager.h"
#include "engine/main_thread.h"
#include "platform/files.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

// Waits for a pending background write of `path`, so that what follows sees the newest file.
void Settled(const CatalogStorage& storage, const std::string& path) {
    // With no writer nothing can be pending, since saves then write the file themselves.
    if (BackgroundWriter* w = storage.Writer()) w->WaitFor(path);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Removes one mark at the very start and leaves any other bytes alone, so the text reaches its
// parser beginning with its first real character.
std::string WithoutByteOrderMark(std::string text) {
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

// Adds no separator, so the suffix must bring its own leading slash: a folder "/data" and
// "/geometry_" give "/data/geometry_".
std::string Join(const CatalogStorage& storage, std::string_view suffix) {
    std::string path = storage.DataFolder();
    path += suffix;
    return path;
}

// A downloaded file's path: in the cache folder.
std::string JoinCache(const CatalogStorage& storage, std::string_view suffix) {
    std::string path = storage.CacheFolder();
    path += suffix;
    return path;
}

// The files of the data folder are named by the game: a symlink planted in place of one is not
// followed, and a FIFO or a folder there is logged and read as no file (Files::ReadBytes).
std::optional<std::vector<uint8_t>> ReadOwnFile(const std::string& path) {
    return Files::ReadBytes(path, {.followLinks = false});
}

// The same once a pending background write of the file is done.
std::optional<std::vector<uint8_t>> ReadSettledOwnFile(const CatalogStorage& storage,
                                                       const std::string& path) {
    // The wait has to come before the read; the other way round, a save still in the queue would
    // be missed and older bytes returned.
    Settled(storage, path);
    return ReadOwnFile(path);
}

// The two failures differ for the caller: a file that cannot be read gives null, while one that is
// read but not decoded gives a usable 1 by 1 texture. A null test alone therefore does not detect
// a damaged image.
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
        // Fills the alpha byte as well as the colours, so the single pixel is opaque white.
        std::fill(blank->rgba.begin(), blank->rgba.end(), uint8_t{255});
        return blank;
    }
    return std::make_shared<Texture>(std::move(*decoded));
}

}  // namespace

std::string FileManager::DataFolder(const CatalogStorage& storage) {
    return storage.DataFolder();
}

std::string FileManager::CacheFolder(const CatalogStorage& storage) {
    return storage.CacheFolder();
}

// An id must stay a single file name once appended to a prefix. "cat" and "a..b" pass; "../cat"
// fails on its slash. An empty id would name the bare prefix, and an embedded zero byte would cut
// the path short where it is passed on as a C string.
bool FileManager::IsValidId(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find_first_of("/\\") == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

std::string FileManager::PathJSON(CatalogStorage& storage) {
    return JoinCache(storage, "/info.json");
}
std::string FileManager::PathJSONValidators(CatalogStorage& storage) {
    return JoinCache(storage, "/info.json.validators");
}
// Returns a prefix, not a file: callers append the id, so "7" gives "svg_7" in the cache folder.
// The other per-picture Path methods work the same way.
std::string FileManager::PathSVG(CatalogStorage& storage) {
    return JoinCache(storage, "/svg_");
}
std::string FileManager::PathWhitePNG(CatalogStorage& storage) {
    return JoinCache(storage, "/png_");
}
std::string FileManager::PathCurrentTexture(CatalogStorage& storage) {
    return Join(storage, "/currentTexture_");
}
// This prefix has no underscore at its end, so the id "7" gives "coloringStateData7". Changing it
// would leave records already saved on devices unfound.
std::string FileManager::PathState(CatalogStorage& storage) {
    return Join(storage, "/coloringStateData");
}

std::string FileManager::PathGeometry(CatalogStorage& storage) {
    return Join(storage, "/geometry_");
}

std::string FileManager::PathColorOrder(CatalogStorage& storage) {
    return Join(storage, "/colorOrder_");
}

// Tests presence only; the content may still be unusable as a catalog.
bool FileManager::JSONFileExists(CatalogStorage& storage) {
    return Files::Exists(PathJSON(storage));
}

// A missing file and an empty one both come back as an empty string; only the missing or
// unreadable one is logged.
std::string FileManager::GetInfoJSON(CatalogStorage& storage) {
    const std::string path = PathJSON(storage);
    auto bytes = ReadOwnFile(path);
    if (!bytes) {
        Log::Warning("No catalog file at " + path);
        return {};
    }
    return WithoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
}

// Written directly, not through the background writer, which is why GetInfoJSON reads without
// waiting.
bool FileManager::SetInfoJSON(CatalogStorage& storage, std::string_view text) {
    return Files::WriteAtomic(PathJSON(storage), text);
}

// The validators go together with the catalog they describe, so they never outlive it after this
// call.
void FileManager::DeleteJSON(CatalogStorage& storage) {
    Files::Remove(PathJSON(storage));
    Files::Remove(PathJSONValidators(storage));
}

bool FileManager::IsSvgAvailable(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return false;
    // The question can change the record: when the file is gone, the downloaded flag is cleared
    // before it is read back. The reverse is not repaired, so a file present without its flag
    // still counts as unavailable.
    if (!Files::Exists(PathSVG(storage) + id)) SaveManager::SetSvgDownloaded(storage, id, false);
    return SaveManager::IsSvgDownloaded(storage, id);
}

bool FileManager::IsPngAvailable(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return false;
    // Same rule as for drawings: a vanished file clears its flag, and the flag gives the answer.
    if (!Files::Exists(PathWhitePNG(storage) + id)) SaveManager::SetPngDownloaded(storage, id, false);
    return SaveManager::IsPngDownloaded(storage, id);
}

// No value means a bad id or an unreadable file; an empty file gives an empty string instead.
std::optional<std::string> FileManager::LoadSvg(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    auto bytes = ReadOwnFile(PathSVG(storage) + id);
    if (!bytes) return std::nullopt;
    return WithoutByteOrderMark(std::string(bytes->begin(), bytes->end()));
}

std::shared_ptr<Texture> FileManager::LoadWhiteTexture(CatalogStorage& storage, const std::string& id,
                                                       const PngDecodeLimits& limits) {
    if (!IsValidId(id)) {
        Log::Error("No white image for the id '" + id + "': not a file name");
        return nullptr;
    }
    return LoadTexture(PathWhitePNG(storage) + id, limits);
}

std::shared_ptr<Texture> FileManager::LoadCurrentTexture(CatalogStorage& storage, const std::string& id,
                                                         const PngDecodeLimits& limits) {
    if (!IsValidId(id)) {
        Log::Error("No current-state image for the id '" + id + "': not a file name");
        return nullptr;
    }
    const std::string path = PathCurrentTexture(storage) + id;
    // Unlike the white image, this file may still be in the writer's queue, so the newest save
    // must land before it is decoded.
    Settled(storage, path);
    return LoadTexture(path, limits);
}

bool FileManager::IsCurrentTextureExists(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string path = PathCurrentTexture(storage) + id;
    // Without this wait, an image saved a moment ago for the first time could be reported as
    // absent.
    Settled(storage, path);
    return Files::Exists(path);
}

namespace {

// The current-state image as PNG, encoded a band of rows at a time (fast, and about as small as
// libpng's default on drawings); empty, with a log line, when it cannot be.
std::vector<uint8_t> EncodeCurrentTexture(const Texture& texture, const std::string& path) {
    std::vector<uint8_t> png;
    const bool ok = EncodePngInBands(texture,
                                     [&](const uint8_t* data, size_t size) {
                                         png.insert(png.end(), data, data + size);
                                         return true;
                                     },
                                     {.threads = 1});
    if (!ok) {
        Log::Error("Cannot encode the current-state image " + path);
        // Drops any bands already collected, so callers can take an empty result as failure and
        // never store a partial PNG.
        return {};
    }
    return png;
}

}  // namespace

// Copies the pixels because the queued encoding may run after the caller's texture has changed or
// gone. At four bytes a pixel, a 2048 by 2048 image copies 16 MiB; the shared overload avoids
// that.
bool FileManager::SaveCurrentTexture(CatalogStorage& storage, const Texture& texture, const std::string& id) {
    return SaveCurrentTexture(storage, std::make_shared<const Texture>(texture), id);
}

// With a writer, true means only that the save was queued, and a later encoding failure shows just
// in the log. The texture is shared, not copied, so its pixels must not change until the encoding
// is done.
bool FileManager::SaveCurrentTexture(CatalogStorage& storage, std::shared_ptr<const Texture> texture,
                                     const std::string& id) {
    if (!IsValidId(id) || !texture) return false;
    const std::string path = PathCurrentTexture(storage) + id;
    if (BackgroundWriter* w = storage.Writer()) {
        // Encoded on the writer's thread too.
        w->Write(path, [image = std::move(texture), path]() -> std::optional<std::vector<uint8_t>> {
            std::vector<uint8_t> png = EncodeCurrentTexture(*image, path);
            // An empty result is passed on as no value, so it is not mistaken for a file of zero
            // bytes.
            if (png.empty()) return std::nullopt;
            return png;
        });
        return true;
    }
    const std::vector<uint8_t> png = EncodeCurrentTexture(*texture, path);
    // The write is skipped when encoding failed, which leaves the previously saved image in place.
    return !png.empty() && Files::WriteAtomic(path, png);
}

void FileManager::DeleteCurrentTexture(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathCurrentTexture(storage) + id;
    // A write still queued would otherwise bring the file back after its removal.
    Settled(storage, path);
    Files::Remove(path);
}

void FileManager::DeleteWhiteTexture(CatalogStorage& storage, const std::string& id) {
    if (IsValidId(id)) Files::Remove(PathWhitePNG(storage) + id);
}

bool FileManager::SaveState(CatalogStorage& storage, const SaveData& data, const std::string& id) {
    return SaveState(storage, data, id, {});
}

// When onSaved runs depends on the path taken. For a bad id or without a writer it is called
// before this method returns; with a writer it is posted to the main thread once the write has
// ended. In that last case the returned true means queued, and only onSaved tells whether the file
// was written.
bool FileManager::SaveState(CatalogStorage& storage, const SaveData& data, const std::string& id,
                            std::function<void(bool)> onSaved) {
    if (!IsValidId(id)) {
        if (onSaved) onSaved(false);
        return false;
    }
    const std::string path = PathState(storage) + id;
    // The codec's settings as they are now: the writer's thread reads none of the storage.
    std::string libraryName = storage.CodecSettings().libraryName;
    if (BackgroundWriter* w = storage.Writer()) {
        BackgroundWriter::Done done;
        // With no callback, `done` stays empty and nothing is posted.
        if (onSaved)
            done = [onSaved = std::move(onSaved)](bool written) {
                // The completion only posts, so the caller's code runs on the main thread
                // whichever thread reports the write.
                MainThread::Post([onSaved, written] { onSaved(written); });
            };
        w->Write(
            path,
            [data, libraryName = std::move(libraryName)]() -> std::optional<std::vector<uint8_t>> {
                return SaveDataCodec::Encode(data, libraryName);
            },
            std::move(done));
        return true;
    }
    const bool written = Files::WriteAtomic(path, SaveDataCodec::Encode(data, libraryName));
    if (onSaved) onSaved(written);
    return written;
}

std::optional<SaveData> FileManager::LoadState(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathState(storage) + id;
    Settled(storage, path);
    // Missing: no progress yet, quietly; a folder, FIFO or symlink in its place is logged.
    auto bytes = ReadOwnFile(path);
    if (!bytes) return std::nullopt;
    // A file that is not a valid record is reported and left in place; the next save replaces it.
    return SaveDataCodec::Decode(*bytes, path);
}

// Forgets the player's progress only: the record, the colour order and the current image. The
// drawing, the white image and the geometry stay, so the picture can be started again without a
// download.
void FileManager::DeleteStateData(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathState(storage) + id;
    Settled(storage, path);
    Files::Remove(path);
    const std::string order = PathColorOrder(storage) + id;
    Settled(storage, order);
    Files::Remove(order);
    DeleteCurrentTexture(storage, id);
}

bool FileManager::SaveColorOrder(CatalogStorage& storage, std::vector<uint32_t> order,
                                 const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string path = PathColorOrder(storage) + id;
    if (BackgroundWriter* w = storage.Writer()) {
        w->Write(path, [order = std::move(order)]() -> std::optional<std::vector<uint8_t>> {
            return ColorOrderCodec::Encode(order);
        });
        return true;
    }
    return Files::WriteAtomic(path, ColorOrderCodec::Encode(order));
}

std::optional<std::vector<uint32_t>> FileManager::LoadColorOrder(CatalogStorage& storage,
                                                                 const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathColorOrder(storage) + id;
    auto bytes = ReadSettledOwnFile(storage, path);
    if (!bytes) return std::nullopt;
    return ColorOrderCodec::Decode(*bytes, path);
}

// Returns the stored bytes as they are, with no check of their content; that is left to the
// caller.
std::optional<std::vector<uint8_t>> FileManager::LoadGeometryCache(CatalogStorage& storage,
                                                                   const std::string& id) {
    if (!IsValidId(id)) return std::nullopt;
    const std::string path = PathGeometry(storage) + id;
    Settled(storage, path);
    return ReadOwnFile(path);
}

void FileManager::SaveGeometryCache(CatalogStorage& storage, std::vector<uint8_t> bytes,
                                    const std::string& id) {
    // Wraps finished bytes as an encoder so both overloads share one path. The lambda hands out a
    // copy on each call and keeps its own.
    SaveGeometryCache(
        storage, [bytes = std::move(bytes)] { return bytes; }, id);
}

// `encode` runs on the writer's side when there is one, else right here, so it must own whatever
// it reads. The result of the write is not returned.
void FileManager::SaveGeometryCache(CatalogStorage& storage, std::function<std::vector<uint8_t>()> encode,
                                    const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string path = PathGeometry(storage) + id;
    if (BackgroundWriter* w = storage.Writer())
        w->Write(path,
                 [encode = std::move(encode)]() -> std::optional<std::vector<uint8_t>> { return encode(); });
    else
        Files::WriteAtomic(path, encode());
}

// Files saved through the writer are waited for before removal; downloads are removed directly.
// The downloaded flags are not touched here: IsSvgAvailable and IsPngAvailable clear them when
// next asked. Copies made by MoveProgressAside have other names and stay.
void FileManager::DeleteAllFilesById(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return;
    const std::string geometry = PathGeometry(storage) + id;
    Settled(storage, geometry);
    Files::Remove(geometry);
    Files::Remove(PathSVG(storage) + id);
    Files::Remove(PathWhitePNG(storage) + id);
    DeleteCurrentTexture(storage, id);
    const std::string state = PathState(storage) + id;
    Settled(storage, state);
    Files::Remove(state);
    Files::Remove(PathUpdateSVG(storage) + id);
    Files::Remove(PathUpdatePNG(storage) + id);
    const std::string order = PathColorOrder(storage) + id;
    Settled(storage, order);
    Files::Remove(order);
}

std::string FileManager::PathUpdateSVG(CatalogStorage& storage) {
    return JoinCache(storage, "/update_svg_");
}
std::string FileManager::PathUpdatePNG(CatalogStorage& storage) {
    return JoinCache(storage, "/update_png_");
}

// Moves whichever update files exist over the current ones. True also when there was none to move;
// false when at least one move failed, though the other may have succeeded.
bool FileManager::InstallUpdate(CatalogStorage& storage, const std::string& id) {
    if (!IsValidId(id)) return false;
    const std::string geometry = PathGeometry(storage) + id;
    Settled(storage, geometry);
    // Removed before the drawing is replaced, so geometry cached for the old drawing is not found
    // beside the new one. If a move then fails, only the cached bytes are lost.
    Files::Remove(geometry);
    bool ok = true;
    for (const auto& [from, to] : {std::pair{PathUpdateSVG(storage) + id, PathSVG(storage) + id},
                                   std::pair{PathUpdatePNG(storage) + id, PathWhitePNG(storage) + id}}) {
        // An update may hold just one of the two files, so an absent one is skipped and not
        // counted as a failure.
        if (!Files::Exists(from)) continue;
        // rename() replaces the entry at the target itself, never what a link there points to.
        if (::rename(from.c_str(), to.c_str()) != 0) {
            Log::Warning("Cannot move " + from + " to " + to + ": " + std::strerror(errno));
            // The loop goes on to the other file, and the one that failed to move stays under its
            // update name.
            ok = false;
        }
    }
    return ok;
}

// Renames the progress files within their folder and returns the new paths of those that moved.
// With the tag "v2", "coloringStateData7" becomes "coloringStateData7.aside-v2". Missing files are
// left out of the list, and so are failed moves, which are logged.
std::vector<std::string> FileManager::MoveProgressAside(CatalogStorage& storage, const std::string& id,
                                                        const std::string& tag) {
    std::vector<std::string> moved;
    if (!IsValidId(id)) return moved;
    for (const std::string& path :
         {PathState(storage) + id, PathCurrentTexture(storage) + id, PathColorOrder(storage) + id}) {
        // A save landing after the rename would recreate the file under its old name, and the
        // picture would seem to have progress again.
        Settled(storage, path);
        if (!Files::Exists(path)) continue;
        const std::string aside = path + ".aside-" + tag;
        // Using a tag again for the same id replaces the earlier aside file, as rename() does on
        // POSIX systems, so a distinct tag is needed to keep both.
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            moved.push_back(aside);
        } else {
            Log::Warning("Cannot move " + path + " aside: " + std::strerror(errno));
        }
    }
    return moved;
}

}  // namespace hueleaf
