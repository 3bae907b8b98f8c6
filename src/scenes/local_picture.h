// A picture item for a drawing that is not in the catalog: a file named on the command line, or
// one the browser's page fetched for its picture= parameter.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "catalog/coloring_item.h"
#include "coloring/coloring_layout.h"

namespace hueleaf {

inline std::shared_ptr<ColoringItem> LocalPictureItem(const std::string& path, std::string svgText) {
    auto item = std::make_shared<ColoringItem>();
    // Its progress is kept under its file name, apart from catalog pictures.
    item->data.id = "local_" + std::filesystem::path(path).stem().string();
    item->data.category = "local";
    item->textAsset = std::move(svgText);
    // The scene is laid out for drawings 2048 units across; one made for another size is fitted.
    item->fitAcross = 2 * ColoringLayout::kDrawingOrigin.x;
    return item;
}

}  // namespace hueleaf
