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
// The grid is recycled: it has buttons for the rows in view and one more, however long the
// category is. As the grid scrolls, the buttons of rows gone out of view are bound to the items of
// the rows coming in (only those rebind) and the grid places them at their items' cells; the
// catalog manager is told which pictures are in view, and near it, so it fetches their files
// first. Thumbnails of pictures scrolled far away are let go (kHeldThumbnails are kept). When the
// window changes size the columns are counted again and the grid laid out anew, the picture at the
// top of the view staying there. A tap on
// a picture whose drawing is not on the device fetches it, with the button's loading ring turning,
// and opens the picture when it arrives. The tabs are made anew only when the whole menu is built.
//
// A long press on one of the player's own pictures in their tab asks whether to remove it
// (windowRemove); on yes its files and entry go and the menu is built again (without the tab
// "Мои" once it is empty, the first tab shown then). A long press on a catalog picture does
// nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_menu.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/signal.h"

namespace hueleaf {

class CategoryButton;
class ColoringItem;
class ImageButton;
class WindowBonus;
class WindowConfirm;
class WindowSettings;
class WindowTerms;
class WindowStorage;
class WindowUnlockImage;

class MenuController : public Component, public CatalogMenu {
  public:
    // Canvas width over height above which the grid gets three columns.
    static constexpr float kWideRatio = 0.71f;
    static constexpr int kWideColumns = 3;
    // On a wide screen, columns enough that no card is wider than this many points (a desktop
    // window gets cards of about 200 to 320 points instead of a few huge ones, on a high-DPI
    // screen as on any other).
    static constexpr float kCardMaxPoints = 320.0f;
    // The screen density at which a pixel is a point: the desktop's reference, which the window
    // reports scaled by its pixels per point.
    static constexpr float kPointDpi = 96.0f;
    // Canvas units of the tab strip kept clear on either side of the selected tab when it is
    // scrolled into view, so a bit of its neighbour shows there is more to scroll to.
    static constexpr float kTabRevealMargin = 48.0f;
    // Pictures whose thumbnails stay cached once their buttons were rebound to others.
    static constexpr size_t kHeldThumbnails = 32;
    // Rows past those in view (below, then above) whose files are asked for ahead of the rest.
    static constexpr int kNearRows = 2;
    // Thumbnails loaded from the data folder per frame while the grid scrolls (each a PNG decoded
    // on the main thread); buttons beyond it show their loading ring for a frame or two.
    static constexpr int kThumbnailLoadsPerFrame = 3;  // a row of the widest grid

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
    Handle<WindowConfirm> windowQuit;     // asks before the back key leaves the game
    Handle<WindowConfirm> windowRemove;   // asks before an own picture is removed

    // The picture buttons bound to pictures, in catalog order (a window of the category's list),
    // and the tabs, in category-list order.
    std::vector<Handle<ImageButton>> buttons;
    std::vector<Handle<CategoryButton>> categoryButtons;

    // Registers with the session, offers the bonus when due, opens the terms until accepted and,
    // once a run, the storage window over them when the preferences are kept in memory only.
    void Awake() override;
    // After the settings window reset every preference: the terms again, the grid rebuilt (bonus
    // pictures locked again) and the white images asked for again.
    void ShowResetPreferences();
    // The frame rate cap, the column rule, and the menu from a catalog already loaded.
    void Start() override;
    // Follows the grid's scrolling: rebinds the buttons when other rows come into view; Escape and
    // the back key go to Back().
    void Update() override;
    // What the back key does: closes the settings' confirmation, else the window on top (the
    // terms stay until answered), else asks whether to leave the game.
    void Back();

    // What the catalog manager calls.
    void ClearErrors() override;
    void StartConnection() override;
    void EndConnection() override;
    void ConnectionError() override;
    void JsonError() override;
    void InitButtonsInCurrentCategory() override;
    void UpdateButtons() override;

    // What the buttons and windows call.
    // Shows `category` where its grid was left in this run (the category shown: at its top).
    void ChangeCategory(const std::string& category);
    void OpenColorScene(std::shared_ptr<ColoringItem> coloringItem);
    void OpenUnlockWindow(std::shared_ptr<ColoringItem> item);
    // What a picture's tap does: the colouring scene, the unlock window for a locked premium
    // picture, or, while its drawing is not on the device, the drawing's download, after which the
    // same is done (unless the player has gone on to something else meanwhile).
    void OpenPicture(const std::shared_ptr<ColoringItem>& item);
    // What a long press on a picture does: in the tab "Мои", the question whether to remove the
    // own picture; nothing for a catalog picture or in another tab.
    void AskRemovePicture(const std::string& id);
    // Removes the own picture `id` and builds the menu again.
    void RemovePicture(const std::string& id);
    // The picture whose drawing a tap is waiting for ("" for none).
    const std::string& OpeningId() const { return openingId_; }
    // The category's pictures the grid lays out (its locked bonus pictures left out), in order.
    const std::vector<std::shared_ptr<ColoringItem>>& ShownItems() const { return shown_; }

    // Resets the finished-pictures counter and opens the bonus window when an offer is due.
    void CheckBonus();
    // Opens the storage window if the preference store runs in memory and this run has not said so.
    void CheckStorage();
    // Three columns when the canvas is wider than kWideRatio, more when cards of kCardMaxPoints
    // would not fill its width; never fewer than the scene's own count.
    void ApplyColumnRule();
    // The canvas width in points.
    float CanvasPoints() const;

    void CreateCategoryButtons(const std::vector<std::string>& categories);
    void UpdateCategoryButtons();
    void CreateColoringButtons();
    void ClearButtons();

    // The settings button.
    void _OpenSettings_();
    // The retry control of the error indicators: the catalog manager loads the catalog again.
    void _RetryLoad_();

  private:
    // The grid's window: the index in shown_ of its first button and how many buttons it has.
    struct GridWindow {
        size_t first = 0;
        size_t count = 0;
        int columns = 1;
        int rowsInView = 1;
        bool operator==(const GridWindow&) const = default;
    };
    GridWindow CurrentWindow() const;
    // Lays the category's pictures out again (after a category change or an unlock) and rebinds.
    void RefreshShownItems();
    // Binds the buttons to the items of `window`, keeping those already bound to one of them.
    // With `loadBudget`, the thumbnails loaded are counted down from it, and buttons bound once it
    // is spent are shown unfilled.
    void Bind(const GridWindow& window, int* loadBudget = nullptr);
    // Fills a bound button in, counting a thumbnail load against `loadBudget` when it has one.
    void Fill(ImageButton& button, const std::shared_ptr<ColoringItem>& item, int* loadBudget);
    // Tells the catalog manager which pictures are in view and near it.
    void WantFilesOfWindow();
    // Notes that `item`'s thumbnails are cached now, and lets go of the oldest beyond the budget.
    void HoldThumbnails(const std::shared_ptr<ColoringItem>& item);
    void ReleaseHeldThumbnails();
    // Puts the grid's content at `offset` below its top, clamped to what the content has.
    void ScrollGridTo(float offset);
    // Notes the current category's offset in the session (kept for the run).
    void KeepGridOffset();
    // Logs, once, when every button in view first shows a thumbnail (or its error mark).
    void NoteFirstScreen();
    // After the window changed size: the columns counted again and the grid laid out anew, the
    // picture at the top of the view staying at its top.
    void FollowCanvasSize();
    // Scrolls the tab strip the least that shows the selected tab whole (with kTabRevealMargin).
    void RevealCurrentTab();

    std::vector<std::shared_ptr<ColoringItem>> categoryItems_;  // the current category's pictures
    std::vector<std::shared_ptr<ColoringItem>> shown_;          // those laid out on the grid
    std::vector<Handle<ImageButton>> pool_;                     // every picture button, grid order
    GridWindow window_;
    std::vector<std::shared_ptr<ColoringItem>> held_;  // thumbnails maybe cached, oldest first
    std::string openingId_;
    std::vector<Connection> longPresses_;  // one per picture button made
    Connection preferencesReset_;
    bool firstScreenNoted_ = false;
    // The frame in which the tabs were made or another chosen: the next frame's update scrolls
    // the selected one into view (once the row has placed them); -1 for none.
    int revealTabAfter_ = -1;
    int sceneColumns_ = 0;  // the grid's count as the scene made it (0 until the rule ran)
    Vector2 laidOutFor_;    // the canvas size, pixels, the columns were last counted for
};

}  // namespace hueleaf
