// The local file store: every file the game keeps in the data folder, and the downloads it keeps
// in the cache folder (the data folder too unless the storage names another).
//
//   catalog file           <cache>/info.json
//   drawing (SVG text)     <cache>/svg_<id>
//   white image (PNG)      <cache>/png_<id>
//   current-state image    <data>/currentTexture_<id>
//   progress file          <data>/coloringStateData<id>     (a SaveData record, catalog/save_data.h)
//   colour order           <data>/colorOrder_<id>           (catalog/color_order.h)
//   tessellation cache     <data>/geometry_<id>             (catalog/geometry_cache.h)
//
// Every operation works on the storage it is given (catalog/catalog_storage.h): its data folder,
// its downloads' folder, its writer and its preference store. Every path is joined anew at each
// call.
//
// An id addresses a file only when it is a plain file-name part: not empty, without '/' or '\\',
// and not "." or "..". Any other id behaves as if its files did not exist: checks answer false,
// loads answer none, saves and deletes touch nothing.
//
// A drawing or white image counts as available only when its file exists and its downloaded flag
// (SaveManager) is set; the check clears the flag when the file is missing.
//
// Every write that replaces a file is atomic (platform/files.h): a crash mid-write keeps the old
// file. All operations are static and meant for the main thread. With a background writer in
// the storage, progress files and current-state images are written on its thread: the save
// returns at once, and every read, check or delete of such a file first waits for its pending
// write, so callers see the newest content as if the save had been made at once. Without one
// they are written at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/background_writer.h"
#include "catalog/save_data.h"
#include "platform/graphics.h"
#include "vector/png.h"

namespace hueleaf {

class CatalogStorage;

class FileManager {
  public:
    // The storage's folders (CatalogStorage::DataFolder, CacheFolder).
    static std::string DataFolder(const CatalogStorage& storage);
    static std::string CacheFolder(const CatalogStorage& storage);

    // Whether `id` may name a per-picture file (see above).
    static bool IsValidId(std::string_view id);

    static std::string PathJSON(CatalogStorage& storage);  // <cache>/info.json
    static std::string PathJSONValidators(
        CatalogStorage& storage);  // <cache>/info.json.validators (its ETag, Last-Modified)
    static std::string PathSVG(CatalogStorage& storage);             // <cache>/svg_           (+ id)
    static std::string PathWhitePNG(CatalogStorage& storage);        // <cache>/png_           (+ id)
    static std::string PathCurrentTexture(CatalogStorage& storage);  // <data>/currentTexture_ (+ id)
    static std::string PathState(CatalogStorage& storage);           // <data>/coloringStateData (+ id)
    static std::string PathGeometry(CatalogStorage& storage);        // <data>/geometry_       (+ id)
    static std::string PathColorOrder(CatalogStorage& storage);      // <data>/colorOrder_     (+ id)

    // Catalog file.
    static bool JSONFileExists(CatalogStorage& storage);
    // The whole catalog file as UTF-8 text (a leading byte-order mark is dropped); empty when the
    // file is missing or unreadable (logged).
    static std::string GetInfoJSON(CatalogStorage& storage);
    // Replaces the catalog file with `text` (UTF-8, no byte-order mark). False when it failed.
    static bool SetInfoJSON(CatalogStorage& storage, std::string_view text);
    static void DeleteJSON(CatalogStorage& storage);

    // Availability of the downloaded files (file present and downloaded flag set).
    static bool IsSvgAvailable(CatalogStorage& storage, const std::string& id);
    static bool IsPngAvailable(CatalogStorage& storage, const std::string& id);

    // The drawing as UTF-8 text (a leading byte-order mark is dropped), or none if it is missing.
    static std::optional<std::string> LoadSvg(CatalogStorage& storage, const std::string& id);

    // The white / current-state image decoded from PNG (RGBA8, no mip maps, sized by the image).
    // A missing or unreadable file gives null with an error line: callers check availability or
    // existence first. Bytes that are not a valid PNG, or an image beyond `limits`, give a 1x1
    // texture and a warning line.
    static std::shared_ptr<Texture> LoadWhiteTexture(CatalogStorage& storage, const std::string& id,
                                                     const PngDecodeLimits& limits = {});
    static std::shared_ptr<Texture> LoadCurrentTexture(CatalogStorage& storage, const std::string& id,
                                                       const PngDecodeLimits& limits = {});

    static bool IsCurrentTextureExists(CatalogStorage& storage, const std::string& id);
    // Encodes `texture` as PNG and replaces the current-state image. False when it failed (with a
    // writer: when it could not be handed over; the writer logs a failed write).
    static bool SaveCurrentTexture(CatalogStorage& storage, const Texture& texture, const std::string& id);
    // The same for a texture that stays unchanged: the writer shares it instead of copying it.
    static bool SaveCurrentTexture(CatalogStorage& storage, std::shared_ptr<const Texture> texture,
                                   const std::string& id);
    static void DeleteCurrentTexture(CatalogStorage& storage, const std::string& id);
    // Deletes the white image; its downloaded flag is left as it is.
    static void DeleteWhiteTexture(CatalogStorage& storage, const std::string& id);

    // Progress file. SaveState replaces it atomically (false when it could not be written; the
    // old file is then intact). LoadState gives none when there is no file, when it holds another
    // class or a null object, and when it is truncated or malformed (logged).
    static bool SaveState(CatalogStorage& storage, const SaveData& data, const std::string& id);
    // The same, and `onSaved(written)` once the record is on disk (or could not be written): at
    // once without a background writer, else on the main thread (MainThread::Post) after the
    // writer has made the write, or the newer one of the same file that replaced it.
    static bool SaveState(CatalogStorage& storage, const SaveData& data, const std::string& id,
                          std::function<void(bool)> onSaved);
    static std::optional<SaveData> LoadState(CatalogStorage& storage, const std::string& id);
    // Deletes the progress file, the colour order, then the current-state image.
    static void DeleteStateData(CatalogStorage& storage, const std::string& id);

    // The colour order (part indices, first coloured first) kept beside the progress file, written
    // as the progress file is (atomically, through the background writer when there is one). Load
    // gives none when there is no file or it is not a whole order file (logged).
    static bool SaveColorOrder(CatalogStorage& storage, std::vector<uint32_t> order, const std::string& id);
    static std::optional<std::vector<uint32_t>> LoadColorOrder(CatalogStorage& storage,
                                                               const std::string& id);

    // The tessellation cache file's bytes (none when there is none), and its replacement (through
    // the background writer when there is one).
    static std::optional<std::vector<uint8_t>> LoadGeometryCache(CatalogStorage& storage,
                                                                 const std::string& id);
    static void SaveGeometryCache(CatalogStorage& storage, std::vector<uint8_t> bytes, const std::string& id);
    // The same, with the bytes made by `encode`: on the background writer's thread when there is
    // one (the caller does not wait for the encoding either), else here.
    static void SaveGeometryCache(CatalogStorage& storage, std::function<std::vector<uint8_t>()> encode,
                                  const std::string& id);

    // Deletes the drawing, the white image, the current-state image, the progress file, the colour
    // order and the tessellation cache (and a new version's files still arriving).
    // The downloaded flags are left as they are.
    static void DeleteAllFilesById(CatalogStorage& storage, const std::string& id);

    // A new version of a picture's drawing and white image arrives beside the kept ones, under
    // these names, and replaces them (InstallUpdate) only once both are whole.
    static std::string PathUpdateSVG(CatalogStorage& storage);  // <cache>/update_svg_ (+ id)
    static std::string PathUpdatePNG(CatalogStorage& storage);  // <cache>/update_png_ (+ id)
    // Moves the files of `id`'s update that are there over its drawing and white image, and drops
    // the tessellation cache of the old drawing. False (logged) when a move failed.
    static bool InstallUpdate(CatalogStorage& storage, const std::string& id);
    // Moves the progress file, the current-state image and the colour order aside, as
    // "<name>.aside-<tag>" (kept, never deleted: a replaced one of the same tag goes), so the
    // picture starts afresh. The names the files went to, empty when there were none.
    static std::vector<std::string> MoveProgressAside(CatalogStorage& storage, const std::string& id,
                                                      const std::string& tag);
};

}  // namespace hueleaf
