// ColoringsManager: holds the catalog for the whole run and the picture being coloured.
//
// It lives in the menu scene and keeps itself across scene loads; a copy made by a later load of
// the menu removes itself when it is created, so Instance() is always the first manager. The
// picture the menu opened is the session's PictureRun::currentColoringItem.
//
// At its first frame it fetches the catalog file through the cloud downloads, parses it once per
// run, has the menu (the session's CatalogMenu) build its tabs and grid, and runs a download pass
// for every missing white image and drawing. Each finished download refreshes the menu's
// buttons. Main thread only; completions arrive through the main-thread queue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/coloring_item.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace hueleaf {

class ColoringsManager : public Component {
  public:
    // The surviving manager (null before the menu scene made one, or once it is gone).
    static ColoringsManager* Instance();

    bool dataLoaded = false;    // the catalog was parsed in this run
    bool isDebugItems = false;  // the catalog is `debugColoringItems` and nothing is downloaded
    std::vector<std::shared_ptr<ColoringItem>> debugColoringItems;
    std::vector<std::shared_ptr<ColoringItem>> coloringItems;  // the catalog, in catalog order
    std::vector<std::string> pngLoadQueue;  // white images being downloaded in the current pass
    std::vector<std::string> svgLoadQueue;  // drawings missing in the current pass

    void Awake() override;
    void Start() override;

    // Parses the catalog if needed, then builds the menu and runs a download pass.
    void InitData();
    // Logs "Retry load data..." and runs the catalog load again.
    void RetryLoadColoringData();
    // Switches to the debug catalog and builds the menu from it; downloads nothing.
    void LoadDebugData();

    // The first item with this id; null for an empty catalog or an id no item has.
    std::shared_ptr<ColoringItem> ItemById(const std::string& id) const;
    // Every category name once, in order of first appearance (empty names count).
    std::vector<std::string> CategoryList() const;
    // The items listing this category (exact match), in catalog order.
    std::vector<std::shared_ptr<ColoringItem>> ColoringItemsByCategory(const std::string& categoryName) const;
    // A random bonus picture that is still locked, or null.
    std::shared_ptr<ColoringItem> RandomBonusColoringItem() const;
    // Deletes every catalog picture's local files and the catalog file.
    void ClearData();
};

}  // namespace hueleaf
