// The local file store: every file the game keeps in the data folder, and the downloads it keeps
// in the cache folder (the data folder too unless SetCacheFolder names another).
//
//   catalog file           <cache>/info.json
//   drawing (SVG text)     <cache>/svg_<id>
//   white image (PNG)      <cache>/png_<id>
//   current-state image    <data>/currentTexture_<id>
//   progress file          <data>/coloringStateData<id>     (a SaveData record, catalog/save_data.h)
//   colour order           <data>/colorOrder_<id>           (catalog/color_order.h)
//   tessellation cache     <data>/geometry_<id>             (catalog/geometry_cache.h)
//
// The data folder is set once at start (SetDataFolder); every path is joined anew at each call.
// An id addresses a file only when it is a plain file-name part: not empty, without '/' or '\\',
// and not "." or "..". Any other id behaves as if its files did not exist: checks answer false,
// loads answer none, saves and deletes touch nothing.
//
// A drawing or white image counts as available only when its file exists and its downloaded flag
// (SaveManager) is set; the check clears the flag when the file is missing.
//
// Every write that replaces a file is atomic (platform/files.h): a crash mid-write keeps the old
// file. All operations are static and meant for the main thread. With a background writer set
// (SetWriter), progress files and current-state images are written on its thread: the save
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

class FileManager {
  public:
    // The app's writable persistent folder (no trailing '/' needed). Set once at start.
    static void SetDataFolder(std::string folder);
    static std::string DataFolder();
    // Where downloads go: files the game fetches again when they are gone. Empty (the default):
    // the data folder. Set once at start.
    static void SetCacheFolder(std::string folder);
    static std::string CacheFolder();
    // The writer of progress files and current-state images (null: written at once, on the
    // calling thread). Set once at start, and back to null before the writer goes.
    static void SetWriter(BackgroundWriter* writer);
    // Sets the writer for its lifetime, then back to none.
    struct WriterScope {
        explicit WriterScope(BackgroundWriter& writer) { SetWriter(&writer); }
        ~WriterScope() { SetWriter(nullptr); }
        WriterScope(const WriterScope&) = delete;
        WriterScope& operator=(const WriterScope&) = delete;
    };

    // Whether `id` may name a per-picture file (see above).
    static bool IsValidId(std::string_view id);

    static std::string PathJSON();            // <cache>/info.json
    static std::string PathJSONValidators();  // <cache>/info.json.validators (its ETag, Last-Modified)
    static std::string PathSVG();             // <cache>/svg_           (+ id)
    static std::string PathWhitePNG();        // <cache>/png_           (+ id)
    static std::string PathCurrentTexture();  // <data>/currentTexture_ (+ id)
    static std::string PathState();           // <data>/coloringStateData (+ id)
    static std::string PathGeometry();        // <data>/geometry_       (+ id)
    static std::string PathColorOrder();      // <data>/colorOrder_     (+ id)

    // Catalog file.
    static bool JSONFileExists();
    // The whole catalog file as UTF-8 text (a leading byte-order mark is dropped); empty when the
    // file is missing or unreadable (logged).
    static std::string GetInfoJSON();
    // Replaces the catalog file with `text` (UTF-8, no byte-order mark). False when it failed.
    static bool SetInfoJSON(std::string_view text);
    static void DeleteJSON();

    // Availability of the downloaded files (file present and downloaded flag set).
    static bool IsSvgAvailable(const std::string& id);
    static bool IsPngAvailable(const std::string& id);

    // The drawing as UTF-8 text (a leading byte-order mark is dropped), or none if it is missing.
    static std::optional<std::string> LoadSvg(const std::string& id);

    // The white / current-state image decoded from PNG (RGBA8, no mip maps, sized by the image).
    // A missing or unreadable file gives null with an error line: callers check availability or
    // existence first. Bytes that are not a valid PNG, or an image beyond `limits`, give a 1x1
    // texture and a warning line.
    static std::shared_ptr<Texture> LoadWhiteTexture(const std::string& id,
                                                     const PngDecodeLimits& limits = {});
    static std::shared_ptr<Texture> LoadCurrentTexture(const std::string& id,
                                                       const PngDecodeLimits& limits = {});

    static bool IsCurrentTextureExists(const std::string& id);
    // Encodes `texture` as PNG and replaces the current-state image. False when it failed (with a
    // writer: when it could not be handed over; the writer logs a failed write).
    static bool SaveCurrentTexture(const Texture& texture, const std::string& id);
    // The same for a texture that stays unchanged: the writer shares it instead of copying it.
    static bool SaveCurrentTexture(std::shared_ptr<const Texture> texture, const std::string& id);
    static void DeleteCurrentTexture(const std::string& id);
    // Deletes the white image; its downloaded flag is left as it is.
    static void DeleteWhiteTexture(const std::string& id);

    // Progress file. SaveState replaces it atomically (false when it could not be written; the
    // old file is then intact). LoadState gives none when there is no file, when it holds another
    // class or a null object, and when it is truncated or malformed (logged).
    static bool SaveState(const SaveData& data, const std::string& id);
    // The same, and `onSaved(written)` once the record is on disk (or could not be written): at
    // once without a background writer, else on the main thread (MainThread::Post) after the
    // writer has made the write, or the newer one of the same file that replaced it.
    static bool SaveState(const SaveData& data, const std::string& id, std::function<void(bool)> onSaved);
    static std::optional<SaveData> LoadState(const std::string& id);
    // Deletes the progress file, the colour order, then the current-state image.
    static void DeleteStateData(const std::string& id);

    // The colour order (part indices, first coloured first) kept beside the progress file, written
    // as the progress file is (atomically, through the background writer when there is one). Load
    // gives none when there is no file or it is not a whole order file (logged).
    static bool SaveColorOrder(std::vector<uint32_t> order, const std::string& id);
    static std::optional<std::vector<uint32_t>> LoadColorOrder(const std::string& id);

    // The tessellation cache file's bytes (none when there is none), and its replacement (through
    // the background writer when there is one).
    static std::optional<std::vector<uint8_t>> LoadGeometryCache(const std::string& id);
    static void SaveGeometryCache(std::vector<uint8_t> bytes, const std::string& id);
    // The same, with the bytes made by `encode`: on the background writer's thread when there is
    // one (the caller does not wait for the encoding either), else here.
    static void SaveGeometryCache(std::function<std::vector<uint8_t>()> encode, const std::string& id);

    // Deletes the drawing, the white image, the current-state image, the progress file, the colour
    // order and the tessellation cache (and a new version's files still arriving).
    // The downloaded flags are left as they are.
    static void DeleteAllFilesById(const std::string& id);

    // A new version of a picture's drawing and white image arrives beside the kept ones, under
    // these names, and replaces them (InstallUpdate) only once both are whole.
    static std::string PathUpdateSVG();  // <cache>/update_svg_ (+ id)
    static std::string PathUpdatePNG();  // <cache>/update_png_ (+ id)
    // Moves the files of `id`'s update that are there over its drawing and white image, and drops
    // the tessellation cache of the old drawing. False (logged) when a move failed.
    static bool InstallUpdate(const std::string& id);
    // Moves the progress file, the current-state image and the colour order aside, as
    // "<name>.aside-<tag>" (kept, never deleted: a replaced one of the same tag goes), so the
    // picture starts afresh. The names the files went to, empty when there were none.
    static std::vector<std::string> MoveProgressAside(const std::string& id, const std::string& tag);
};

}  // namespace hueleaf
