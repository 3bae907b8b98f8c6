// Scene 1, the colouring scene.
//
//   Main Camera   (0, 0, -10), orthographic size 2400
//   Picture       ColoredImage (the finished picture when reopened), Parts (the container)
//   Canvas        720 x 1280 reference
//     PageColoring   TopBar (back, progress ring and text, hint button and counter, debug fills)
//                    Palette (panel in the bottom seventh) > Content (RowLayout of ColorButtons)
//     PageFinished   congratulation, share buttons, colour again, menu
//     Loading        overlay while the scene is left
//   Sounds        SoundManager
//   Controllers   SVGController, MainController
//
// Templates: Part (SpriteRenderer + ImagePart, with the Mask template: SpriteMask + MaskObject)
// and ColorButton (face, fill circle, selection ring, ColorSelectionButton).
#include <fstream>
#include <memory>
#include <sstream>

#include "coloring/color_selection_button.h"
#include "coloring/coloring_layout.h"
#include "coloring/image_part.h"
#include "coloring/main_controller.h"
#include "coloring/mask_object.h"
#include "coloring/pan_zoom.h"
#include "coloring/svg_controller.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"
#include "platform/log.h"
#include "scenes/row_layout.h"
#include "scenes/scenes.h"
#include "scenes/shapes.h"
#include "services/sound_manager.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

// The layout's numbers (canvas units), from ColoringLayout.
constexpr Vector2 kReference = ColoringLayout::kReference;
constexpr float kBarTravel = ColoringLayout::kPaletteRise;
constexpr float kTopBarHeight = ColoringLayout::kTopBarHeight;
constexpr float kPaletteHeight = ColoringLayout::kPaletteHeight;
constexpr float kButtonSize = ColoringLayout::kButtonSize;
constexpr float kButtonCircle = ColoringLayout::kButtonCircle;
constexpr float kTopButton = ColoringLayout::kTopButton;
constexpr float kTopRing = ColoringLayout::kTopRing;

// A sprite drawn from one of our UI art files, or a plain shape when the file is not there.
// `drawn` tells whether the art (with its own colours) is used, so callers keep its colours.
struct Art {
    std::shared_ptr<const Sprite> sprite;
    bool drawn = false;

    // The tint to draw it with: white keeps the art's own colours; a plain shape takes `plain`.
    Color Tint(Color plain) const { return drawn ? Color::White() : plain; }
};

Art LoadArt(const std::string& folder, const char* file, std::shared_ptr<const Sprite> fallback) {
    if (folder.empty()) return {std::move(fallback), false};
    const std::string path = folder + "/" + file;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SvgImportResult imported = in ? ImportSvg(text.str()) : SvgImportResult{};
    if (!imported.ok) {
        Log::Warning("UI art " + path + " is missing or broken; a plain shape stands in");
        return {std::move(fallback), false};
    }
    SpriteSettings settings;
    settings.name = file;
    return {BuildSprite(TessellateScene(imported.scene), settings), true};
}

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

RectTransform& Ui(GameObject* object) {
    return *object->rectTransform();
}

// A UI object anchored at one point of its parent.
GameObject* Place(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 position,
                  Vector2 size) {
    GameObject* o = GameObject::CreateUI(name, parent);
    RectTransform& r = Ui(o);
    r.anchorMin = r.anchorMax = anchor;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return o;
}

// A UI object stretched over its parent's width along one edge.
GameObject* Band(const char* name, Transform* parent, float anchorY, float pivotY, float y, float height) {
    GameObject* o = GameObject::CreateUI(name, parent);
    RectTransform& r = Ui(o);
    r.anchorMin = {0.0f, anchorY};
    r.anchorMax = {1.0f, anchorY};
    r.pivot = {0.5f, pivotY};
    r.anchoredPosition = {0.0f, y};
    r.sizeDelta = {0.0f, height};
    return o;
}

Image* AddImage(GameObject* o, std::shared_ptr<const Sprite> sprite, Color color) {
    auto* image = o->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return image;
}

Text* AddText(GameObject* o, float fontSize, Color color) {
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->color = color;
    return text;
}

template <class Action>
Button* AddButton(GameObject* o, Action action) {
    auto* button = o->AddComponent<Button>();
    button->onClick.AddListener(std::move(action));
    return button;
}

Template MaskTemplate(const Looks& looks) {
    return Template("Mask", [looks](GameObject& root) {
        root.transform().localScale = Vector3::One() * 8.0f;  // a small dot at the tap to start with
        auto* mask = root.AddComponent<SpriteMask>();
        mask->sprite = looks.disc;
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

            auto* button = root.AddComponent<ColorSelectionButton>();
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

}  // namespace

void BuildColoringScene(const SceneSettings& settings) {
    const Looks looks(settings.uiFolder);
    const GameSounds sounds = GameSounds::Load(settings.soundsFolder);

    // ---- world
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

    // ---- user interface
    GameObject* canvasObject = GameObject::CreateUI("Canvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = kReference;
    canvas->matchWidthOrHeight = 0.5f;
    Transform* root = &canvasObject->transform();

    GameObject* pageColoring = GameObject::CreateUI("PageColoring", root);
    Ui(pageColoring).anchorMin = {0.0f, 0.0f};
    Ui(pageColoring).anchorMax = {1.0f, 1.0f};
    Ui(pageColoring).sizeDelta = {0.0f, 0.0f};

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
    Text* hintCountText = AddText(hintCount, 28.0f, Color{0.2f, 0.2f, 0.2f, 1.0f});
    hintCountText->raycastTarget = false;

    GameObject* cheats =
        Place("DebugFill", &topBar->transform(), {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -8.0f}, {300.0f, 60.0f});
    cheats->AddComponent<RowLayout>()->padding = 0.0f;
    GameObject* fillNext = GameObject::CreateUI("FillNext", &cheats->transform());
    GameObject* fillSlow = GameObject::CreateUI("FillSlow", &cheats->transform());
    GameObject* fillForce = GameObject::CreateUI("FillForce", &cheats->transform());
    for (GameObject* b : {fillNext, fillSlow, fillForce}) {
        Ui(b).sizeDelta = {60.0f, 60.0f};
        AddImage(b, looks.disc, Color{0.6f, 0.6f, 0.9f, 1.0f});
    }

    // Palette: the panel starts just below the screen and slides up into view once the parts are built;
    // its content starts off to the right and slides in a second later.
    GameObject* palette =
        Band("Palette", &pageColoring->transform(), 0.0f, 0.0f, -kBarTravel, kPaletteHeight);
    AddImage(palette, looks.paletteBand.sprite, looks.paletteBand.Tint({1.0f, 1.0f, 1.0f, 0.92f}));
    palette->AddComponent<RectMask2D>();
    GameObject* content = Place("Content", &palette->transform(), {0.0f, 0.5f}, {0.5f, 0.5f}, {2000.0f, 0.0f},
                                {0.0f, kButtonCircle});
    content->AddComponent<RowLayout>();
    // More colours than the screen is wide: the row scrolls sideways under a drag.
    auto* scroll = palette->AddComponent<ScrollRect>();
    scroll->content = content->rectTransform();
    scroll->horizontal = true;
    scroll->vertical = false;

    // Finished page.
    GameObject* pageFinished = GameObject::CreateUI("PageFinished", root);
    Ui(pageFinished).anchorMin = {0.0f, 0.0f};
    Ui(pageFinished).anchorMax = {1.0f, 1.0f};
    Ui(pageFinished).sizeDelta = {0.0f, 0.0f};
    GameObject* congrats = Place("Congratulation", &pageFinished->transform(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {0.0f, -180.0f}, {640.0f, 60.0f});
    Text* allFilledText = AddText(congrats, 40.0f, Color{0.2f, 0.2f, 0.2f, 1.0f});
    allFilledText->bold = true;
    allFilledText->raycastTarget = false;
    GameObject* shareHint = Place("ShareHint", &pageFinished->transform(), {0.5f, 0.0f}, {0.5f, 0.0f},
                                  {0.0f, 300.0f}, {300.0f, 90.0f});
    AddImage(shareHint, nullptr, Color{0.30f, 0.69f, 0.31f, 1.0f});
    GameObject* share = Place("Share", &pageFinished->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 300.0f},
                              {300.0f, 90.0f});
    AddImage(share, nullptr, Color{0.25f, 0.55f, 0.85f, 1.0f});
    if (looks.share.drawn) {
        for (GameObject* button : {shareHint, share}) {
            GameObject* icon =
                Place("Icon", &button->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {64.0f, 64.0f});
            Image* image = AddImage(icon, looks.share.sprite, Color::White());
            image->preserveAspect = true;
            image->raycastTarget = false;
        }
    }
    GameObject* again = Place("ColorAgain", &pageFinished->transform(), {0.5f, 0.0f}, {1.0f, 0.0f},
                              {-20.0f, 180.0f}, {200.0f, 90.0f});
    AddImage(again, nullptr, Color{0.85f, 0.85f, 0.85f, 1.0f});
    GameObject* menu = Place("Menu", &pageFinished->transform(), {0.5f, 0.0f}, {0.0f, 0.0f}, {20.0f, 180.0f},
                             {200.0f, 90.0f});
    AddImage(menu, nullptr, Color{0.85f, 0.85f, 0.85f, 1.0f});
    pageFinished->SetActive(false);

    GameObject* loading = GameObject::CreateUI("Loading", root);
    Ui(loading).anchorMin = {0.0f, 0.0f};
    Ui(loading).anchorMax = {1.0f, 1.0f};
    Ui(loading).sizeDelta = {0.0f, 0.0f};
    AddImage(loading, nullptr, Color{1.0f, 1.0f, 1.0f, 0.6f});
    loading->SetActive(false);

    // ---- services and controllers
    GameObject* soundObject = GameObject::Create("Sounds");
    soundObject->AddComponent<SoundManager>()->soundTemplate = SoundManager::MakeSoundTemplate();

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
    svg->fillCircleAll = fillCircleAll;
    svg->fillCircleAllButton = fillCircleAllButton;
    svg->fillIcon = fillIcon;
    svg->filledCircle = filledCircle;
    svg->filledText = filledText;
    svg->fillText = fillText;
    svg->allFilledText = allFilledText;
    svg->colorsToFill = settings.colorsToFill;
    svg->colorsToFillFast = settings.colorsToFillFast;
    svg->colorFillDelay = settings.colorFillDelay;

    auto* main = controllers->AddComponent<MainController>();
    main->fillObjectButtonsCheat = cheats;
    main->bulbImage = fillIcon;
    main->bulbSprites = {looks.hint.sprite};
    main->hintCountText = hintCountText;
    main->loadingObject = loading;

    Handle<SVGController> svgHandle = svg;
    Handle<MainController> mainHandle = main;
    backButton->onClick.AddListener([mainHandle] {
        if (MainController* m = mainHandle.get()) m->BackToMenu(false);
    });
    AddButton(menu, [mainHandle] {
        if (MainController* m = mainHandle.get()) m->BackToMenu(true);
    });
    AddButton(again, [mainHandle] {
        if (MainController* m = mainHandle.get()) m->_ColorAgain();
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

}  // namespace hueleaf
