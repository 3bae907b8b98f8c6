// ColoringsManager: holds the catalog for the whole run and the picture being coloured.
//
// It lives in the menu scene and keeps itself across scene loads; a copy made by a later load of
// the menu removes itself when it is created, so Instance() is always the first manager.
// currentColoringItem is the picture the menu opened; the colouring scene reads it.
#pragma once

#include <memory>
#include <vector>

#include "catalog/coloring_item.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace hueleaf {

class ColoringsManager : public Component {
  public:
    // The surviving manager (null before the menu scene made one, or once it is gone).
    static ColoringsManager* Instance() { return _instance.get(); }

    // The picture being coloured: set by the menu before it loads the colouring scene. Shared
    // with the catalog list, so it stays valid whatever happens to the list.
    static inline std::shared_ptr<ColoringItem> currentColoringItem;

    std::vector<std::shared_ptr<ColoringItem>> coloringItems;  // the catalog, in catalog order

    void Awake() override;

  private:
    static inline Handle<ColoringsManager> _instance;
};

}  // namespace hueleaf
