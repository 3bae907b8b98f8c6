// Scene 0, the menu (canvas units of the 720 x 1280 reference, y up):
//
//   Main Camera          the menu's background colour
//   ColoringsManager     kept across loads (a later copy removes itself)
//   AdsController        kept across loads
//   AnalManager
//   CloudStorageManager  lives with the scene
//   MenuController
//   Canvas
//     Background
//     SafeArea           NewSafeArea
//       Header           the title (drifting, TextMoving) and the settings button
//       Tabs             ScrollRect, RectMask2D > Content (RowLayout of CategoryButtons)
//       Grid             ScrollRect, RectMask2D > Content (GridLayoutGroup of ImageButtons)
//       Loading          spinning ring (RotateAnimation) and "Загрузка..."
//       ConnectionError  no connection, retry
//       CatalogError     the catalog could not be read, retry
//     Windows            terms, bonus, unlock, settings, storage, quit (menu_windows.cpp)
//     Extras             the touch codes' windows (menu_extras.cpp)
//
// Templates: ColoringButton (card, thumbnail, lock, loading, drawing and error marks, ImageButton)
// and CategoryButton (pill and name).
#include <memory>
#include <string>
#include <utility>

#include "ads/ads_controller.h"
#include "ads/anal_manager.h"
#include "catalog/catalog_storage.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/colorings_manager.h"
#include "catalog/save_manager.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"
#include "menu/category_button.h"
#include "menu/image_button.h"
#include "menu/menu_controller.h"
#include "menu/window_bonus.h"
#include "menu/window_confirm.h"
#include "menu/window_settings.h"
#include "menu/window_storage.h"
#include "menu/window_terms.h"
#include "menu/window_unlock_image.h"
#include "scenes/button_tint.h"
#include "scenes/menu_extras.h"
#include "scenes/menu_layout.h"
#include "scenes/menu_scene.h"
#include "scenes/menu_windows.h"
#include "scenes/row_layout.h"
#include "scenes/scenes.h"
#include "scenes/shapes.h"
#include "scenes/ui_build.h"
#include "scenes/window_build.h"
#include "services/new_safe_area.h"
#include "services/rotate_animation.h"
#include "services/sound_manager.h"
#include "services/text_moving.h"

namespace hueleaf {

namespace {

using namespace ui_build;

constexpr float kTitleSway = 12.0f;  // how far the drifting title moves either side of the middle

// Colours that go with the UI art (assets/ui) and the colouring scene's windows.
constexpr Color kBackground{0.96f, 0.95f, 0.93f, 1.0f};
constexpr Color kInk{0.227f, 0.227f, 0.275f, 1.0f};  // #3a3a46
constexpr Color kMuted{0.42f, 0.43f, 0.47f, 1.0f};
constexpr Color kGreen{0.42f, 0.64f, 0.33f, 1.0f};    // #6ba354, the selected tab, the retry button
constexpr Color kPale{0.875f, 0.910f, 0.847f, 1.0f};  // #dfe8d8, the other tabs
constexpr Color kCard = Color::White();
constexpr Color kSpinner{0.42f, 0.64f, 0.33f, 1.0f};

constexpr float kHeaderHeight = MenuLayout::kHeaderHeight;
constexpr float kTabsHeight = MenuLayout::kTabsHeight;
constexpr float kTabHeight = 64.0f;
constexpr float kTabFont = 28.0f;
constexpr float kCardRadius = 28.0f;
constexpr float kThumbnailInset = 14.0f;  // between the card's edge and the thumbnail
constexpr float kMarkSize = 64.0f;
constexpr Vector2 kRetryButton{300.0f, 88.0f};

struct Looks {
    explicit Looks(const std::string& ui)
        : settings(LoadArt(ui, "icon_settings.svg", disc)),
          lock(LoadArt(ui, "icon_lock.svg", disc)),
          error(LoadArt(ui, "icon_error.svg", disc)),
          download(LoadArt(ui, "icon_download.svg", disc)),
          done(LoadArt(ui, "icon_done.svg", disc)),
          progress(LoadArt(ui, "icon_progress.svg", disc)),
          noConnection(LoadArt(ui, "icon_no_connection.svg", nullptr)),
          header(LoadArt(ui, "top_bar.svg", nullptr)) {}

    std::shared_ptr<Sprite> disc = shapes::Disc(0.5f);
    std::shared_ptr<Sprite> ring = shapes::Ring(0.36f, 0.5f, 0.5f);
    std::shared_ptr<Sprite> card = shapes::RoundedRect({300.0f, 300.0f}, kCardRadius);
    std::shared_ptr<Sprite> tab = shapes::RoundedRect({200.0f, kTabHeight}, kTabHeight * 0.5f);
    std::shared_ptr<Sprite> retry = shapes::RoundedRect(kRetryButton, kRetryButton.y * 0.5f);
    // Drawn art where there is some (assets/ui), else plain discs (and no header art).
    Art settings, lock, error, download, done, progress, noConnection, header;
};

GameObject* Stretch(const char* name, Transform* parent, float bottom = 0.0f, float top = 0.0f) {
    GameObject* o = GameObject::CreateUI(name, parent);
    RectTransform& r = Ui(o);
    r.anchorMin = {0.0f, 0.0f};
    r.anchorMax = {1.0f, 1.0f};
    r.sizeDelta = {0.0f, -(bottom + top)};
    r.anchoredPosition = {0.0f, (bottom - top) * 0.5f};
    return o;
}

// A mark of the picture card: an icon `size` across at `anchor` of the card, hidden.
GameObject* Mark(const char* name, GameObject* card, const Art& art, Vector2 anchor, Vector2 offset,
                 float size) {
    GameObject* mark = Place(name, &card->transform(), anchor, anchor, offset, {size, size});
    Image* image = AddImage(mark, art.sprite, art.Tint(kMuted));
    image->preserveAspect = true;
    image->raycastTarget = false;
    mark->SetActive(false);
    return mark;
}

// The loading ring: three quarters of a ring, turning.
GameObject* Spinner(const char* name, Transform* parent, Vector2 anchor, Vector2 position, float size,
                    const Looks& looks) {
    GameObject* spinner = Place(name, parent, anchor, {0.5f, 0.5f}, position, {size, size});
    Image* ring = AddImage(spinner, looks.ring, kSpinner);
    ring->type = ImageType::Filled;
    ring->fillAmount = 0.75f;
    ring->raycastTarget = false;
    spinner->AddComponent<RotateAnimation>();
    return spinner;
}

Template ColoringButtonTemplate(const Looks& looks) {
    return Template(
        "ColoringButton",
        [looks](GameObject& root) {
            AddImage(&root, looks.card, kCard);
            GameObject* thumb = Stretch("Thumbnail", &root.transform(), kThumbnailInset, kThumbnailInset);
            Ui(thumb).sizeDelta.x = -2.0f * kThumbnailInset;
            Image* image = AddImage(thumb, nullptr, Color::White());
            image->preserveAspect = true;
            image->raycastTarget = false;

            GameObject* loading = GameObject::CreateUI("Loading", &root.transform());
            Ui(loading).sizeDelta = {0.0f, 0.0f};
            Spinner("Ring", &loading->transform(), {0.5f, 0.5f}, {}, 72.0f, looks);
            loading->SetActive(false);
            GameObject* premium =
                Mark("Premium", &root, looks.lock, {1.0f, 1.0f}, {-10.0f, -10.0f}, kMarkSize);
            GameObject* svg = Mark("LoadingSVG", &root, looks.download, {1.0f, 0.0f}, {-10.0f, 10.0f}, 56.0f);
            GameObject* error = Mark("Error", &root, looks.error, {0.5f, 0.5f}, {}, 80.0f);
            GameObject* done = Mark("Done", &root, looks.done, {0.0f, 1.0f}, {10.0f, -10.0f}, kMarkSize);
            GameObject* progress =
                Mark("Progress", &root, looks.progress, {0.0f, 1.0f}, {10.0f, -10.0f}, kMarkSize);

            auto* button = root.AddComponent<ImageButton>();
            button->image = image;
            button->premiumImage = premium;
            button->loadingImage = loading;
            button->loadingSVGImage = svg;
            button->errorLoadingImage = error;
            button->doneImage = done;
            button->progressImage = progress;
            Handle<ImageButton> self = button;
            AddButton(&root, [self] {
                if (ImageButton* b = self.get()) b->_ButtonAction_();
            });
        },
        true);
}

Template CategoryButtonTemplate(const Looks& looks) {
    return Template(
        "CategoryButton",
        [looks](GameObject& root) {
            Ui(&root).sizeDelta = {200.0f, kTabHeight};
            Image* face = AddImage(&root, looks.tab, kPale);
            Text* name = Label(&root, "", kTabFont, kInk, true);
            auto* fit = root.AddComponent<FitToLabel>();
            fit->label = name;
            fit->Fit();
            auto* button = root.AddComponent<CategoryButton>();
            button->categoryNameText = name;
            button->buttonImage = face;
            button->colorButtonEnabled = kGreen;
            button->colorButtonDisabled = kPale;
            button->colorTextEnabled = Color::White();
            button->colorTextDisabled = kInk;
            Handle<CategoryButton> self = button;
            AddButton(&root, [self] {
                if (CategoryButton* b = self.get()) b->_ButtonAction_();
            });
        },
        true);
}

// An error panel over the grid: an icon, a message and the retry button.
template <class Action>
GameObject* ErrorPanel(const char* name, Transform* parent, const char* message, const Art& icon,
                       const Looks& looks, Action retry) {
    GameObject* panel = Place(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 60.0f}, {600.0f, 360.0f});
    if (icon.sprite) {
        GameObject* o = Place("Icon", &panel->transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {}, {120.0f, 120.0f});
        AddImage(o, icon.sprite, Color::White())->preserveAspect = true;
    }
    GameObject* text =
        Place("Message", &panel->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 60.0f});
    AddText(text, 32.0f, kInk)->text = message;
    GameObject* button =
        Place("Retry", &panel->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 20.0f}, kRetryButton);
    Image* face = AddImage(button, looks.retry, kGreen);
    Text* label = Label(button, "Повторить", 32.0f, Color::White(), true);
    auto* tint = button->AddComponent<ButtonTint>();
    tint->button = AddButton(button, std::move(retry));
    tint->face = face;
    tint->label = label;
    tint->faceColor = kGreen;
    tint->labelColor = Color::White();
    panel->SetActive(false);
    return panel;
}

}  // namespace

void BuildMenuServices(const SceneSettings& settings) {
    GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
    GameObject::Create("AdsController")->AddComponent<AdsController>()->bannerPlacement =
        settings.ads.bannerPlacement;
    GameObject::Create("AnalManager")->AddComponent<AnalManager>()->trackerSdkKey =
        settings.ads.trackerSdkKey;
    auto* cloud = GameObject::Create("CloudStorageManager")->AddComponent<CloudStorageManager>();
    cloud->caps.catalogBytes = DownloadSettings::Bytes(settings.downloads.maxCatalogMB);
    cloud->caps.drawingBytes = DownloadSettings::Bytes(settings.downloads.maxDrawingMB);
    cloud->caps.whiteImageBytes = DownloadSettings::Bytes(settings.downloads.maxWhiteImageMB);
    SoundManager::Create(GameSounds::Load(settings.soundsFolder), !SaveManager::GetSoundDisabled(Storage()),
                         !SaveManager::GetMusicDisabled(Storage()));
}

void BuildMenuScene(const SceneSettings& settings) {
    const Looks looks(settings.uiFolder);

    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->transform().localPosition = {0.0f, 0.0f, -10.0f};
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->orthographicSize = 2400.0f;
    camera->backgroundColor = kBackground;

    // The services first, then the controller: the engine creates them in this order.
    BuildMenuServices(settings);
    auto* menu = GameObject::Create("MenuController")->AddComponent<MenuController>();
    Handle<MenuController> menuHandle = menu;

    // ---- user interface
    GameObject* canvasObject = GameObject::CreateUI("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = MenuLayout::kReference;
    canvas->matchWidthOrHeight = 0.5f;
    Transform* root = &canvasObject->transform();
    AddImage(Stretch("Background", root), nullptr, kBackground)->raycastTarget = false;
    GameObject* safe = CreateSafeAreaPanel(*root, "SafeArea", settings.screen.SafeAreaDevice());
    Transform* area = &safe->transform();

    // Header: the title drifts slowly to and fro inside the band, clear of the settings button.
    GameObject* header = Band("Header", area, 1.0f, 1.0f, 0.0f, kHeaderHeight);
    if (looks.header.sprite) AddImage(header, looks.header.sprite, Color::White())->raycastTarget = false;
    GameObject* titleArea = Stretch("TitleArea", &header->transform(), 10.0f, 0.0f);
    Ui(titleArea).sizeDelta.x = -2.0f * (MenuLayout::kSettingsButton + 24.0f);
    // The title's box spans the band but for a small margin, so the drift stays a gentle sway
    // about the middle instead of resting off-centre at either end.
    GameObject* title =
        Place("Title", &titleArea->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {0.0f, 64.0f});
    Ui(title).anchorMin = {0.0f, 0.5f};
    Ui(title).anchorMax = {1.0f, 0.5f};
    Ui(title).sizeDelta = {-2.0f * kTitleSway, 64.0f};
    Text* titleText = AddText(title, 48.0f, kInk);
    titleText->text = "Раскраски";
    titleText->bold = true;
    titleText->raycastTarget = false;
    auto* drift = title->AddComponent<TextMoving>();
    drift->canvasRect = titleArea->rectTransform();
    drift->direction = {0.5f, 0.0f, 0.0f};
    drift->speed = 24.0f;

    GameObject* settingsButton =
        Place("Settings", &header->transform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-24.0f, 6.0f},
              {MenuLayout::kSettingsButton, MenuLayout::kSettingsButton});
    Image* gear = AddImage(settingsButton, looks.settings.sprite, looks.settings.Tint(kInk));
    gear->preserveAspect = true;
    AddButton(settingsButton, [menuHandle] {
        if (MenuController* m = menuHandle.get()) m->_OpenSettings_();
    });

    // Tabs: one pill per category in a row that scrolls sideways when the names are wider than
    // the screen.
    GameObject* tabs = Band("Tabs", area, 1.0f, 1.0f, -kHeaderHeight, kTabsHeight);
    tabs->AddComponent<RectMask2D>();
    AddImage(tabs, nullptr, Color{1.0f, 1.0f, 1.0f, 0.0f});  // takes the drags between the tabs
    GameObject* tabRow =
        Place("Content", &tabs->transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.0f, kTabHeight});
    auto* row = tabRow->AddComponent<RowLayout>();
    row->spacing = 14.0f;
    row->padding = 24.0f;
    auto* tabScroll = tabs->AddComponent<ScrollRect>();
    tabScroll->content = tabRow->rectTransform();
    tabScroll->horizontal = true;
    tabScroll->vertical = false;

    // Grid: the pictures of the category, scrolling up and down; the bottom padding keeps the last
    // row clear of the banner.
    GameObject* gridArea = Stretch("Grid", area, 0.0f, kHeaderHeight + kTabsHeight);
    gridArea->AddComponent<RectMask2D>();
    AddImage(gridArea, nullptr, Color{1.0f, 1.0f, 1.0f, 0.0f});
    GameObject* content = GameObject::CreateUI("Content", &gridArea->transform());
    RectTransform& contentRect = Ui(content);
    contentRect.anchorMin = {0.0f, 1.0f};
    contentRect.anchorMax = {1.0f, 1.0f};
    contentRect.pivot = {0.5f, 1.0f};
    contentRect.sizeDelta = {0.0f, 0.0f};
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->constraintCount = MenuLayout::kColumns;
    grid->spacing = {MenuLayout::kSpacing, MenuLayout::kSpacing};
    grid->paddingLeft = grid->paddingRight = MenuLayout::kPadding;
    grid->paddingTop = 8.0f;
    grid->paddingBottom = MenuLayout::kBottomPadding;
    grid->fitHeightToContent = true;
    content->AddComponent<GridFit>()->Fit();
    auto* gridScroll = gridArea->AddComponent<ScrollRect>();
    gridScroll->content = content->rectTransform();

    // Indicators over the grid.
    GameObject* loading =
        Place("Loading", &gridArea->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 80.0f}, {400.0f, 240.0f});
    Spinner("Ring", &loading->transform(), {0.5f, 1.0f}, {0.0f, -60.0f}, 110.0f, looks);
    GameObject* loadingText =
        Place("Text", &loading->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 20.0f}, {400.0f, 50.0f});
    Text* loadingLabel = AddText(loadingText, 32.0f, kMuted);
    loadingLabel->text = "Загрузка...";
    loadingLabel->raycastTarget = false;
    loading->SetActive(false);
    auto retry = [menuHandle] {
        if (MenuController* m = menuHandle.get()) m->_RetryLoad_();
    };
    GameObject* connectionError = ErrorPanel("ConnectionError", &gridArea->transform(),
                                             "Нет подключения к интернету", looks.noConnection, looks, retry);
    GameObject* catalogError = ErrorPanel("CatalogError", &gridArea->transform(),
                                          "Не удалось загрузить каталог", looks.error, looks, retry);

    const MenuWindows windows = BuildMenuWindows(*canvasObject, settings);
    BuildMenuExtras(*canvasObject, settings);
    window_build::BuildNotice(canvasObject->transform());

    menu->canvas = canvas;
    menu->windowTerms = windows.terms;
    menu->windowBonus = windows.bonus;
    menu->windowUnlockImage = windows.unlockImage;
    menu->windowSettings = windows.settings;
    menu->windowStorage = windows.storage;
    menu->windowQuit = windows.quit;
    menu->windowRemove = windows.remove;
    menu->gridLayoutGroup = grid;
    menu->coloringButtonsContainer = &content->transform();
    menu->categoryButtonsContainer = &tabRow->transform();
    menu->coloringButtonTemplate = ColoringButtonTemplate(looks);
    menu->categoryButtonTemplate = CategoryButtonTemplate(looks);
    menu->loadingDataObject = loading;
    menu->jsonError = catalogError;
    menu->erorrObject = connectionError;
}

}  // namespace hueleaf
