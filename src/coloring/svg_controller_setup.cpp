// The picture controller's set-up: the scene's start, importing and spawning the parts, the
// palette, the first colour and the room made for the banner.
#include "catalog/catalog_storage.h"
#include "coloring/svg_controller.h"

#include <stdexcept>
#include <utility>

#include "catalog/coloring_item.h"
#include "catalog/picture_load_job.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/coloring_layout.h"
#include "coloring/part_label.h"
#include "coloring/scene_links.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "platform/log.h"

namespace hueleaf {

// The registered names are the strings that Invoke, IsInvoking and CancelInvoke use in this class,
// so a renamed one must change in all those places. The delayed save tests isDone because Result
// has already written the final state.
void SVGController::Awake() {
    GameSession& session = Session();
    session.singletons.picture = this;
    RegisterInvokable("UpdateFill", [this] { UpdateFill(); });
    RegisterInvokable("SaveSoon", [this] {
        if (!Run().isDone) SaveColors();
    });
    bannerLoaded_ = session.ads.BannerLoaded.Connect([this] { UpdateScaleWithBanner(); });
}

SVGController* SVGController::Current() {
    GameSession* session = FindSession();
    SVGController* current = session ? session->singletons.picture.get() : nullptr;
    if (current && current->isActiveAndEnabled()) return current;
    return FindObjectOfType<SVGController>();
}

void SVGController::Start() {
    // Read before anything slides: ICreateSVG and UpdateScaleWithBanner compute their targets from
    // this resting position.
    if (RectTransform* palette = paletteTransform.get()) startPaletteYPos = palette->anchoredPosition.y;
    // The flag outlives a scene reload, so a finish from the previous scene is cleared here. It
    // must come before the check, since InitColoredPicture sets it again.
    Run().isDone = false;
    Time::targetFrameRate = 60;
    if (CheckIsAllColored()) {
        InitColoredPicture();
        return;
    }
    StartCoroutine(ICreateSVG());
}

Coroutine SVGController::ICreateSVG() {
    SetInProgress(true);
    settingUp_ = true;
    colors.clear();
    paletteIndex_.clear();
    paletteNumbers_.clear();
    colorButtons.clear();
    buttonChoices_.clear();
    if (Transform* container = cont.get()) container->gameObject().SetActive(false);
    // A load that is not Ok is held while the scene lives, so that the thumbnails made meanwhile
    // take the same load (and its failure is logged once). A picture that loaded is held only
    // while its parts are built: each part keeps the mesh it needs, and later builds of the
    // picture's images (the thumbnail, the finished page) read the tessellation cache beside the
    // drawing.
    // A drawing the tessellation cache holds is read in the start frame; any other is loaded
    // on the job queue while the frames go on and the ring turns.
    const std::shared_ptr<ColoringItem> item = Run().currentColoringItem;
    loadedPicture_ = item && jobs ? item->ReadyPicture(Storage()) : nullptr;
    if (item && jobs && !loadedPicture_) {
        Log::Info("Colouring scene: picture " + item->data.id + " loads on its job");
        loadJob_ = PictureLoadJob::Start(jobs, item->TextAsset(Storage()), LoadSettings(*item));
        if (waitForLoad) loadJob_->Wait();
        if (!loadJob_->Done()) {
            if (GameObject* ring = loadingPicture.get()) ring->SetActive(true);
            // Polled once a frame. (Not WaitUntil with the job captured: GCC 12 let go of that
            // capture too soon, and the job was freed while it ran.)
            while (loadJob_ && !loadJob_->Done()) co_await NextFrame();
            if (!loadJob_) co_return;
            if (GameObject* ring = loadingPicture.get()) ring->SetActive(false);
        }
        PictureLoadResult loaded = loadJob_->Take();
        loadJob_.reset();
        // The run's item may have changed meanwhile: the load then stays this scene's own.
        loadedPicture_ = Item() == item.get() ? item->KeepPicture(Storage(), std::move(loaded))
                                              : std::make_shared<const PictureLoadResult>(std::move(loaded));
    }
    if (!loadedPicture_) loadedPicture_ = loadSVG();
    const PictureLoadResult& picture = *loadedPicture_;
    pictureStatus = picture.status;
    // A drawing that does not import was logged by the loader, and the player is told in place of
    // the picture. The set-up ends with inProgress still set, so taps and hints keep waiting on a
    // scene without a picture.
    if (!picture.Imported()) {
        if (Text* text = noPictureText.get()) text->gameObject().SetActive(true);
        co_return;
    }
    imageParts.emplace();
    tally_ = std::make_shared<PartTally>();
    imageParts->reserve(picture.GeometryCount());
    // Where each part's number goes, laid out once for the picture (later shapes cover earlier ones).
    std::vector<const Geometry*> geometries;
    std::vector<bool> unnumbered;
    for (const std::vector<Geometry>& run : picture.runs)
        for (const Geometry& geometry : run) {
            geometries.push_back(&geometry);
            const Color c = geometry.PaletteColor();
            unnumbered.push_back(c.Equals(Color::Black()) || c.Equals(Color::White()));
        }
    const std::vector<PartLabel> labels = PartLabelLayout::OfPicture(geometries, unnumbered);
    float z = ColoringLayout::kBaseDepth;
    for (const std::vector<Geometry>& run : picture.runs) {
        for (const Geometry& geometry : run) {
            GameObject* object = Instantiate(partTemplate, cont.get());
            if (!object) throw std::runtime_error("the part template is empty");
            z -= ColoringLayout::kDepthStep;
            const Rect& b = geometry.unclippedBounds;
            Vector3 position{b.x + b.width * 0.5f, -b.y - b.height * 0.5f, z};
            position =
                position + Vector3{-ColoringLayout::kDrawingOrigin.x, ColoringLayout::kDrawingOrigin.y, 0.0f};
            object->transform().SetPosition(position);

            ImagePart* part = object->GetComponent<ImagePart>();
            if (!part) throw std::runtime_error("the part template has no ImagePart");
            part->Init(geometry, Run());
            const PartLabel& label = labels[imageParts->size()];
            part->labelOffset = {label.point.x - (b.x + b.width * 0.5f),
                                 (b.y + b.height * 0.5f) - label.point.y};
            part->labelRadius = label.radius;
            part->JoinTally(tally_);
            imageParts->push_back(part);
            AddColorToPalette(geometry.PaletteColor());
            const auto number = paletteNumbers_.find(geometry.PaletteColor());
            part->paletteNumber = number == paletteNumbers_.end() ? 0 : number->second;
        }
    }
    if (picture.ok()) loadedPicture_.reset();

    LoadColors();
    if (Transform* container = cont.get()) container->gameObject().SetActive(true);
    paletteShown = true;
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, startPaletteYPos + ColoringLayout::kPaletteRise + BannerRise(),
                          ColoringLayout::kPaletteSlide);
    // No palette without a colourable shape (logged by the loader): the set-up ends here.
    if (pictureStatus == PictureStatus::NoColorableShape) co_return;
    ChangeToFirstColor();
    UpdateFill();
    UpdateButtons(false);
    Handle<RectTransform> content = paletteObject;
    co_await Wait(1.0f);

    if (RectTransform* rect = content.get()) Tween::AnchorPosX(*rect, 0.5f * rect->sizeDelta.x, 0.5f);
    SetInProgress(false);
    settingUp_ = false;
    if (const std::optional<Vector3> tap = std::exchange(pendingTap_, std::nullopt);
        tap && !scene_links::IsWindowOpen())
        ColorInPoint(*tap);
    PictureRun& run = Run();
    if (!run.isRestart) {
        scene_links::LogLevelStart(PictureId(), Item() ? Item()->MainCategory() : std::string(), "Start",
                                   SaveManager::GetHintCount(Storage()));
    }
    run.isRestart = false;
}

std::shared_ptr<const PictureLoadResult> SVGController::loadSVG() {
    ColoringItem* item = Item();
    if (!item)
        return std::make_shared<const PictureLoadResult>(
            LoadPicture(std::nullopt, {.name = "Colouring scene, no picture open"}));
    if (auto ready = item->ReadyPicture(Storage())) return ready;
    return item->KeepPicture(Storage(), LoadPicture(item->TextAsset(Storage()), LoadSettings(*item)));
}

PictureLoadSettings SVGController::LoadSettings(const ColoringItem& item) const {
    PictureLoadSettings settings = item.LoadSettings("Colouring scene, picture " + item.data.id);
    settings.workBudget = pictureWorkBudget;
    settings.memoryBudget = pictureMemoryBudget;
    return settings;
}

void SVGController::OnDestroy() {
    if (!loadJob_) return;
    if (!loadJob_->Done())
        Log::Info("Colouring scene: left while picture " + PictureId() + " loads; its load is abandoned");
    loadJob_->Abandon();
    loadJob_.reset();
}

bool SVGController::IsLoadingPicture() const {
    return loadJob_ && !loadJob_->Done();
}

void SVGController::AddColorToPalette(Color colorToAdd) {
    if (colorToAdd.Equals(Color::Black()) || colorToAdd.Equals(Color::White())) return;
    if (!paletteIndex_.insert(colorToAdd).second) return;
    colors.push_back(colorToAdd);
    const int number = static_cast<int>(colors.size());
    paletteNumbers_[colorToAdd] = number;
    ColorSelectionButton* button = Instantiate<ColorSelectionButton>(buttonTemplate, paletteObject.get());
    if (!button) throw std::runtime_error("the palette button template has no ColorSelectionButton");
    button->Init(colorToAdd);
    button->ShowNumber(number);
    buttonChoices_.push_back(button->Chosen.Connect([this](Color color) { ChangeColorToPaint(color); }));
    // A long press on the selected colour's button shows where its parts are left.
    buttonChoices_.push_back(button->LongPressed.Connect([this](Color color) {
        if (color.Equals(Run().currentColor)) ShowWhereLeft();
    }));
    colorButtons.push_back(button);
}

void SVGController::ChangeToFirstColor() {
    // A drawing without a single colourable shape has no palette: the set-up cannot go on.
    if (colors.empty()) throw std::runtime_error("the drawing has no colourable shape");
    // A half-coloured picture opens on the first colour it still needs.
    for (const Color& color : colors) {
        if (FilledColorPercentage(color) < 1.0f) {
            ChangeColorToPaint(color);
            return;
        }
    }
    ChangeColorToPaint(colors[0]);
}

std::optional<Color> SVGController::NextUnfinishedColor(Color after) const {
    const auto at =
        std::find_if(colors.begin(), colors.end(), [&](const Color& c) { return c.Equals(after); });
    const size_t start = at == colors.end() ? 0 : static_cast<size_t>(at - colors.begin()) + 1;
    for (size_t k = 0; k < colors.size(); ++k) {
        const Color& color = colors[(start + k) % colors.size()];
        if (!color.Equals(after) && FilledColorPercentage(color) < 1.0f) return color;
    }
    return std::nullopt;
}

float SVGController::AdsBannerSize() const {
    return scene_links::BannerLoaded() ? scene_links::BannerSizeY() : 0.0f;
}

// A banner of 42 units is a tenth of the screen's 420; on a canvas 1920 units tall the palette
// rises by 192. Without a canvas the unconverted figure is returned.
float SVGController::BannerRise() const {
    const float banner = AdsBannerSize();
    RectTransform* palette = paletteTransform.get();
    const Canvas* canvas = palette ? palette->gameObject().GetComponentInParent<Canvas>() : nullptr;
    if (banner <= 0.0f || !canvas) return banner;
    return banner / ColoringLayout::kBannerUnitsPerScreen * canvas->size().y;
}

void SVGController::UpdateScaleWithBanner() {
    // A banner that loads before the palette is shown needs no slide here, as ICreateSVG adds
    // BannerRise itself. The target starts from startPaletteYPos, so repeated banner loads do not
    // add up.
    if (!paletteShown) return;
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, startPaletteYPos + ColoringLayout::kPaletteRise + BannerRise(),
                          ColoringLayout::kPaletteSlide);
}

PictureRun& SVGController::Run() const {
    return Session().picture;
}

void SVGController::SetInProgress(bool inProgress) {
    PictureRun& run = Run();
    if (run.inProgress == inProgress) return;
    // The value is stored before the signal goes out, so a listener that reads the flag sees the
    // new state.
    run.inProgress = inProgress;
    run.InProgressChanged.Emit();
}

ColoringItem* SVGController::Item() const {
    return Run().currentColoringItem.get();
}

std::string SVGController::PictureId() const {
    ColoringItem* item = Item();
    return item ? item->data.id : std::string();
}

}  // namespace hueleaf
