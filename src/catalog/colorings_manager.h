// ColoringsManager: holds the catalog for the whole run and the picture being coloured.
//
// It lives in the menu scene and keeps itself across scene loads; a copy made by a later load of
// the menu removes itself when it is created, so Instance() is always the first manager. The
// picture the menu opened is the session's PictureRun::currentColoringItem.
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
    static ColoringsManager* Instance();

    std::vector<std::shared_ptr<ColoringItem>> coloringItems;  // the catalog, in catalog order

    void Awake() override;
};

}  // namespace hueleaf
