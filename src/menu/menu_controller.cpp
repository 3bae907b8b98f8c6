/*
 * Turns a catalog category into a small pool of picture buttons that follows the scroll position.
 * A rebuild runs from InitButtonsInCurrentCategory through the tabs to CreateColoringButtons,
 * which filters categoryItems_ into shown_, restores the scroll offset, and has CurrentWindow work
 * out which slice of shown_ is in view for Bind to put on buttons. Update then repeats the last
 * two steps whenever the slice changes, spending a per-frame budget on thumbnail loads. window_
 * holds indices into shown_, so a change to shown_ has to be followed by a new Bind or by
 * ClearButtons. The chosen category and the scroll offsets live in the session and outlast this
 * object, while openingId_ links a tap to the download it waits for.
 */
#include "menu/menu_controller.h"

#include <algorithm>
#include <cmath>

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/own_pictures.h"
#include "catalog/save_manager.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "menu/category_button.h"
#include "menu/image_button.h"
#include "menu/window.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_storage.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"
#include "session/scene_id.h"

namespace hueleaf {

namespace {

// An indicator that is unset or already destroyed is passed over, so callers need no check of
// their own.
void Show(const Handle<GameObject>& indicator, bool shown) {
    if (GameObject* o = indicator.get()) o->SetActive(shown);
}

bool Showing(const Handle<GameObject>& indicator) {
    const GameObject* o = indicator.get();
    return o && o->activeSelf();
}

// Takes the objects off the screen at once (the grid and the tabs lay out active children only),
// then destroys them at the end of the frame.
template <class T>
void DestroyAll(std::vector<Handle<T>>& list) {
    // Handles whose object is already gone are skipped, and the list is emptied at once although
    // the objects live until the frame ends.
    for (const Handle<T>& handle : list) {
        if (T* component = handle.get()) {
            component->gameObject().SetActive(false);
            Destroy(&component->gameObject());
        }
    }
    list.clear();
}

}  // namespace

// Gives null in three cases: no session, no menu registered, or a registered menu that is not a
// MenuController.
MenuController* MenuController::Instance() {
    GameSession* session = FindSession();
    return session ? dynamic_cast<MenuController*>(session->singletons.Menu()) : nullptr;
}

// Registration comes first, so Instance() can find this menu from the windows opened below. The
// storage notice is checked after the terms because it belongs over them.
void MenuController::Awake() {
    Session().singletons.SetMenu(this, this);
    CheckBonus();
    if (!SaveManager::GetPpAccepted(Storage())) {
        if (WindowTerms* terms = windowTerms.get()) terms->Open();
    }
    CheckStorage();
    if (WindowSettings* settings = windowSettings.get()) {
        // The callback holds a handle and not a raw this, so a signal raised after the menu is
        // gone does nothing.
        Handle<MenuController> self = this;
        preferencesReset_ = settings->preferencesReset.Connect([self] {
            if (MenuController* menu = self.get()) menu->ShowResetPreferences();
        });
    }
}

// The stored acceptance is read again here, so the terms open only if the reset really cleared it.
// Debug items take precedence over the loaded catalog; with neither, the grid is left as it is.
void MenuController::ShowResetPreferences() {
    if (!SaveManager::GetPpAccepted(Storage())) {
        if (WindowTerms* terms = windowTerms.get()) terms->Open();
    }
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) return;
    if (manager->isDebugItems)
        manager->LoadDebugData();
    else if (manager->dataLoaded)
        manager->InitData();  // the files' marks were preferences too: the pass fetches them again
}

void MenuController::CheckStorage() {
    const PreferenceFallback why = Storage().Store()->Fallback();
    bool& shown = Session().menu.storageNoticeShown;
    WindowStorage* window = windowStorage.get();
    // The flag is set below only once a window is there to show the notice, so a scene without one
    // does not use up the single notice of the run.
    if (why == PreferenceFallback::None || shown || !window) return;
    shown = true;
    Log::Warning("Menu: preferences are kept in memory for this run; the player is told");
    window->Open(why);
}

// The column rule runs before any catalog call, because InitData can lead to buttons being bound
// and the binding counts in columns. While the loading indicator shows, a load is still under way
// and there is no state to report.
void MenuController::Start() {
    Time::targetFrameRate = 60;
    ApplyColumnRule();
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) return;
    if (manager->isDebugItems)
        manager->LoadDebugData();
    else if (manager->dataLoaded)
        manager->InitData();
    else if (!Showing(loadingDataObject))
        manager->ShowCatalogState();  // a menu shown after the catalog failed says why
}

void MenuController::ApplyColumnRule() {
    const Canvas* c = canvas.get();
    GridLayoutGroup* grid = gridLayoutGroup.get();
    if (!c || !grid) return;
    // The scene's own count is remembered on the first run only, since constraintCount is
    // overwritten below and would otherwise be taken for the scene's value on the next resize.
    if (sceneColumns_ == 0) sceneColumns_ = std::max(grid->constraintCount, 1);
    const Vector2 size = c->size();
    laidOutFor_ = size * c->scaleFactor();
    // Going back to the scene's count first lets a window that was wide and is now narrow lose its
    // extra columns.
    grid->constraintCount = sceneColumns_;
    if (size.y <= 0.0f || size.x / size.y <= kWideRatio) return;
    // The small subtraction keeps a width that is a hair over a whole number of cards from gaining
    // a column: 1280 points give 4 - 0.01, rounded up to 4, while 1300 points give about 4.05 and
    // so 5 columns.
    const int byWidth = static_cast<int>(std::ceil(CanvasPoints() / kCardMaxPoints - 0.01f));
    grid->constraintCount = std::max({sceneColumns_, kWideColumns, byWidth});
}

// Canvas units times the scale factor are pixels, and these are scaled by kPointDpi over the
// density: 2560 pixels at 192 dpi are 1280 points. When the density is unknown (zero), pixels are
// taken as points.
float MenuController::CanvasPoints() const {
    const Canvas* c = canvas.get();
    if (!c) return 0.0f;
    const float dpi = Screen::Dpi();
    const float pixels = c->size().x * c->scaleFactor();
    return dpi > 0.0f ? pixels * kPointDpi / dpi : pixels;
}

// Runs each frame and returns at once while the pixel size is the one ApplyColumnRule last
// recorded. The old row height and column count must be read before that rule runs again, as it
// overwrites the count.
void MenuController::FollowCanvasSize() {
    const Canvas* c = canvas.get();
    GridLayoutGroup* grid = gridLayoutGroup.get();
    Transform* container = coloringButtonsContainer.get();
    RectTransform* content = container ? container->AsRect() : nullptr;
    // In pixels: windows of other sizes can have the same canvas units (1280 x 720 and 1920 x 1080).
    if (!c || !grid || !content || c->size() * c->scaleFactor() == laidOutFor_) return;
    // The picture at the top of the view, and how far into its row the view's top is.
    const int oldColumns = std::max(grid->constraintCount, 1);
    const float oldPitch = std::max(grid->cellSize.y + grid->spacing.y, 1.0f);
    const float scrolled = std::max(content->anchoredPosition.y - grid->paddingTop, 0.0f);
    const int topRow = static_cast<int>(scrolled / oldPitch);
    // The part of a row scrolled past is kept as a fraction, since the row height is about to
    // change. With a pitch of 210 and 525 scrolled, the top row is 2 and the fraction 0.5; at 2
    // columns the top picture is number 4. At 3 columns that picture sits in row 4 / 3 = 1, so the
    // new offset is 1.5 new pitches plus the padding.
    const float intoRow = (scrolled - static_cast<float>(topRow) * oldPitch) / oldPitch;
    const int topPicture = topRow * oldColumns;
    ApplyColumnRule();
    // The cells as the grid's fit makes them for its new width (it runs later in the frame), so
    // that the scrolling below is counted in the new rows.
    const int columns = std::max(grid->constraintCount, 1);
    const float inner = content->rect().width - grid->paddingLeft - grid->paddingRight -
                        grid->spacing.x * static_cast<float>(columns - 1);
    // The cell keeps its height-to-width ratio as its width changes; a cell without width counts
    // as square, which avoids a division by zero.
    const float aspect = grid->cellSize.x > 0.0f ? grid->cellSize.y / grid->cellSize.x : 1.0f;
    const float cell = std::max(inner / static_cast<float>(columns), 1.0f);
    grid->cellSize = {cell, cell * aspect};
    const float pitch = std::max(grid->cellSize.y + grid->spacing.y, 1.0f);
    // A grid resting at its top, or still within the top padding, is not moved.
    if (scrolled > 0.0f)
        ScrollGridTo(grid->paddingTop + (static_cast<float>(topPicture / columns) + intoRow) * pitch);
    // Bound even if the window compares equal to the old one, and without a load budget, so the
    // resized grid is filled in this same frame.
    if (!shown_.empty()) Bind(CurrentWindow());
    KeepGridOffset();
    revealTabAfter_ = Time::frameCount;  // the strip's width changed too
}

// A period of 0 turns the offers off. The counter goes back to 0 before a bonus picture is looked
// for, so a due offer is used up even when there is none left to give. Pictures beyond the period
// are not carried over: with a period of 5, a counter of 7 becomes 0 and not 2.
void MenuController::CheckBonus() {
    const int32_t countToBonus = Session().tuning.countToBonus;
    if (countToBonus == 0) return;
    if (SaveManager::GetColoredCounter(Storage()) < countToBonus) return;
    SaveManager::SetColoredCounter(Storage(), 0);
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || !manager->RandomBonusColoringItem()) return;
    if (WindowBonus* bonus = windowBonus.get()) bonus->Open();
}

void MenuController::ClearErrors() {
    Show(jsonError, false);
    Show(erorrObject, false);
}

void MenuController::StartConnection() {
    ClearErrors();
    Show(loadingDataObject, true);
}

void MenuController::EndConnection() {
    Show(loadingDataObject, false);
}

// The indicators share the middle of the grid: one shows at a time.
void MenuController::ConnectionError() {
    Show(loadingDataObject, false);
    Show(jsonError, false);
    // Tested before the indicator is switched on, so repeated errors log once for as long as the
    // message stays up.
    if (!Showing(erorrObject)) Log::Warning("Menu: no connection message shown");
    Show(erorrObject, true);
}

void MenuController::JsonError() {
    Show(loadingDataObject, false);
    Show(erorrObject, false);
    if (!Showing(jsonError)) Log::Warning("Menu: catalog error message shown");
    Show(jsonError, true);
}

void MenuController::InitButtonsInCurrentCategory() {
    Show(loadingDataObject, false);
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || manager->coloringItems.empty()) {
        // An empty catalog is an answer too: the catalog message, not the connection's.
        JsonError();
        return;
    }
    // A reference into the session, so the assignment below changes the category for the whole run
    // and not just for this menu.
    std::optional<std::string>& current = Session().menu.currentCategory;
    // The gallery goes when its last picture is coloured again, and the pictures to continue when
    // the last is finished: the first of the catalog's tabs then, as at the start.
    const std::vector<std::string> categories = manager->CategoryList();
    if (!current || std::find(categories.begin(), categories.end(), *current) == categories.end()) {
        const auto first = std::find_if(categories.begin(), categories.end(), [](const std::string& name) {
            return name != ColoringsManager::kInProgressCategory;
        });
        // front() is the fallback for a list that holds nothing but the in-progress category.
        current = first != categories.end() ? *first : categories.front();
    }
    // The tabs have to exist before their visibility is updated, and the strip is scrolled in a
    // later frame because new tabs have no place in the row yet.
    CreateCategoryButtons(categories);
    UpdateCategoryButtons();
    CreateColoringButtons();
    revealTabAfter_ = Time::frameCount;
}

void MenuController::CreateCategoryButtons(const std::vector<std::string>& categories) {
    // The same names keep their tabs, and the strip where it was scrolled to (a fresh catalog
    // that came in the background, say).
    std::vector<std::string> names;
    for (const Handle<CategoryButton>& handle : categoryButtons)
        if (const CategoryButton* button = handle.get()) names.push_back(button->categoryName);
    // Tabs that died are left out of names, so the sizes are compared too: live tabs A and B with
    // a dead one between them match the categories A and B, but 2 is not 3 and the strip is made
    // anew.
    if (names == categories && names.size() == categoryButtons.size()) return;
    DestroyAll(categoryButtons);
    for (const std::string& name : categories) {
        auto* button = Instantiate<CategoryButton>(categoryButtonTemplate, categoryButtonsContainer.get());
        // A tab that could not be made leaves the list short, so the names differ on the next call
        // and the whole strip is tried again.
        if (!button) continue;
        button->Init(name);
        categoryButtons.push_back(button);
    }
}

void MenuController::UpdateCategoryButtons() {
    for (const Handle<CategoryButton>& handle : categoryButtons)
        if (CategoryButton* button = handle.get()) button->UpdateVisibility();
}

// Empties the grid but keeps the button objects in pool_ for reuse. With no id and inactive, a
// button cannot pass Bind's test for one to keep, so the next Bind fills them all anew. held_ is
// left alone, so thumbnails stay cached across a category change.
void MenuController::ClearButtons() {
    for (const Handle<ImageButton>& handle : pool_) {
        if (ImageButton* button = handle.get()) {
            button->itemId.clear();
            button->gameObject().SetActive(false);
        }
    }
    buttons.clear();
    categoryItems_.clear();
    shown_.clear();
    window_ = {};
}

// The order matters: RefreshShownItems gives the grid its new cell count before ScrollGridTo asks
// it for its height to clamp the offset, and CurrentWindow reads the position that results. Bind
// gets no budget here, so the first view of a category is loaded in one go.
void MenuController::CreateColoringButtons() {
    ClearButtons();
    ColoringsManager* manager = ColoringsManager::Instance();
    const std::optional<std::string>& current = Session().menu.currentCategory;
    if (!manager || !current) return;
    categoryItems_ = manager->ColoringItemsByCategory(*current);
    RefreshShownItems();
    // The category's grid where it was left (back from a picture too), or at its top.
    const auto kept = Session().menu.gridOffsets.find(*current);
    ScrollGridTo(kept != Session().menu.gridOffsets.end() ? kept->second : 0.0f);
    Bind(CurrentWindow());
}

void MenuController::RefreshShownItems() {
    // A locked bonus picture has no place on the grid until it is unlocked.
    shown_.clear();
    // A picture marked both premium and bonus keeps its place while locked, because the premium
    // test comes first. Null items are dropped here, which lets the rest of the class use the
    // entries of shown_ without a check.
    for (const std::shared_ptr<ColoringItem>& item : categoryItems_)
        if (item && (item->data.isPremium || !item->data.isBonus || item->IsUnlocked(Storage())))
            shown_.push_back(item);
    if (GridLayoutGroup* grid = gridLayoutGroup.get()) grid->cellCount = static_cast<int>(shown_.size());
}

// For 20 pictures in 3 columns, a pitch of 210, a view 800 high and 525 scrolled: the view takes 4
// rows, plus 1 makes 5; the first row is 2, so first is 6 and count is the smaller of 15 and 20 -
// 6, that is 14. An empty list gives a count of 0, and so does a scene without a grid or
// container.
MenuController::GridWindow MenuController::CurrentWindow() const {
    GridWindow window;
    const GridLayoutGroup* grid = gridLayoutGroup.get();
    Transform* container = coloringButtonsContainer.get();
    RectTransform* content = container ? container->AsRect() : nullptr;
    if (!grid || !content) return window;
    window.columns = std::max(1, grid->constraintCount);
    const float pitch = std::max(grid->cellSize.y + grid->spacing.y, 1.0f);
    const float viewHeight = content->ParentRect().height;
    // A row partly in view at each end.
    window.rowsInView = std::max(1, static_cast<int>(std::ceil(viewHeight / pitch)) + 1);
    const size_t columns = static_cast<size_t>(window.columns);
    const size_t rows = (shown_.size() + columns - 1) / columns;
    const float scrolled = content->anchoredPosition.y - grid->paddingTop;
    // A pull above the top makes scrolled negative, and a negative float must not be converted to
    // an unsigned type, so it counts as row 0.
    size_t firstRow = scrolled > 0.0f ? static_cast<size_t>(scrolled / pitch) : 0;
    const size_t rowsInView = static_cast<size_t>(window.rowsInView);
    // A scroll past the end stays on the last row, so a filled grid has at least one button bound.
    firstRow = std::min(firstRow, rows > 0 ? rows - 1 : 0);
    window.first = firstRow * columns;
    // The inner min keeps the unsigned subtraction from wrapping round below zero.
    window.count = std::min(rowsInView * columns, shown_.size() - std::min(window.first, shown_.size()));
    return window;
}

void MenuController::Fill(ImageButton& button, const std::shared_ptr<ColoringItem>& item, int* loadBudget) {
    // Asked before UpdateButton, which may load the thumbnails and so change the answer.
    // Thumbnails already cached cost nothing from the budget.
    if (loadBudget && !item->HoldsThumbnails()) --*loadBudget;
    button.opening = item->data.id == openingId_;
    button.UpdateButton();
    HoldThumbnails(item);
}

// Expects `window` to lie within shown_. On a scroll by one row of 3 with 15 buttons, 12 keep
// their picture and the 3 that left the view are given new ones. The pool grows to the largest
// window needed; buttons beyond the present window stay in it, switched off.
void MenuController::Bind(const GridWindow& window, int* loadBudget) {
    // Stored first because the thumbnail release and the file requests at the end read it, and
    // Update compares against it to tell whether to bind again.
    window_ = window;
    while (pool_.size() < window.count) {
        auto* button = Instantiate<ImageButton>(coloringButtonTemplate, coloringButtonsContainer.get());
        if (!button) break;
        // Switched off so that a new button counts as spare below and does not show before it is
        // bound.
        button->gameObject().SetActive(false);
        longPresses_.push_back(
            button->LongPressed.Connect([self = Handle<MenuController>(this)](const std::string& id) {
                if (MenuController* menu = self.get()) menu->AskRemovePicture(id);
            }));
        pool_.push_back(button);
    }
    // Dead handles must go before the loops below, which use the pool's buttons without a null
    // check.
    std::erase_if(pool_, [](const Handle<ImageButton>& handle) { return !handle; });
    // Buttons already showing a picture of the window keep it; the others are bound anew.
    std::vector<Handle<ImageButton>> next(window.count);
    std::vector<bool> kept(pool_.size(), false);
    for (size_t k = 0; k < window.count; ++k) {
        const std::string& id = shown_[window.first + k]->data.id;
        for (size_t j = 0; j < pool_.size(); ++j) {
            ImageButton* button = pool_[j].get();
            // The kept mark stops one button from serving two places when an id occurs twice. A
            // button that passes is not filled again, so changes to its item reach it through
            // UpdateButtons.
            if (kept[j] || !button->gameObject().activeSelf() || button->itemId != id) continue;
            next[k] = pool_[j];
            kept[j] = true;
            break;
        }
    }
    std::vector<Handle<ImageButton>> spare;
    for (size_t j = 0; j < pool_.size(); ++j)
        if (!kept[j]) spare.push_back(pool_[j]);
    size_t used = 0;
    buttons.clear();
    for (size_t k = 0; k < window.count; ++k) {
        if (!next[k]) {
            if (used == spare.size()) break;  // the template made no button: fewer shown
            next[k] = spare[used++];
            ImageButton* button = next[k].get();
            const std::shared_ptr<ColoringItem>& item = shown_[window.first + k];
            button->InitButton(*item);
            // No budget means no limit. A picture with cached thumbnails is filled even when the
            // budget is spent; the others wait, shown as loading, for Update to reach them.
            if (!loadBudget || *loadBudget > 0 || item->HoldsThumbnails())
                Fill(*button, item, loadBudget);
            else
                button->ShowUnfilled();
        }
        if (next[k]) buttons.push_back(next[k]);
    }
    // Places left empty when the template made too few buttons are closed up, so the pool again
    // holds live handles only.
    std::erase_if(next, [](const Handle<ImageButton>& handle) { return !handle; });
    // Spare buttons go behind the bound ones, so the sibling indices set below match the grid's
    // cells from the first one on.
    for (; used < spare.size(); ++used) {
        ImageButton* button = spare[used].get();
        button->itemId.clear();
        button->gameObject().SetActive(false);
        next.push_back(spare[used]);
    }
    pool_ = std::move(next);
    // The grid lays out its active children in order from the window's first cell.
    for (size_t k = 0; k < pool_.size(); ++k) pool_[k]->transform().SetSiblingIndex(static_cast<int>(k));
    if (GridLayoutGroup* grid = gridLayoutGroup.get()) grid->firstCell = static_cast<int>(window.first);
    // Comes after the loop so that the items just filled are already in held_ and the new window
    // protects them from release.
    ReleaseHeldThumbnails();
    WantFilesOfWindow();
    NoteFirstScreen();
}

// Called after binding, after a refresh and each frame, since thumbnails arrive at different
// times. One button with neither a sprite nor an error mark puts the message off until a later
// call.
void MenuController::NoteFirstScreen() {
    if (firstScreenNoted_ || buttons.empty()) return;
    for (const Handle<ImageButton>& handle : buttons) {
        const ImageButton* button = handle.get();
        if (!button) continue;
        const bool filled = (button->image && button->image->sprite) ||
                            (button->errorLoadingImage && button->errorLoadingImage->activeSelf());
        if (!filled) return;
    }
    firstScreenNoted_ = true;
    Log::Info("Menu: the grid's first screen is filled: " + std::to_string(buttons.size()) + " buttons for " +
              std::to_string(shown_.size()) + " pictures");
}

// One press undoes one thing. The clear panel lies inside the settings window, so it is tested
// first; otherwise the press would close the settings as a whole.
void MenuController::Back() {
    if (WindowSettings* settings = windowSettings.get(); settings && settings->gameObject().activeSelf()) {
        if (const GameObject* panel = settings->clearWindow.get(); panel && panel->activeSelf()) {
            settings->_SetWindowClearActive_(false);
            return;
        }
    }
    // The window made last of those on screen is the one on top.
    const std::vector<Window*> windows = FindObjectsOfType<Window>();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->gameObject().activeInHierarchy()) continue;
        // The terms do not close, yet they still use up the press, so the question about leaving
        // cannot open over them.
        if (*it != windowTerms.get()) (*it)->Close();
        return;
    }
    if (WindowConfirm* quit = windowQuit.get()) quit->Open();
}

// The size is followed before the window is worked out, so a resize and a scroll in the same frame
// are counted in the new columns. Binding and the late filling share one budget: if Bind loads 2
// thumbnails, 1 is left for buttons still waiting.
void MenuController::Update() {
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::Back)) Back();
    FollowCanvasSize();
    // Tabs made in an earlier frame are placed by now.
    if (revealTabAfter_ >= 0 && Time::frameCount > revealTabAfter_) {
        revealTabAfter_ = -1;
        RevealCurrentTab();
    }
    if (shown_.empty()) return;
    int loadBudget = kThumbnailLoadsPerFrame;
    if (const GridWindow window = CurrentWindow(); !(window == window_)) Bind(window, &loadBudget);
    KeepGridOffset();
    // Buttons bound while the budget was spent, in grid order.
    for (size_t k = 0; k < buttons.size() && loadBudget > 0; ++k) {
        ImageButton* button = buttons[k].get();
        if (!button || button->filled()) continue;
        // A picture the catalog no longer has leaves its button unfilled, and it is tried again in
        // the next frame.
        if (const std::shared_ptr<ColoringItem> item = button->myItem()) Fill(*button, item, &loadBudget);
    }
    NoteFirstScreen();
}

// The ids go in order of need: those in view, then below, then above with the nearest first. For a
// window of 15 from index 6 in 3 columns, with pictures enough, near is 6 and the order is 6 to
// 20, 21 to 26, then 5 down to 0.
void MenuController::WantFilesOfWindow() {
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || !manager->LazyFiles()) return;
    std::vector<std::string> ids;
    const size_t end = std::min(window_.first + window_.count, shown_.size());
    const size_t near = static_cast<size_t>(kNearRows * window_.columns);
    for (size_t i = window_.first; i < end; ++i) ids.push_back(shown_[i]->data.id);
    for (size_t i = end; i < std::min(end + near, shown_.size()); ++i) ids.push_back(shown_[i]->data.id);
    // The index is unsigned, so the loop tests i > 0 and reads i - 1 rather than counting below
    // zero.
    for (size_t i = window_.first; i > 0 && window_.first - i < near; --i)
        ids.push_back(shown_[i - 1]->data.id);
    manager->WantFiles(ids);
}

// Removing the item before adding it keeps it in the list once and moves it to the newest end,
// which makes the list's order one of last use.
void MenuController::HoldThumbnails(const std::shared_ptr<ColoringItem>& item) {
    std::erase(held_, item);
    held_.push_back(item);
}

// Releases from the oldest end until kHeldThumbnails remain. Items in view are passed over, so the
// list can stay above that number when the window itself is larger. Items are compared by pointer:
// one replaced by a newer object with the same id counts as out of view.
void MenuController::ReleaseHeldThumbnails() {
    const auto inWindow = [this](const std::shared_ptr<ColoringItem>& item) {
        const size_t end = std::min(window_.first + window_.count, shown_.size());
        return std::find(shown_.begin() + static_cast<std::ptrdiff_t>(std::min(window_.first, end)),
                         shown_.begin() + static_cast<std::ptrdiff_t>(end),
                         item) != shown_.begin() + static_cast<std::ptrdiff_t>(end);
    };
    for (auto it = held_.begin(); held_.size() > kHeldThumbnails && it != held_.end();) {
        if (inWindow(*it)) {
            ++it;
            continue;
        }
        (*it)->ReleaseThumbnails();
        it = held_.erase(it);
    }
}

void MenuController::ScrollGridTo(float offset) {
    GridLayoutGroup* grid = gridLayoutGroup.get();
    Transform* container = coloringButtonsContainer.get();
    RectTransform* content = container ? container->AsRect() : nullptr;
    if (!grid || !content) return;
    const float room = grid->PreferredHeight() - content->ParentRect().height;
    // Content shorter than its view makes room negative; raising it to 0 pins the grid to its top
    // and keeps the clamp's bounds in order.
    content->anchoredPosition.y = std::clamp(offset, 0.0f, std::max(0.0f, room));
}

// An empty grid is not noted, so the offset remembered for a category is not overwritten while
// there is nothing to scroll.
void MenuController::KeepGridOffset() {
    const std::optional<std::string>& current = Session().menu.currentCategory;
    Transform* container = coloringButtonsContainer.get();
    RectTransform* content = container ? container->AsRect() : nullptr;
    if (!current || !content || shown_.empty()) return;
    Session().menu.gridOffsets[*current] = content->anchoredPosition.y;
}

void MenuController::UpdateButtons() {
    // An unlock may have brought a bonus picture onto the grid.
    const std::vector<std::shared_ptr<ColoringItem>> before = shown_;
    RefreshShownItems();
    if (shown_ != before) Bind(CurrentWindow());
    for (const Handle<ImageButton>& handle : buttons) {
        // One shown unfilled is filled in by the frames to come, as it is then.
        if (ImageButton* button = handle.get(); button && button->filled()) {
            // The empty test keeps a button without an id from matching when no tap is waiting.
            button->opening = !openingId_.empty() && button->itemId == openingId_;
            button->UpdateButton();
        }
    }
    NoteFirstScreen();
}

// The old category's offset has to be noted before currentCategory changes, or it would be stored
// under the new name.
void MenuController::ChangeCategory(const std::string& category) {
    MenuState& menu = Session().menu;
    if (menu.currentCategory == category) {
        menu.gridOffsets[category] = 0.0f;  // a tap on the tab shown takes its grid to the top
    } else {
        KeepGridOffset();
    }
    menu.currentCategory = category;
    // Forgetting the waiting picture means its download, when it ends, finds another id and opens
    // nothing.
    openingId_.clear();
    UpdateCategoryButtons();
    CreateColoringButtons();
    revealTabAfter_ = Time::frameCount;
}

// Works in screen pixels and converts back at the end. For a view from 0 to 1000 that is 500 units
// wide, a unit is 2 pixels and the margin 96; a tab from 950 to 1100 needs a shift of 904 - 1100 =
// -196. With a row 1600 wide starting at 0, the left edge may lie between -600 and 0, so -196
// stands and the row moves by -98 units.
void MenuController::RevealCurrentTab() {
    Transform* row = categoryButtonsContainer.get();
    RectTransform* content = row ? row->AsRect() : nullptr;
    RectTransform* view = content && content->parent() ? content->parent()->AsRect() : nullptr;
    const std::optional<std::string>& current = Session().menu.currentCategory;
    if (!view || !current) return;
    const CategoryButton* tab = nullptr;
    for (const Handle<CategoryButton>& handle : categoryButtons)
        if (const CategoryButton* button = handle.get(); button && button->categoryName == *current)
            tab = button;
    if (!tab) return;
    const Rect viewScreen = view->ScreenRect();
    const Rect rowScreen = content->ScreenRect();
    const Rect tabScreen = tab->gameObject().rectTransform()->ScreenRect();
    // A row that fits its view has nothing to scroll, and leaving here also keeps the clamp below
    // from getting a lower bound above its upper one.
    if (viewScreen.width <= 0.0f || rowScreen.width <= viewScreen.width) return;
    const float pixelsPerUnit = viewScreen.width / std::max(view->rect().width, 1.0f);
    const float margin = kTabRevealMargin * pixelsPerUnit;
    float shift = 0.0f;  // pixels, to the right
    if (tabScreen.xMin() < viewScreen.xMin() + margin)
        shift = viewScreen.xMin() + margin - tabScreen.xMin();
    else if (tabScreen.xMax() > viewScreen.xMax() - margin)
        shift = viewScreen.xMax() - margin - tabScreen.xMax();
    // The row never leaves a gap at either end.
    const float left =
        std::clamp(rowScreen.xMin() + shift, viewScreen.xMax() - rowScreen.width, viewScreen.xMin());
    shift = left - rowScreen.xMin();
    content->anchoredPosition.x += shift / pixelsPerUnit;
}

// The offset is noted before the scene changes, as the next menu is a new object and reads it from
// the session. Clearing openingId_ stops a download still under way from opening a second picture.
void MenuController::OpenColorScene(std::shared_ptr<ColoringItem> coloringItem) {
    openingId_.clear();
    KeepGridOffset();
    Session().picture.currentColoringItem = std::move(coloringItem);
    LoadScene(SceneId::Coloring);
}

// The lock is looked at once the drawing is present, so a locked premium picture without its
// drawing is fetched first and then leads to the unlock window through the second call at the end.
void MenuController::OpenPicture(const std::shared_ptr<ColoringItem>& item) {
    if (!item) return;
    if (item->TextAsset(Storage())) {
        if (!item->data.isPremium || item->IsUnlocked(Storage()))
            OpenColorScene(item);
        else
            OpenUnlockWindow(item);
        return;
    }
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager) return;
    // The latest tap is the one that opens; the ring turns on its button meanwhile.
    const std::string id = item->data.id;
    // Set before the refresh, which reads it to turn the ring on, and before the request, whose
    // callback compares against it.
    openingId_ = id;
    UpdateButtons();
    manager->FetchDrawing(id, [self = Handle<MenuController>(this), id](bool available) {
        MenuController* menu = self.get();
        if (!menu || menu->openingId_ != id) return;  // gone, or the player went on meanwhile
        // Cleared before the outcomes below, so their UpdateButtons turns the ring off.
        menu->openingId_.clear();
        ColoringsManager* manager = ColoringsManager::Instance();
        // Looked up again by id, because the catalog may have replaced its items during the
        // download.
        const std::shared_ptr<ColoringItem> item = manager ? manager->ItemById(id) : nullptr;
        // The drawing is tested again even when reported as available: without that, OpenPicture
        // below would find none and ask for it once more.
        if (!available || !item || !item->TextAsset(Storage())) {
            Log::Warning("Menu: the drawing of picture " + id + " could not be downloaded; a tap asks again");
            menu->UpdateButtons();
            return;
        }
        // A window opened while it came (settings, unlock) keeps the menu where it is.
        if (Window::IsWindowOpen()) {
            menu->UpdateButtons();
            return;
        }
        menu->OpenPicture(item);
    });
}

void MenuController::AskRemovePicture(const std::string& id) {
    ColoringsManager* manager = ColoringsManager::Instance();
    const std::shared_ptr<ColoringItem> item = manager ? manager->ItemById(id) : nullptr;
    WindowConfirm* window = windowRemove.get();
    // Only in the tab of the own pictures (the gallery of finished ones keeps them).
    if (!item || item->MainCategory() != kOwnCategory || Session().menu.currentCategory != kOwnCategory ||
        !window || Window::IsWindowOpen())
        return;
    // The id is captured by value because the answer comes after this call has returned. The
    // handle lets a late answer pass when the menu is gone.
    window->onConfirm = [self = Handle<MenuController>(this), id] {
        if (MenuController* menu = self.get()) menu->RemovePicture(id);
    };
    window->Open();
}

// If the manager does not remove the picture, nothing here changes. Otherwise the references kept
// outside the catalog are dropped before the rebuild: the waiting tap, the held thumbnails and the
// session's current picture, which would keep the removed item alive.
void MenuController::RemovePicture(const std::string& id) {
    ColoringsManager* manager = ColoringsManager::Instance();
    if (!manager || !manager->RemoveOwnPicture(id)) return;
    if (openingId_ == id) openingId_.clear();
    std::erase_if(held_,
                  [&id](const std::shared_ptr<ColoringItem>& item) { return item && item->data.id == id; });
    GameSession& session = Session();
    if (session.picture.currentColoringItem && session.picture.currentColoringItem->data.id == id)
        session.picture.currentColoringItem = nullptr;
    // The full rebuild reads the category list again, so a tab that went with its last picture is
    // replaced by another.
    InitButtonsInCurrentCategory();
}

void MenuController::OpenUnlockWindow(std::shared_ptr<ColoringItem> item) {
    if (WindowUnlockImage* window = windowUnlockImage.get()) window->Open(std::move(item));
}

void MenuController::_OpenSettings_() {
    if (WindowSettings* window = windowSettings.get()) window->Open();
}

void MenuController::_RetryLoad_() {
    if (ColoringsManager* manager = ColoringsManager::Instance()) manager->RetryLoadColoringData();
}

}  // namespace hueleaf
