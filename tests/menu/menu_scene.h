// The real menu scene built headless, on the colouring tests' fixture (scripted window, data
// folder, in-memory preferences). The catalog is a list of items handed to a catalog manager made
// before the scene, as debug items, so nothing is downloaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/colorings_manager.h"
#include "coloring_scene.h"
#include "menu/category_button.h"
#include "menu/image_button.h"
#include "menu/menu_controller.h"

namespace hueleaf::menu_test {

// What of a picture is on the device.
struct Files {
    bool white = true;      // the white image
    bool drawing = true;    // the drawing
    bool progress = false;  // a progress record and its current-state image
};

class MenuScene : public coloring_test::ColoringScene {
  protected:
    void SetUp() override;

    // An item of the catalog, with its files written into the data folder as `files` says.
    std::shared_ptr<ColoringItem> AddItem(const std::string& id, const std::string& category,
                                          Files files = {}, bool premium = false, bool bonus = false);
    // Loads the menu scene over the catalog made so far and runs its first frames.
    void OpenMenu();
    // Runs the frames of a menu load requested already.
    void MenuShown();

    MenuController& Menu() const;
    ColoringsManager& Manager() const;
    // The picture buttons and the tabs now shown, in order.
    std::vector<ImageButton*> PictureButtons() const;
    std::vector<CategoryButton*> Tabs() const;
    ImageButton* ButtonOf(const std::string& id) const;
    // A tap on the centre of a UI object, through the scripted window.
    void TapOn(const Component& c);

    // A small drawing of two colours.
    static std::string Drawing();

    std::vector<std::shared_ptr<ColoringItem>> catalog;
};

}  // namespace hueleaf::menu_test
