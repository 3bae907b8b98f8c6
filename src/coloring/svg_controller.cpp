/*
 * Runs one colouring picture from load to finish. Start shows the finished page when the saved
 * record is complete; otherwise ICreateSVG builds a part per shape and a button per palette
 * colour, then restores saved progress. Taps and hints colour parts through ColorMe, after which
 * UpdateFill reads the shared tally and starts Result when the share reaches 1. Two flags steer
 * this: inProgress holds back taps and hints during the set-up and hint runs, and isDone ends
 * painting. The order of imageParts is also the order of the saved flags, so it must stay the same
 * for a given drawing.
 */
#include "coloring/svg_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/scene_links.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf {

// =============================================================================================
// Set-up

void SVGController::Awake() {
    _current = this;
    // Invoke finds its target by this name; FillAll's delayed progress check depends on it.
    RegisterInvokable("UpdateFill", [this] { UpdateFill(); });
}

// The remembered controller is used only while it is active and enabled; otherwise the scene is
// searched, so the result can still be null.
SVGController* SVGController::Current() {
    SVGController* current = _current.get();
    if (current && current->isActiveAndEnabled()) return current;
    return FindObjectOfType<SVGController>();
}

void SVGController::Start() {
    // Read before any tween moves the palette. Later lifts are computed from this resting height,
    // so repeating one aims at the same place instead of adding up.
    if (RectTransform* palette = paletteTransform.get()) startPaletteYPos = palette->anchoredPosition.y;
    isDone = false;
    Time::targetFrameRate = 60;
    if (CheckIsAllColored()) {
        InitColoredPicture();
        return;
    }
    StartCoroutine(ICreateSVG());
}

Coroutine SVGController::ICreateSVG() {
    // Cleared only after the palette is in place, so a tap released during the set-up colours
    // nothing.
    inProgress = true;
    colors.clear();
    colorButtons.clear();
    // There is no co_await from here until the container is shown again, so the parts are built
    // and restored in one step.
    if (Transform* container = cont.get()) container->gameObject().SetActive(false);
    PictureLoadResult picture = loadSVG();
    pictureStatus = picture.status;
    // A drawing that does not import was logged by the loader. The set-up ends with inProgress
    // still set, so taps and hints keep waiting on a scene without a picture.
    if (!picture.Imported()) co_return;
    const std::vector<Geometry> geometries = picture.TakeGeometries();

    imageParts.emplace();
    tally_ = std::make_shared<PartTally>();
    imageParts->reserve(geometries.size());
    float z = kBaseDepth;
    for (const Geometry& geometry : geometries) {
        GameObject* object = Instantiate(partTemplate, cont.get());
        if (!object) throw std::runtime_error("the part template is empty");
        // z drops before each use, so later shapes get a smaller z than earlier ones and no two
        // parts share a depth.
        z -= kDepthStep;
        const Rect& b = geometry.unclippedBounds;
        // The drawing's y runs downwards and the world's upwards, hence the minus signs. Bounds at
        // (100, 200) sized 40 x 60 have their centre at (120, -230), which the shift below turns
        // into (-904, 794); a 2048-unit square drawing is thus centred on the origin.
        Vector3 position{b.x + b.width * 0.5f, -b.y - b.height * 0.5f, z};
        position = position + Vector3{-1024.0f, 1024.0f, 0.0f};
        object->transform().SetPosition(position);

        ImagePart* part = object->GetComponent<ImagePart>();
        if (!part) throw std::runtime_error("the part template has no ImagePart");
        part->Init(geometry);
        part->JoinTally(tally_);
        imageParts->push_back(part);
        AddColorToPalette(geometry.PaletteColor());
    }

    // Needs the complete part list, because saved flags are matched to parts by index.
    LoadColors();
    if (Transform* container = cont.get()) container->gameObject().SetActive(true);
    // From here on UpdateScaleWithBanner may move the palette. A banner that loaded earlier is not
    // lost: BannerRise reads its height for the tween below.
    paletteShown = true;
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, startPaletteYPos + kPaletteRise + BannerRise(), 0.7f);
    // No palette without a colourable shape (logged by the loader): the set-up ends here.
    if (pictureStatus == PictureStatus::NoColorableShape) co_return;
    ChangeToFirstColor();
    UpdateFill();
    UpdateButtons(false);
    Handle<RectTransform> content = paletteObject;
    co_await Wait(1.0f);

    if (RectTransform* rect = content.get()) Tween::AnchorPosX(*rect, 0.5f * rect->sizeDelta.x, 0.5f);
    inProgress = false;
    // A restart is not logged as a new level start. The flag is used up here, so it covers a
    // single set-up.
    if (!isRestart) {
        scene_links::LogLevelStart(PictureId(), Item() ? Item()->MainCategory() : std::string(), "Start",
                                   SaveManager::GetHintCount());
    }
    isRestart = false;
}

PictureLoadResult SVGController::loadSVG() {
    ColoringItem* item = Item();
    // With no picture open, LoadPicture still runs, just without a text, so ICreateSVG gets a
    // status to test either way.
    if (!item) return LoadPicture(std::nullopt, {.name = "Colouring scene, no picture open"});
    return LoadPicture(item->TextAsset(), {.name = "Colouring scene, picture " + item->data.id});
}

// Black and white shapes get no button, just as hints and progress leave them out. colors and
// colorButtons grow together, so the same index in both belongs to one colour.
void SVGController::AddColorToPalette(Color colorToAdd) {
    if (colorToAdd.Equals(Color::Black()) || colorToAdd.Equals(Color::White())) return;
    for (const Color& c : colors)
        if (c.ExactlyEquals(colorToAdd)) return;
    colors.push_back(colorToAdd);
    ColorSelectionButton* button = Instantiate<ColorSelectionButton>(buttonTemplate, paletteObject.get());
    if (!button) throw std::runtime_error("the palette button template has no ColorSelectionButton");
    button->Init(colorToAdd);
    colorButtons.push_back(button);
}

void SVGController::ChangeToFirstColor() {
    // A drawing without a single colourable shape has no palette: the set-up cannot go on.
    if (colors.empty()) throw std::runtime_error("the drawing has no colourable shape");
    ChangeColorToPaint(colors[0]);
}

float SVGController::AdsBannerSize() const {
    return scene_links::BannerLoaded() ? scene_links::BannerSizeY() : 0.0f;
}

// Turns the banner's height, on a scale of 420 to the screen, into canvas units: 50 on a canvas
// 1920 high gives 50 / 420 x 1920, about 229. Without a canvas the unscaled height is returned.
float SVGController::BannerRise() const {
    constexpr float kBannerUnitsPerScreen = 420.0f;
    const float banner = AdsBannerSize();
    RectTransform* palette = paletteTransform.get();
    const Canvas* canvas = palette ? palette->gameObject().GetComponentInParent<Canvas>() : nullptr;
    if (banner <= 0.0f || !canvas) return banner;
    return banner / kBannerUnitsPerScreen * canvas->size().y;
}

void SVGController::UpdateScaleWithBanner() {
    if (!paletteShown) return;
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, startPaletteYPos + kPaletteRise + BannerRise(), 0.7f);
}

// The flag is cleared even when the palette is not up yet; the set-up's own tween takes the banner
// into account then.
void SVGController::FixedUpdate() {
    if (!bannerLoadedFlag) return;
    UpdateScaleWithBanner();
    bannerLoadedFlag = false;
}

// =============================================================================================
// Painting and progress

void SVGController::Update() {
    if (!isDone && !scene_links::IsWindowOpen()) CheckMouse();
}

// A tap is judged on release, against the position stored at the press. On a screen 1920 pixels
// high the pointer must have moved less than 9.6 pixels and end between about 274 and 1680, which
// leaves out the palette and the top bar.
void SVGController::CheckMouse() {
    if (Input::GetMouseButtonDown(0)) startMousePos = Input::mousePosition.XY();
    if (!Input::GetMouseButtonUp(0) || inProgress) return;
    const Vector2 p = Input::mousePosition.XY();
    const float h = static_cast<float>(Screen::Height());
    const bool tap = Vector2::Distance(startMousePos, p) < h / 200.0f;
    const bool abovePalette = p.y > h / 7.0f;
    const bool belowTopBar = p.y < h - 0.125f * h;
    if (tap && abovePalette && belowTopBar) ColorInPoint();
}

void SVGController::ColorInPoint() {
    Camera* camera = cam.get();
    if (!camera || !imageParts) return;
    const Vector3 w = camera->ScreenToWorldPoint(Input::mousePosition);
    Physics2D::OverlapCircleAll(w.XY(), kTapCircleRadius, hits_);
    if (!hits_.empty()) {
        ImagePart* chosen = nullptr;
        for (Collider2D* hit : hits_) {
            // A reveal's copy carries a part marked coloured; anything else without a part is skipped.
            ImagePart* part = hit->GetComponent<ImagePart>();
            // There is no break, so when several uncoloured parts lie under the circle the last
            // one in hits_ is chosen.
            if (part && !part->isColored()) chosen = part;
        }
        // A tap that meets only coloured parts ends here, before the sound and the progress
        // refresh.
        if (!chosen) return;
        chosen->ColorMe(w);
    }
    UpdateButtons(true);
    UpdateFill();
}

void SVGController::ChangeColorToPaint(Color targetColor) {
    for (const auto& handle : colorButtons)
        if (ColorSelectionButton* button = handle.get())
            button->SetButtonState(targetColor.Equals(button->targetColor));
    // Set before the parts are told: UpdateCurrentMaterial takes no colour argument, so the
    // selection has to be in place by then.
    currentColor = targetColor;
    if (!imageParts) return;
    for (const auto& handle : *imageParts)
        if (ImagePart* part = handle.get()) part->UpdateCurrentMaterial();
}

// Answers from the running tally, while ScanFilledColorPercentage below recounts the share from
// the parts themselves.
float SVGController::FilledColorPercentage(Color targetColor) const {
    return tally_->Fraction(targetColor);
}

// Three coloured parts out of four give 0.75. A colour that no part has gives 0 / 0, which is NaN,
// so callers must not take the result for a number between 0 and 1 unchecked.
float SVGController::ScanFilledColorPercentage(Color targetColor) const {
    int all = 0;
    int done = 0;
    if (imageParts) {
        for (const auto& handle : *imageParts) {
            const ImagePart* part = handle.get();
            if (!part || !part->originalColor.Equals(targetColor)) continue;
            ++all;
            if (part->isColored()) ++done;
        }
    }
    return static_cast<float>(done) / static_cast<float>(all);
}

// White and black parts are left out of both counts, so an outline neither raises nor lowers the
// share. NaN when no other part exists.
float SVGController::ScanFillAmount() const {
    int counted = 0;
    int coloured = 0;
    if (imageParts) {
        for (const auto& handle : *imageParts) {
            const ImagePart* part = handle.get();
            if (!part || part->IsWhite() || part->IsBlack()) continue;
            ++counted;
            if (part->isColored()) ++coloured;
        }
    }
    return static_cast<float>(coloured) / static_cast<float>(counted);
}

void SVGController::UpdateFill() {
    if (isDone) return;
    fillAmountAll = static_cast<float>(tally_->countedColored) / static_cast<float>(tally_->countedTotal);
    ShowProgress();
    // Comparing with 1 exactly works because two equal counts divide to exactly 1. With nothing to
    // count the share is NaN, which equals nothing, so Result does not start.
    if (fillAmountAll == 1.0f && !isDone) StartCoroutine(Result());
}

void SVGController::ShowProgress() {
    if (Image* ring = filledCircle.get()) ring->fillAmount = fillAmountAll;
    // Truncated towards zero: 2 of 3 parts show as 66%. No parts at all (0 / 0) shows 0%.
    const float percent = fillAmountAll * 100.0f;
    const int shown = std::isfinite(percent) ? static_cast<int>(percent) : 0;
    if (Text* text = filledText.get()) text->text = std::to_string(shown) + "%";
}

void SVGController::UpdateButtons(bool withSound) {
    for (const auto& handle : colorButtons)
        if (ColorSelectionButton* button = handle.get()) button->UpdateFillCircle(withSound);
}

// SaveColors stores white and black parts as true, so a record made up of true flags means that
// nothing colourable is left. The drawing need not be imported to find that out.
bool SVGController::CheckIsAllColored() {
    if (!Item()) return false;
    loadedData = FileManager::LoadState(PictureId());
    if (!loadedData) return false;
    return std::all_of(loadedData->filledColors.begin(), loadedData->filledColors.end(),
                       [](bool f) { return f; });
}

// =============================================================================================
// Save and restore

void SVGController::SaveColors() {
    if (!imageParts) return;
    ColoringItem* item = Item();
    if (!item) return;
    SaveData data;
    data.filledColors.reserve(imageParts->size());
    // One flag per part, in build order. A part that no longer exists still takes a place, as
    // false, so the flags after it keep their index. A coloured red, a black and an uncoloured
    // blue part give true, true, false.
    for (const auto& handle : *imageParts) {
        const ImagePart* part = handle.get();
        data.filledColors.push_back(part && (part->isColored() || part->IsWhite() || part->IsBlack()));
    }
    const std::string id = PictureId();
    data.num = id;
    if (!FileManager::SaveState(data, id)) Log::Error("Picture " + id + ": the progress could not be saved");
    // This and the texture's deletion happen whether or not the save succeeded.
    item->updateTrigger = true;
    FileManager::DeleteCurrentTexture(id);
}

void SVGController::LoadColors() {
    if (!imageParts) return;
    const std::string id = PictureId();
    // A record that does not fit is deleted and the restore starts over, finding no file then. One
    // retry only: a file that could not be deleted must not loop the restore forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        loadedData = FileManager::LoadState(id);
        if (!loadedData) return;
        try {
            const std::vector<bool>& flags = loadedData->filledColors;
            for (size_t i = 0; i < imageParts->size(); ++i) {
                // The loop runs over the parts, so surplus flags are ignored but missing ones
                // throw: with 3 flags for 5 parts, index 3 ends in the handler below.
                if (i >= flags.size())
                    throw std::out_of_range("the progress has " + std::to_string(flags.size()) +
                                            " flags for " + std::to_string(imageParts->size()) + " parts");
                ImagePart* part = (*imageParts)[i].get();
                // White and black parts carry a true flag in the record but are not painted, so
                // they are passed over.
                if (flags[i] && part && !part->IsBlack() && !part->IsWhite()) part->ColorForce();
            }
            return;
        } catch (const std::exception& e) {
            Log::Warning("Picture " + id + ": progress discarded: " + e.what());
            FileManager::DeleteStateData(id);
        }
    }
}

void SVGController::ResetColors() {
    if (imageParts)
        for (const auto& handle : *imageParts)
            if (ImagePart* part = handle.get()) part->ResetColor();
    // Selecting the same colour again makes every part refresh its material after the reset; the
    // buttons and the total follow, so they read the new state.
    ChangeColorToPaint(currentColor);
    UpdateButtons(false);
    UpdateFill();
}

void SVGController::SaveOnLeave(const char* why) {
    // A built picture that is not finished yet: keep what the player coloured, as leaving for the
    // menu would (a finished one was saved by Result).
    if (!imageParts || isDone) return;
    Log::Info(std::string("Saving the picture's progress: ") + why);
    SaveColors();
}

void SVGController::OnApplicationPause(bool paused) {
    // Mobile systems can end a background application without a quit call, so going there already
    // saves. Coming back does nothing.
    if (paused) SaveOnLeave("the application goes to the background");
}

void SVGController::OnApplicationQuit() {
    SaveOnLeave("the application quits");
}

// =============================================================================================
// Hints

void SVGController::_FillNext_() {
    // The guard keeps two runs from moving the camera and driving the hint ring at once.
    if (!inProgress) StartCoroutine(FillNextColors(false));
}

void SVGController::_FillNextSlow_() {
    // The argument changes only the number of parts, to colorsToFillFast; the delay is the same
    // for both variants.
    if (!inProgress) StartCoroutine(FillNextColors(true));
}

void SVGController::_FillNextForce_() {
    if (!inProgress) FillAll();
}

void SVGController::FillAll() {
    if (imageParts)
        for (const auto& handle : *imageParts) {
            ImagePart* part = handle.get();
            if (part && !part->isColored() && !part->IsBlack() && !part->IsWhite())
                part->ColorMe(part->ImagePos());
        }
    UpdateButtons(false);
    // The wait outlasts the 0.9 s reveals, so the finish does not begin while they are still
    // growing.
    Invoke("UpdateFill", 1.0f);
}

// Colours up to `target` parts one after another. Each round looks for an uncoloured part of the
// selected colour, moves the camera there, colours it and pauses; when the colour has none left,
// the next palette colour is selected. A part takes 2.5 times the delay: 1.5 for the camera and 1
// after colouring.
Coroutine SVGController::FillNextColors(bool isAll) {
    const int target = isAll ? colorsToFillFast : colorsToFill;
    const float delay = colorFillDelay;
    inProgress = true;
    if (Image* icon = fillIcon.get()) icon->gameObject().SetActive(false);
    if (Image* ring = fillCircleAll.get()) ring->fillAmount = 0.0f;
    if (Text* text = fillText.get()) {
        text->text = std::to_string(target);
        text->gameObject().SetActive(true);
    }
    int count = 0;
    // Kept between rounds, so a search resumes behind the last part found. A colour change sets it
    // back to 0, because parts passed over before may match the new colour.
    size_t scan = 0;
    // Palette moves since a part was last found. Progress can read below 1 while nothing is left
    // to colour (FillAll's parts are counted only when its delayed UpdateFill runs): once every
    // colour has been searched in vain the run ends instead of searching forever.
    size_t fruitlessMoves = 0;
    const size_t partCount = imageParts ? imageParts->size() : 0;
    // Captures nothing and still follows palette moves, because currentColor is a static member.
    auto isTarget = [](const ImagePart* p) {
        return p && p->originalColor.Equals(currentColor) && !p->isColored() && !p->IsBlack() &&
               !p->IsWhite();
    };

    while (true) {
        ImagePart* current = nullptr;
        while (scan < partCount && !current) {
            ImagePart* p = (*imageParts)[scan].get();
            ++scan;
            if (isTarget(p)) current = p;
        }
        if (!current) {
            // With three colours the run gives up at the fifth failed search in a row, after four
            // moves. By then the starting colour has also been searched again from the first part.
            if (count == target || fillAmountAll == 1.0f || colors.empty() || fruitlessMoves > colors.size())
                break;
            ++fruitlessMoves;
            int i = -1;
            for (size_t k = 0; k < colors.size(); ++k)
                if (colors[k].ExactlyEquals(currentColor)) {
                    i = static_cast<int>(k);
                    break;
                }
            // The last colour wraps to the first: with three colours, 0 leads to 1 and 2 to 0. If
            // the selected colour is not in this palette, i is still -1 and the first colour is
            // taken.
            const int next = i >= static_cast<int>(colors.size()) - 1 ? 0 : i + 1;
            ChangeColorToPaint(colors[next]);
            scan = 0;
            continue;
        }

        ++count;
        fruitlessMoves = 0;
        // The part may be destroyed during the wait, so it is looked up again through the handle
        // before it is coloured. The round counts either way.
        Handle<ImagePart> part = current;
        const Vector3 pos = current->ImagePos();
        if (Camera* camera = cam.get()) {
            Tween::Move(camera->transform(), {pos.x, pos.y, -10.0f}, delay * 1.5f);
            // The size is half the visible height: a part 300 wide gives 500, a view 1000 units
            // high. The part's height plays no role.
            Tween::OrthoSize(*camera, current->ImageSize().x + 200.0f, delay * 1.5f);
        }
        // As long as the camera's tweens, so the part is coloured once the view has arrived.
        co_await Wait(delay * 1.5f);
        if (ImagePart* p = part.get()) p->ColorMe(p->ImagePos());
        // Counts down while the ring fills: with a target of 5, the second part shows 3 and a ring
        // at 0.4.
        if (Text* text = fillText.get()) text->text = std::to_string(target - count);
        if (Image* ring = fillCircleAll.get()) {
            ring->fillAmount = static_cast<float>(count) / static_cast<float>(target);
            ring->color = currentColor;
        }
        UpdateButtons(true);
        UpdateFill();
        co_await Wait(delay);
        if (count == target || fillAmountAll == 1.0f) break;
    }

    if (Text* text = fillText.get()) text->text.clear();
    if (Camera* camera = cam.get()) {
        Tween::Move(camera->transform(), {0.0f, 0.0f, -10.0f}, 1.0f);
        // Shows 4800 units of height, the same as PanZoom's default farthest zoom.
        Tween::OrthoSize(*camera, 2400.0f, 1.0f);
    }
    if (Image* button = fillCircleAllButton.get()) button->color = Color::White();
    if (Image* ring = fillCircleAll.get()) ring->fillAmount = 0.0f;
    inProgress = false;
    if (Image* icon = fillIcon.get()) icon->gameObject().SetActive(true);
}

// =============================================================================================
// Finish

Coroutine SVGController::Result() {
    // Set before the save and the waits: it stops taps, further UpdateFill calls and SaveOnLeave
    // while the finish plays.
    isDone = true;
    // Saved before the first wait, because SaveOnLeave skips a finished picture and would not
    // catch an exit during the animation.
    SaveColors();
    ColoringItem* item = Item();
    const std::string category = item ? item->MainCategory() : std::string();
    scene_links::LogLevelEnd(PictureId(), category, "Win");
    co_await Wait(0.3f);

    if (Camera* camera = cam.get()) {
        Tween::Move(camera->transform(), {0.0f, 0.0f, -10.0f}, 1.0f);
        Tween::OrthoSize(*camera, 2400.0f, 1.0f);
    }
    // Takes the lift off the palette's present height. With an unchanged banner it ends at
    // startPaletteYPos again.
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, palette->anchoredPosition.y - kPaletteRise - BannerRise(), 0.7f);
    if (RectTransform* bar = buttonsTop.get())
        Tween::AnchorPosY(*bar, bar->anchoredPosition.y + kPaletteRise, 0.7f);
    co_await Wait(1.0f);

    if (Transform* container = cont.get()) Tween::MoveY(*container, 700.0f, 0.5f);
    co_await Wait(0.5f);

    if (GameObject* page = pageFinished.get()) page->SetActive(true);
    UpdateShareButton();
    if (Text* text = allFilledText.get())
        text->text = filledTexts[static_cast<size_t>(Random::Range(0, static_cast<int>(filledTexts.size())))];
    co_await Wait(0.5f);

    scene_links::ShowEndAds();
    SaveManager::SetColoredCounter(SaveManager::GetColoredCounter() + 1);
    SaveManager::SetColoredCount(SaveManager::GetColoredCount() + 1);
    // Read after the increase above, so the window opens when the stored count reaches 4, 9, 14
    // and so on, until GetRated is true.
    if ((SaveManager::GetColoredCount() + 1) % 5 == 0 && !SaveManager::GetRated())
        scene_links::OpenWindow(windowRate.get());
}

// The finished view without any parts: the stored raster image stands in for them, and isDone
// keeps Update from looking for taps.
void SVGController::InitColoredPicture() {
    isDone = true;
    if (SpriteRenderer* image = coloredImage.get()) {
        image->gameObject().SetActive(true);
        ColoringItem* item = Item();
        image->sprite = item ? item->coloredSprite() : nullptr;
        // The raster sprite's pivot is its bottom-left corner: centre it on its object's parent.
        if (image->sprite) {
            const Rect b = image->sprite->bounds;
            // A sprite of 2048 x 2048 goes to (-1024, -1024).
            image->transform().localPosition = {-b.width * 0.5f, -b.height * 0.5f, 0.0f};
        }
    }
    if (GameObject* page = pageColoring.get()) page->SetActive(false);
    if (GameObject* page = pageFinished.get()) page->SetActive(true);
    // Lowering the camera makes the picture appear above the middle of the screen, much as Result
    // gets by moving the container up.
    if (Camera* camera = cam.get()) camera->transform().SetPosition({0.0f, -870.0f, -10.0f});
    UpdateShareButton();
}

// The two buttons exclude each other, and the saved flag of this picture decides which one shows.
void SVGController::UpdateShareButton() {
    const bool received = SaveManager::IsHintReceivedFromImage(PictureId());
    if (GameObject* button = shareButtonHint.get()) button->SetActive(!received);
    if (GameObject* button = shareButton.get()) button->SetActive(received);
}

// =============================================================================================

ColoringItem* SVGController::Item() const {
    // The open picture is held by the manager and may be gone, so callers test for null and ask
    // again instead of keeping the pointer.
    return ColoringsManager::currentColoringItem.get();
}

std::string SVGController::PictureId() const {
    ColoringItem* item = Item();
    return item ? item->data.id : std::string();
}

}  // namespace hueleaf
