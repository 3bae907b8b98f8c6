// MenuController: runs the menu scene. It shows the category tabs and the grid of picture
// buttons of the current category, shows the loading, connection-error and catalog-error
// indicators on behalf of the catalog manager, opens the colouring scene for a chosen picture and
// the unlock window for a locked premium one, asks new players to accept the terms and offers a
// bonus picture after every few finished pictures.
//
// Its run-wide values live in the game session: the bonus-offer period the remote configuration
// writes is GameTuning::countToBonus, the category shown is MenuState::currentCategory (so a return
// from the colouring scene shows the category chosen before). The controller itself comes with the
// menu scene and registers itself as the session's CatalogMenu when it is created; once its scene
// is gone the catalog manager's calls find no menu and are skipped.
//
// Buttons are not pooled: every category change destroys all picture buttons and makes new ones;
// the tabs are made anew only when the whole menu is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_menu.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace hueleaf {

class CategoryButton;
class ColoringItem;
class ImageButton;
class WindowBonus;
class WindowSettings;
class WindowTerms;
class WindowStorage;
class WindowUnlockImage;

class MenuController : public Component, public CatalogMenu {
  public:
    // Canvas width over height above which the grid gets three columns.
    static constexpr float kWideRatio = 0.71f;
    static constexpr int kWideColumns = 3;

    // The menu scene's controller, as the session knows it; null once its object is gone.
    static MenuController* Instance();

    // Set in the scene.
    Handle<Canvas> canvas;  // its rectangle's width over height decides the column count
    Handle<WindowTerms> windowTerms;
    Handle<GridLayoutGroup> gridLayoutGroup;  // its column count may be changed at start
    Handle<Transform> coloringButtonsContainer;
    Handle<Transform> categoryButtonsContainer;
    Template coloringButtonTemplate;       // carries an ImageButton
    Template categoryButtonTemplate;       // carries a CategoryButton
    Handle<GameObject> loadingDataObject;  // loading indicator
    Handle<GameObject> jsonError;          // catalog-file error indicator
    Handle<WindowBonus> windowBonus;
    Handle<WindowUnlockImage> windowUnlockImage;
    Handle<WindowSettings> windowSettings;
    Handle<WindowStorage> windowStorage;  // preferences kept in memory only
    Handle<GameObject> erorrObject;       // connection-error indicator

    // The picture buttons shown, in catalog order, and the tabs, in category-list order.
    std::vector<Handle<ImageButton>> buttons;
    std::vector<Handle<CategoryButton>> categoryButtons;

    // Registers with the session, offers the bonus when due, opens the terms until accepted and,
    // once a run, the storage window over them when the preferences are kept in memory only.
    void Awake() override;
    // The frame rate cap, the column rule, and the menu from a catalog already loaded.
    void Start() override;

    // What the catalog manager calls.
    void ClearErrors() override;
    void StartConnection() override;
    void EndConnection() override;
    void ConnectionError() override;
    void JsonError() override;
    void InitButtonsInCurrentCategory() override;
    void UpdateButtons() override;

    // What the buttons and windows call.
    void ChangeCategory(const std::string& category);
    void OpenColorScene(std::shared_ptr<ColoringItem> coloringItem);
    void OpenUnlockWindow(std::shared_ptr<ColoringItem> item);

    // Resets the finished-pictures counter and opens the bonus window when an offer is due.
    void CheckBonus();
    // Opens the storage window if the preference store runs in memory and this run has not said so.
    void CheckStorage();
    // Three columns when the canvas is wider than kWideRatio; else the grid keeps its count.
    void ApplyColumnRule();

    void CreateCategoryButtons();
    void UpdateCategoryButtons();
    void CreateColoringButtons();
    void ClearButtons();

    // The settings button.
    void _OpenSettings_();
    // The retry control of the error indicators: the catalog manager loads the catalog again.
    void _RetryLoad_();
};

}  // namespace hueleaf
