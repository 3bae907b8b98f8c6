// The player's own pictures: drawings imported from files (hueleaf --import), made pictures by
// the page import and kept in the data folder as downloaded pictures are (the drawing, the white
// image, progress and thumbnails under the picture's id, "own_N"), listed newest first in
//
//   <data>/own_pictures.json   {"version": 1, "pictures": [{"id": "own_2", "name": "cat"}, ...]}
//
// apart from the downloaded catalog, whose file is never touched. They form the category "Мои".
// Main thread only (the files go through FileManager and SaveManager, in the storage given).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_records.h"

namespace hueleaf {

class CatalogStorage;
class ColoringItem;
struct PageImportResult;

inline constexpr const char* kOwnCategory = "Мои";
// Own pictures are loaded fitted to this many units across, the shorter side centred, as the
// colouring scene lays out a square drawing (an imported page keeps its own proportions).
inline constexpr float kOwnPictureAcross = 2048.0f;

struct OwnPictureImport {
    std::shared_ptr<ColoringItem> item;  // the new picture; null when it was not made
    std::string error;                   // why not, in Russian, for the screen
    std::vector<std::string> report;     // what the import did and dropped (for the log)
};

class OwnPictures {
  public:
    static std::string ListPath(const CatalogStorage& storage);
    // The listed pictures, newest first, as catalog entries of the category "Мои". A list that
    // cannot be read is logged and reads as empty (it stays as it is until the next import).
    static std::vector<ColoringItemData> List(const CatalogStorage& storage);
    // An item for a listed picture, loaded as own pictures are (fitted, centred).
    static std::shared_ptr<ColoringItem> MakeItem(ColoringItemData data);
    // Makes a picture of the drawing `svgText` named `name` (a file's stem), stores it and lists
    // it first.
    static OwnPictureImport Import(CatalogStorage& storage, std::string_view svgText, const std::string& name,
                                   uint32_t seed = 1);
    // The second half of Import, for a page imported elsewhere (ImportPage on a job): stores and
    // lists it, or says why not.
    static OwnPictureImport Keep(CatalogStorage& storage, const PageImportResult& page,
                                 const std::string& name);
    // Deletes the picture's files and its entry; false when it is not listed or the list cannot
    // be written.
    static bool Remove(CatalogStorage& storage, const std::string& id);
};

}  // namespace hueleaf
