// Scene 1, the colouring scene.
//
//   Main Camera   (0, 0, -10), orthographic size 2400
//   Picture       ColoredImage (the finished picture when reopened), Parts (the container)
//   Canvas        720 x 1280 reference
//     SafeArea       NewSafeArea: the pages, fitted to the screen's safe area
//       PageColoring TopBar (back, progress ring and text, hint button and counter, debug fills)
//                    Palette (panel in the bottom seventh) > Content (RowLayout of ColorButtons)
//       PageFinished congratulation, share buttons, colour again, menu, video
//     Windows        hint, rating and info windows (coloring_windows.cpp)
//     Loading        overlay while the scene is left
//   Sounds        SoundManager
//   Controllers   SVGController, DebugManager (the debug fills), MainController
//
// Templates: Part (SpriteRenderer + ImagePart, with the Mask template: SpriteMask + MaskObject)
// and ColorButton (face, fill circle, selection ring, ColorSelectionButton).
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/coloring_layout.h"
#include "coloring/image_part.h"
#include "coloring/main_controller.h"
#include "coloring/mask_object.h"
#include "coloring/pan_zoom.h"
#include "coloring/part_numbers.h"
#include "coloring/part_rings.h"
#include "coloring/svg_controller.h"
#include "coloring/window_fill_color.h"
#include "coloring/window_timelapse.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"
#include "menu/debug_manager.h"
#include "menu/window_confirm.h"
#include "menu/window_info.h"
#include "menu/window_rate.h"
#include "scenes/coloring_windows.h"
#include "scenes/row_layout.h"
#include "scenes/scenes.h"
#include "scenes/shapes.h"
#include "scenes/ui_build.h"
#include "scenes/window_build.h"
#include "services/new_safe_area.h"
#include "services/rotate_animation.h"
#include "services/sound_manager.h"

namespace hueleaf {

namespace {

using namespace ui_build;

// The layout's numbers (canvas units), from ColoringLayout.
constexpr Vector2 kReference = ColoringLayout::kReference;
constexpr float kBarTravel = ColoringLayout::kPaletteRise;
constexpr float kTopBarHeight = ColoringLayout::kTopBarHeight;
constexpr float kPaletteHeight = ColoringLayout::kPaletteHeight;
constexpr float kButtonSize = ColoringLayout::kButtonSize;
constexpr float kButtonCircle = ColoringLayout::kButtonCircle;
constexpr float kLeftBadge = 34.0f;                      // a palette button's parts-left badge
constexpr Color kLeftInk{0.227f, 0.227f, 0.275f, 1.0f};  // its count
constexpr float kTopButton = ColoringLayout::kTopButton;
constexpr float kTopRing = ColoringLayout::kTopRing;

struct Looks {
    explicit Looks(const std::string& ui)
        : face(LoadArt(ui, "palette_button_face.svg", disc)),
          selection(LoadArt(ui, "selection_ring.svg", selectRing)),
          progressTrack(LoadArt(ui, "progress_ring_track.svg", fillRing)),
          topBar(LoadArt(ui, "top_bar.svg", nullptr)),
          paletteBand(LoadArt(ui, "palette_background.svg", nullptr)),
          back(LoadArt(ui, "icon_back.svg", disc)),
          hint(LoadArt(ui, "icon_hint.svg", disc)),
          share(LoadArt(ui, "icon_share.svg", nullptr)) {}

    Material white{"white", MaterialMode::SolidTint, Color::White()};
    Material gray{"highlight", MaterialMode::SolidTint, Color{0.72f, 0.72f, 0.72f, 1.0f}};
    Material normal{"normal", MaterialMode::VertexColors, Color::White()};
    std::shared_ptr<Sprite> disc = shapes::Disc(0.5f);
    std::shared_ptr<Sprite> fillRing = shapes::Ring(0.40f, 0.48f, 0.5f);
    std::shared_ptr<Sprite> selectRing = shapes::Ring(0.46f, 0.5f, 0.5f);
    // Drawn art where there is some (assets/ui), else the shapes above or plain rectangles.
    Art face, selection, progressTrack, topBar, paletteBand, back, hint, share;
};

// The finished page's colours and button sizes (canvas units).
constexpr Color kInk{0.2f, 0.2f, 0.2f, 1.0f};
constexpr Color kGreen{0.30f, 0.69f, 0.31f, 1.0f};
constexpr Color kYellow{1.0f, 0.80f, 0.20f, 1.0f};
constexpr Color kLight{0.88f, 0.88f, 0.88f, 1.0f};
constexpr Vector2 kShareButton{360.0f, 96.0f};
constexpr Vector2 kPageButton{240.0f, 88.0f};
constexpr Vector2 kBadge{96.0f, 44.0f};
constexpr Vector2 kVideoButton{200.0f, 80.0f};

// A pill-shaped panel of `size` in `color`, anchored like Place.
GameObject* Pill(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 position,
                 Vector2 size, Color color) {
    GameObject* o = Place(name, parent, anchor, pivot, position, size);
    AddImage(o, shapes::RoundedRect(size, size.y * 0.5f), color);
    return o;
}

Template MaskTemplate(const Looks& looks) {
    return Template("Mask", [looks](GameObject& root) {
        root.transform().localScale = Vector3::One() * 8.0f;  // a small dot at the tap to start with
        auto* mask = root.AddComponent<SpriteMask>();
        mask->sprite = looks.disc;
        mask->shape = MaskShape::Disc;
        auto* reveal = root.AddComponent<MaskObject>();
        reveal->normalMaterial = looks.normal;
    });
}

Template PartTemplate(const Looks& looks) {
    Template mask = MaskTemplate(looks);
    return Template("Part", [looks, mask](GameObject& root) {
        auto* renderer = root.AddComponent<SpriteRenderer>();
        renderer->material = looks.white;
        auto* part = root.AddComponent<ImagePart>();
        part->myImage = renderer;
        part->maskTemplate = mask;
        part->materialWhite = looks.white;
        part->materialGray = looks.gray;
        part->materialNormal = looks.normal;
    });
}

Template ButtonTemplate(const Looks& looks, const GameSounds& sounds) {
    return Template(
        "ColorButton",
        [looks, sounds](GameObject& root) {
            Ui(&root).sizeDelta = {kButtonSize, kButtonSize};
            AddImage(&root, looks.face.sprite, Color::White());
            GameObject* fill = Place("Fill", &root.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                                     {kButtonCircle, kButtonCircle});
            Image* fillImage = AddImage(fill, looks.fillRing, Color::White());
            fillImage->type = ImageType::Filled;
            fillImage->fillAmount = 0.0f;
            fillImage->raycastTarget = false;
            GameObject* circle = Place("Circle", &root.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                                       {kButtonCircle, kButtonCircle});
            Image* ring =
                AddImage(circle, looks.selection.sprite, looks.selection.Tint({0.2f, 0.2f, 0.2f, 1.0f}));
            ring->raycastTarget = false;
            circle->SetActive(false);
            // The parts left, on a small white badge over the lower right of the face.
            GameObject* badge = Place("Left", &root.transform(), {1.0f, 0.0f}, {0.5f, 0.5f}, {-8.0f, 8.0f},
                                      {kLeftBadge, kLeftBadge});
            AddImage(badge, looks.disc, Color::White())->raycastTarget = false;
            GameObject* count =
                Place("Count", &badge->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kLeftBadge, kLeftBadge});
            Text* left = AddText(count, 20.0f, kLeftInk);
            left->bold = true;
            left->raycastTarget = false;
            badge->SetActive(false);

            Text* number = Label(&root, "", 30.0f, kInk, true);

            auto* button = root.AddComponent<ColorSelectionButton>();
            button->numberText = number;
            button->leftBadge = badge;
            button->leftText = left;
            button->circleImage = ring;
            button->fillImage = fillImage;
            button->colorSound = sounds.progress;
            button->coloredCircleSound = sounds.chime;
            Handle<ColorSelectionButton> self = button;
            AddButton(&root, [self] {
                if (ColorSelectionButton* b = self.get()) b->Click();
            });
        },
        true);
}

// ---- the scene's steps, in build order (the order objects are made in is the order they update
// and draw in)

// The camera with its pan and zoom, and the picture's objects: the coloured image and the parts'
// container.
struct ColoringWorld {
    Camera* camera;
    PanZoom* panZoom;
    SpriteRenderer* coloredImage;
    GameObject* cont;
};

ColoringWorld BuildWorld(const Looks& looks) {
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->transform().localPosition = ColoringLayout::kOverviewPosition;
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->orthographicSize = ColoringLayout::kOverviewSize;
    camera->backgroundColor = {0.96f, 0.95f, 0.93f, 1.0f};
    // The zoom range is fixed, the same for every picture: all are drawn on the 2048-unit square,
    // and a range computed from a picture's smallest part would let one speck decide how far the
    // whole picture zooms. At size S the screen's 1280 points show 2 S world units, so a part w
    // units across shows 640 w / S points. Closest, 200: 3.2 points a unit, 40 points from 12.5
    // units across; the smallest colourable parts (their narrow side) of the generated 3,000- and
    // 10,000-shape drawings are 16.6 and 16.3 units (53 and 52 points), those of the sample
    // pictures 35 to 80 units (112 to 256 points). A hint flies about as close to a small part
    // (its width + 200). Farthest, 2400: the overview the set-up, the hints and the finish show.
    auto* panZoom = cameraObject->AddComponent<PanZoom>();
    panZoom->zoomOutMin = 200.0f;
    panZoom->zoomOutMax = ColoringLayout::kOverviewSize;

    GameObject* picture = GameObject::Create("Picture");
    GameObject* colored = GameObject::Create("ColoredImage", &picture->transform());
    auto* coloredImage = colored->AddComponent<SpriteRenderer>();
    coloredImage->material = looks.normal;
    colored->SetActive(false);
    GameObject* cont = GameObject::Create("Parts", &picture->transform());

    return {camera, panZoom, coloredImage, cont};
}

struct PartLayers {
    PartRings* partRings;
    PartNumbers* partNumbers;
};

PartLayers BuildPartLayers(Transform* root, Camera* camera) {
    // The rings around parts the player is pointed to, and over them the numbers written on the
    // parts, lie under the pages, over the whole screen (they follow the
    // picture, which is not fitted to the safe area).
    const auto layer = [root](const char* name) {
        GameObject* object = GameObject::CreateUI(name, root);
        Ui(object).anchorMin = {0.0f, 0.0f};
        Ui(object).anchorMax = {1.0f, 1.0f};
        Ui(object).sizeDelta = {0.0f, 0.0f};
        return object;
    };
    GameObject* ringsLayer = layer("PartRings");
    auto* partRings = ringsLayer->AddComponent<PartRings>();
    partRings->layer = ringsLayer->rectTransform();
    partRings->cam = camera;
    partRings->ring = shapes::Ring(0.40f, 0.5f, 0.5f);
    GameObject* numbersLayer = layer("PartNumbers");
    auto* partNumbers = numbersLayer->AddComponent<PartNumbers>();
    partNumbers->layer = numbersLayer->rectTransform();
    partNumbers->cam = camera;

    return {partRings, partNumbers};
}

// The colouring page, with what it says in place of the picture while it loads or when it fails.
struct ColoringPage {
    GameObject* pageColoring;
    Text* noPictureText;
    GameObject* loadingPicture;
};

ColoringPage BuildColoringPage(GameObject* safeArea) {
    GameObject* pageColoring = GameObject::CreateUI("PageColoring", &safeArea->transform());
    Ui(pageColoring).anchorMin = {0.0f, 0.0f};
    Ui(pageColoring).anchorMax = {1.0f, 1.0f};
    Ui(pageColoring).sizeDelta = {0.0f, 0.0f};

    // Said in place of the picture when the drawing does not import; the back arrow stays.
    GameObject* noPicture = Place("NoPicture", &pageColoring->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                  {0.0f, 0.0f}, {640.0f, 60.0f});
    Text* noPictureText = AddText(noPicture, 34.0f, kInk);
    noPictureText->text = "Не удалось открыть рисунок";
    noPictureText->raycastTarget = false;
    noPicture->SetActive(false);

    // Shown while the drawing loads on its job: the menu's turning ring and its words.
    GameObject* loadingPicture = Place("LoadingPicture", &pageColoring->transform(), {0.5f, 0.5f},
                                       {0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 200.0f});
    GameObject* ring = Place("Ring", &loadingPicture->transform(), {0.5f, 1.0f}, {0.5f, 0.5f}, {0.0f, -55.0f},
                             {110.0f, 110.0f});
    Image* ringImage = AddImage(ring, shapes::Ring(0.36f, 0.5f, 0.5f), kGreen);
    ringImage->type = ImageType::Filled;
    ringImage->fillAmount = 0.75f;
    ringImage->raycastTarget = false;
    ring->AddComponent<RotateAnimation>();
    GameObject* loadingWords = Place("Text", &loadingPicture->transform(), {0.5f, 0.0f}, {0.5f, 0.0f},
                                     {0.0f, 10.0f}, {400.0f, 50.0f});
    Text* loadingText = AddText(loadingWords, 32.0f, kInk);
    loadingText->text = "Загрузка...";
    loadingText->raycastTarget = false;
    loadingPicture->SetActive(false);

    return {pageColoring, noPictureText, loadingPicture};
}

struct TopBar {
    GameObject* topBar;
    Button* backButton;
    Image* filledCircle;
    Text* filledText;
    GameObject* hint;
    Image* fillCircleAllButton;
    Image* fillCircleAll;
    Image* fillIcon;
    Text* fillText;
    GameObject* where;
    Text* hintCountText;
    GameObject* cheats;
    GameObject* fillNext;
    GameObject* fillSlow;
    GameObject* fillForce;
};

TopBar BuildTopBar(GameObject* pageColoring, const Looks& looks, const SceneSettings& settings) {
    // Top bar: back, overall progress, hint button with its counter, debug fills.
    GameObject* topBar = Band("TopBar", &pageColoring->transform(), 1.0f, 1.0f, 0.0f, kTopBarHeight);
    AddImage(topBar, looks.topBar.sprite, looks.topBar.Tint({1.0f, 1.0f, 1.0f, 0.92f}));
    GameObject* back = Place("Back", &topBar->transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {24.0f, 0.0f},
                             {kTopButton, kTopButton});
    AddImage(back, looks.back.sprite, looks.back.Tint({0.85f, 0.85f, 0.85f, 1.0f}))->preserveAspect = true;
    Button* backButton = AddButton(back, [] {});

    GameObject* progress =
        Place("Progress", &topBar->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kTopRing, kTopRing});
    AddImage(progress, looks.progressTrack.sprite, looks.progressTrack.Tint({0.9f, 0.9f, 0.9f, 1.0f}))
        ->raycastTarget = false;
    GameObject* progressFill =
        Place("Fill", &progress->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kTopRing, kTopRing});
    Image* filledCircle = AddImage(progressFill, looks.fillRing, Color{0.30f, 0.69f, 0.31f, 1.0f});
    filledCircle->type = ImageType::Filled;
    filledCircle->fillAmount = 0.0f;
    filledCircle->raycastTarget = false;
    GameObject* percent =
        Place("Percent", &progress->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100.0f, 40.0f});
    Text* filledText = AddText(percent, 28.0f, Color{0.2f, 0.2f, 0.2f, 1.0f});
    filledText->text = "0%";
    filledText->raycastTarget = false;

    GameObject* hint = Place("Hint", &topBar->transform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-24.0f, 0.0f},
                             {kTopButton, kTopButton});
    Image* fillCircleAllButton = AddImage(hint, looks.disc, Color::White());
    GameObject* hintRing =
        Place("Ring", &hint->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kTopButton, kTopButton});
    Image* fillCircleAll = AddImage(hintRing, looks.fillRing, Color::White());
    fillCircleAll->type = ImageType::Filled;
    fillCircleAll->fillAmount = 0.0f;
    fillCircleAll->raycastTarget = false;
    GameObject* icon = Place("Icon", &hint->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {48.0f, 48.0f});
    Image* fillIcon = AddImage(icon, looks.hint.sprite, looks.hint.Tint({1.0f, 0.80f, 0.20f, 1.0f}));
    fillIcon->preserveAspect = true;
    fillIcon->raycastTarget = false;
    GameObject* remaining =
        Place("Remaining", &hint->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100.0f, 40.0f});
    Text* fillText = AddText(remaining, 30.0f, Color{0.2f, 0.2f, 0.2f, 1.0f});
    fillText->raycastTarget = false;
    GameObject* hintCount =
        Place("HintCount", &hint->transform(), {0.0f, 0.5f}, {1.0f, 0.5f}, {-8.0f, 0.0f}, {60.0f, 40.0f});

    // "Where": shown while the selected colour has parts off screen or too small to see; free.
    GameObject* where = Place("Where", &topBar->transform(), {1.0f, 0.5f}, {1.0f, 0.5f},
                              {-24.0f - kTopButton - 84.0f, 0.0f}, {kTopButton, kTopButton});
    AddImage(where, looks.disc, Color::White());
    GameObject* target = Place("Icon", &where->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {52.0f, 52.0f});
    AddImage(target, shapes::Ring(0.30f, 0.5f, 0.5f), kInk)->raycastTarget = false;
    GameObject* dot = Place("Dot", &target->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {14.0f, 14.0f});
    AddImage(dot, looks.disc, kInk)->raycastTarget = false;
    where->SetActive(false);
    Text* hintCountText = AddText(hintCount, 28.0f, Color{0.2f, 0.2f, 0.2f, 1.0f});
    hintCountText->raycastTarget = false;

    // Debug fills, shown only in debug mode: inside the bar, between the back button and the progress
    // ring, so they leave with the bar at the finish. One hint, the long hint run, every part at once.
    GameObject* cheats = Place("DebugFill", &topBar->transform(), {0.5f, 0.5f}, {1.0f, 0.5f},
                               {-kTopRing * 0.5f - 12.0f, 0.0f}, {172.0f, 52.0f});
    auto* cheatRow = cheats->AddComponent<RowLayout>();
    cheatRow->padding = 0.0f;
    cheatRow->spacing = 8.0f;
    GameObject* fillNext = GameObject::CreateUI("FillNext", &cheats->transform());
    GameObject* fillSlow = GameObject::CreateUI("FillSlow", &cheats->transform());
    GameObject* fillForce = GameObject::CreateUI("FillForce", &cheats->transform());
    const std::pair<GameObject*, std::string> cheatLabels[] = {
        {fillNext, "+" + std::to_string(settings.colorsToFill)},
        {fillSlow, "+" + std::to_string(settings.colorsToFillFast)},
        {fillForce, "Все"}};
    for (const auto& [b, text] : cheatLabels) {
        Ui(b).sizeDelta = {52.0f, 52.0f};
        AddImage(b, looks.disc, Color{0.6f, 0.6f, 0.9f, 1.0f});
        Label(b, text, 20.0f, Color::White(), true);
    }

    return {topBar,        backButton, filledCircle, filledText, hint,          fillCircleAllButton,
            fillCircleAll, fillIcon,   fillText,     where,      hintCountText, cheats,
            fillNext,      fillSlow,   fillForce};
}

struct Palette {
    GameObject* palette;
    GameObject* content;
};

Palette BuildPalette(GameObject* pageColoring, const Looks& looks) {
    // Palette: the panel starts just below the screen and slides up into view once the parts are built;
    // its content starts off to the right and slides in a second later.
    GameObject* palette =
        Band("Palette", &pageColoring->transform(), 0.0f, 0.0f, -kBarTravel, kPaletteHeight);
    AddImage(palette, looks.paletteBand.sprite, looks.paletteBand.Tint({1.0f, 1.0f, 1.0f, 0.92f}));
    // The buttons' rings reach (kButtonCircle - kButtonSize) / 2 past their faces.
    palette->AddComponent<RectMask2D>()->cullMargin = kButtonCircle - kButtonSize;
    GameObject* content = Place("Content", &palette->transform(), {0.0f, 0.5f}, {0.5f, 0.5f}, {2000.0f, 0.0f},
                                {0.0f, kButtonCircle});
    content->AddComponent<RowLayout>();
    // More colours than the screen is wide: the row scrolls sideways under a drag.
    auto* scroll = palette->AddComponent<ScrollRect>();
    scroll->content = content->rectTransform();
    scroll->horizontal = true;
    scroll->vertical = false;

    return {palette, content};
}

struct FinishedPage {
    GameObject* pageFinished;
    Text* allFilledText;
    GameObject* shareHint;
    GameObject* share;
    GameObject* again;
    GameObject* menu;
    GameObject* video;
};

FinishedPage BuildFinishedPage(GameObject* safeArea, const Looks& looks) {
    // Finished page: the congratulation, the share button (with a hint badge until the picture
    // earned its sharing hint), colour again and back to the menu.
    GameObject* pageFinished = GameObject::CreateUI("PageFinished", &safeArea->transform());
    Ui(pageFinished).anchorMin = {0.0f, 0.0f};
    Ui(pageFinished).anchorMax = {1.0f, 1.0f};
    Ui(pageFinished).sizeDelta = {0.0f, 0.0f};
    GameObject* congrats = Place("Congratulation", &pageFinished->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {0.0f, -180.0f}, {640.0f, 60.0f});
    Text* allFilledText = AddText(congrats, 40.0f, kInk);
    allFilledText->bold = true;
    allFilledText->raycastTarget = false;
    auto shareButton = [&](const char* name, bool withBadge) {
        GameObject* button = Pill(name, &pageFinished->transform(), {0.5f, 0.0f}, {0.5f, 0.0f},
                                  {0.0f, 300.0f}, kShareButton, kGreen);
        GameObject* disc = Place("IconDisc", &button->transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {12.0f, 0.0f},
                                 {72.0f, 72.0f});
        AddImage(disc, looks.disc, Color::White())->raycastTarget = false;
        if (looks.share.drawn) {
            GameObject* icon =
                Place("Icon", &disc->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {52.0f, 52.0f});
            Image* image = AddImage(icon, looks.share.sprite, Color::White());
            image->preserveAspect = true;
            image->raycastTarget = false;
        }
        Label(button, "Поделиться", 34.0f, Color::White(), false, {36.0f, 0.0f});
        if (withBadge) {
            // "+1" and the hint icon on a white badge over the button's corner.
            GameObject* badge = Pill("Badge", &button->transform(), {1.0f, 1.0f}, {0.5f, 0.5f},
                                     {-16.0f, -6.0f}, kBadge, Color::White());
            Label(badge, "+1", 26.0f, kInk, true, {-14.0f, 0.0f});
            GameObject* bulb =
                Place("Icon", &badge->transform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {-8.0f, 0.0f}, {32.0f, 32.0f});
            Image* image = AddImage(bulb, looks.hint.sprite, looks.hint.Tint(kYellow));
            image->preserveAspect = true;
            image->raycastTarget = false;
        }
        return button;
    };
    GameObject* shareHint = shareButton("ShareHint", true);
    GameObject* share = shareButton("Share", false);
    GameObject* again = Pill("ColorAgain", &pageFinished->transform(), {0.5f, 0.0f}, {1.0f, 0.0f},
                             {-12.0f, 180.0f}, kPageButton, kLight);
    Label(again, "Заново", 32.0f, kInk);
    GameObject* menu = Pill("Menu", &pageFinished->transform(), {0.5f, 0.0f}, {0.0f, 0.0f}, {12.0f, 180.0f},
                            kPageButton, kLight);
    Label(menu, "В меню", 32.0f, kInk);
    // The video at the top right, where the top bar was: clear of the picture, of the buttons
    // below it and of a banner at the bottom.
    GameObject* video = Pill("Video", &pageFinished->transform(), {1.0f, 1.0f}, {1.0f, 1.0f},
                             {-24.0f, -40.0f}, kVideoButton, kLight);
    Label(video, "Видео", 32.0f, kInk);
    pageFinished->SetActive(false);

    return {pageFinished, allFilledText, shareHint, share, again, menu, video};
}

// The sounds, the controllers with every reference they hold, and what each button does.
void BuildControllers(const SceneSettings& settings, const Looks& looks, const GameSounds& sounds,
                      const ColoringWorld& world, const PartLayers& partLayers, const ColoringPage& page,
                      const TopBar& bar, const Palette& paletteBand, const FinishedPage& finished,
                      const ColoringWindows& windows, GameObject* loading) {
    const auto& [camera, panZoom, coloredImage, cont] = world;
    const auto& [partRings, partNumbers] = partLayers;
    const auto& [pageColoring, noPictureText, loadingPicture] = page;
    const auto& [topBar, backButton, filledCircle, filledText, hint, fillCircleAllButton, fillCircleAll,
                 fillIcon, fillText, where, hintCountText, cheats, fillNext, fillSlow, fillForce] = bar;
    const auto& [palette, content] = paletteBand;
    const auto& [pageFinished, allFilledText, shareHint, share, again, menu, video] = finished;
    SoundManager::Create(sounds, !SaveManager::GetSoundDisabled(Storage()),
                         !SaveManager::GetMusicDisabled(Storage()));

    GameObject* controllers = GameObject::Create("Controllers");
    auto* svg = controllers->AddComponent<SVGController>();
    svg->partTemplate = PartTemplate(looks);
    svg->cam = camera;
    svg->cont = &cont->transform();
    svg->paletteObject = content->rectTransform();
    svg->paletteTransform = palette->rectTransform();
    svg->buttonsTop = topBar->rectTransform();
    svg->coloredImage = coloredImage;
    svg->buttonTemplate = ButtonTemplate(looks, sounds);
    svg->pageColoring = pageColoring;
    svg->pageFinished = pageFinished;
    svg->shareButtonHint = shareHint;
    svg->shareButton = share;
    svg->windowTimelapse = windows.timelapse;
    svg->fillCircleAll = fillCircleAll;
    svg->fillCircleAllButton = fillCircleAllButton;
    svg->fillIcon = fillIcon;
    svg->filledCircle = filledCircle;
    svg->filledText = filledText;
    svg->fillText = fillText;
    svg->allFilledText = allFilledText;
    svg->noPictureText = noPictureText;
    svg->loadingPicture = loadingPicture;
    svg->jobs = settings.jobs;
    svg->waitForLoad = settings.waitForJobs;
    svg->pictureWorkBudget = settings.pictureBudget.WorkUnits();
    svg->pictureMemoryBudget = settings.pictureBudget.MemoryBytes();
    svg->windowRate = windows.rate;
    svg->partNumbers = partNumbers;
    svg->partRings = partRings;
    svg->whereButton = where;
    svg->numbersForAll = SaveManager::GetNumbersOnPicture(Storage());
    svg->colorsToFill = settings.colorsToFill;
    svg->colorsToFillFast = settings.colorsToFillFast;
    svg->colorFillDelay = settings.colorFillDelay;

    // The debug fills follow debug mode, also when the touch code turns it on or off.
    controllers->AddComponent<DebugManager>()->debugObjects = {cheats};

    auto* main = controllers->AddComponent<MainController>();
    main->fillObjectButtonsCheat = cheats;
    main->bulbImage = fillIcon;
    main->bulbSprites = {looks.hint.sprite};
    main->hintCountText = hintCountText;
    main->loadingObject = loading;
    main->windowInfo = windows.info;
    main->storePageLink = settings.links.StorePageUrl();
    windows.hint->svgController = svg;

    Handle<SVGController> svgHandle = svg;
    Handle<MainController> mainHandle = main;
    Handle<WindowFillColor> hintWindow = windows.hint;
    panZoom->pressPaints = [svgHandle](Vector3 world) {
        SVGController* s = svgHandle.get();
        return s && s->StartsPainting(world);
    };
    main->hintButton = AddButton(hint, [hintWindow] {
        if (WindowFillColor* w = hintWindow.get()) {
            w->Open();
            w->HintClicked();
        }
    });
    backButton->onClick.AddListener([mainHandle] {
        if (MainController* m = mainHandle.get()) m->BackToMenu(false);
    });
    AddButton(menu, [mainHandle] {
        if (MainController* m = mainHandle.get()) m->BackToMenu(true);
    });
    AddButton(video, [svgHandle] {
        if (SVGController* s = svgHandle.get()) s->_ShowTimelapse_();
    });
    // "Заново" wipes a finished picture: it asks first.
    windows.restart->onConfirm = [mainHandle] {
        if (MainController* m = mainHandle.get()) m->_ColorAgain();
    };
    Handle<WindowConfirm> restartWindow = windows.restart;
    AddButton(again, [restartWindow] {
        if (WindowConfirm* w = restartWindow.get()) w->Open();
    });
    for (GameObject* button : {shareHint, share}) {
        AddButton(button, [mainHandle] {
            if (MainController* m = mainHandle.get()) m->_SharePicture_();
        });
    }
    AddButton(where, [svgHandle] {
        if (SVGController* s = svgHandle.get()) s->ShowWhereLeft();
    });
    AddButton(fillNext, [svgHandle] {
        if (SVGController* s = svgHandle.get()) s->_FillNext_();
    });
    AddButton(fillSlow, [svgHandle] {
        if (SVGController* s = svgHandle.get()) s->_FillNextSlow_();
    });
    AddButton(fillForce, [svgHandle] {
        if (SVGController* s = svgHandle.get()) s->_FillNextForce_();
    });
}

}  // namespace

void BuildColoringScene(const SceneSettings& settings) {
    const Looks looks(settings.uiFolder);
    const GameSounds sounds = GameSounds::Load(settings.soundsFolder);

    const ColoringWorld world = BuildWorld(looks);

    // ---- user interface
    GameObject* canvasObject = GameObject::CreateUI("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = kReference;
    canvas->matchWidthOrHeight = 0.5f;
    Transform* root = &canvasObject->transform();

    const PartLayers partLayers = BuildPartLayers(root, world.camera);

    // The pages keep clear of notches and rounded corners; the windows and the loading overlay
    // cover the whole screen.
    GameObject* safeArea = CreateSafeAreaPanel(*root, "SafeArea", settings.screen.SafeAreaDevice());

    const ColoringPage page = BuildColoringPage(safeArea);
    const TopBar bar = BuildTopBar(page.pageColoring, looks, settings);
    const Palette palette = BuildPalette(page.pageColoring, looks);
    const FinishedPage finished = BuildFinishedPage(safeArea, looks);

    const ColoringWindows windows = BuildColoringWindows(*root, settings);
    window_build::BuildNotice(*root);

    GameObject* loading = GameObject::CreateUI("Loading", root);
    Ui(loading).anchorMin = {0.0f, 0.0f};
    Ui(loading).anchorMax = {1.0f, 1.0f};
    Ui(loading).sizeDelta = {0.0f, 0.0f};
    AddImage(loading, nullptr, Color{1.0f, 1.0f, 1.0f, 0.6f});
    loading->SetActive(false);

    BuildControllers(settings, looks, sounds, world, partLayers, page, bar, palette, finished, windows,
                     loading);
}

}  // namespace hueleaf
