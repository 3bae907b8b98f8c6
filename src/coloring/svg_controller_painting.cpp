// The picture controller's painting: taps become coloured parts, the selected colour, progress
// per colour and overall, and saving and restoring it.
#include "catalog/catalog_storage.h"
#include "coloring/svg_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/coloring_layout.h"
#include "coloring/part_numbers.h"
#include "coloring/scene_links.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf {

void SVGController::Update() {
    if (Run().isDone || scene_links::IsWindowOpen()) {
        painting_ = false;
    } else {
        CheckMouse();
        if (!Run().isDone) CheckKeys();
    }
    UpdateFinding();
    if (PartNumbers* numbers = partNumbers.get()) {
        if (imageParts && !Run().isDone)
            numbers->Show(*imageParts, Run().currentColor, numbersForAll);
        else
            numbers->Hide();
    }
}

namespace {

// Whether a screen point (pixels) lies between the palette strip and the top bar.
bool InPictureArea(Vector2 p) {
    const float h = static_cast<float>(Screen::Height());
    return p.y > h * ColoringLayout::kPaletteStrip && p.y < h - ColoringLayout::kTopBarStrip * h;
}

}  // namespace

void SVGController::CheckMouse() {
    if (Input::GetMouseButtonDown(0)) {
        startMousePos = Input::mousePosition.XY();
        Camera* camera = cam.get();
        painting_ = camera && InPictureArea(startMousePos) &&
                    StartsPainting(camera->ScreenToWorldPoint(Input::mousePosition));
        paintMoved_ = false;
        paintFrom_ = startMousePos;
    }
    // A second finger makes the gesture a pinch: the drag stops colouring.
    if (Input::touchCount >= 2) painting_ = false;
    if (painting_ && Input::GetMouseButton(0) && !Run().inProgress) PaintAlong();
    if (!Input::GetMouseButtonUp(0)) return;
    // A colouring drag that finished its colour moves the highlight on once the finger lifts,
    // not under it.
    const bool painted = painting_ && paintMoved_;
    painting_ = false;
    if (painted && !Run().inProgress) SelectNextWhenFinished();
    const Vector2 p = Input::mousePosition.XY();
    const float h = static_cast<float>(Screen::Height());
    const bool tap = Vector2::Distance(startMousePos, p) < h * ColoringLayout::kTapSlop;
    if (!tap || !InPictureArea(p)) return;
    if (!Run().inProgress) {
        ColorInPoint();
    } else if (settingUp_ && imageParts) {
        pendingTap_ = Input::mousePosition;  // the shapes show already: colouring opens soon
    }
}

ImagePart* SVGController::PartToColorAt(Vector3 world) {
    Physics2D::OverlapCircleAll(world.XY(), ColoringLayout::kTapCircleRadius, hits_);
    ImagePart* chosen = nullptr;
    for (Collider2D* hit : hits_) {
        // A reveal's copy carries a part marked coloured; anything else without a part is skipped.
        ImagePart* part = hit->GetComponent<ImagePart>();
        if (part && !part->isColored()) chosen = part;
    }
    return chosen;
}

bool SVGController::StartsPainting(Vector3 world) {
    if (!imageParts || Run().inProgress || Run().isDone) return false;
    return PartToColorAt(world) != nullptr;
}

void SVGController::PaintAlong() {
    Camera* camera = cam.get();
    if (!camera || !imageParts) return;
    const Vector2 p = Input::mousePosition.XY();
    const float h = static_cast<float>(Screen::Height());
    if (!paintMoved_ && Vector2::Distance(startMousePos, p) < h * ColoringLayout::kTapSlop) return;
    paintMoved_ = true;
    // Tested every few pixels from where the last frame left off, so that a quick stroke misses
    // no part it crosses; each part's reveal starts where the stroke first touched it.
    const float length = Vector2::Distance(paintFrom_, p);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kPaintStepPixels)));
    bool coloured = false;
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const Vector2 at = paintFrom_ + (p - paintFrom_) * t;
        if (!InPictureArea(at)) continue;
        const Vector3 w = camera->ScreenToWorldPoint(Vector3(at, 0.0f));
        if (ImagePart* part = PartToColorAt(w)) {
            part->ColorMe(w);
            NoteColored(part);
            coloured = true;
        }
    }
    paintFrom_ = p;
    if (!coloured) return;
    SaveSoon();
    UpdateButtons(true);
    UpdateFill();
}

void SVGController::ColorInPoint() {
    ColorInPoint(Input::mousePosition);
}

void SVGController::ColorInPoint(Vector3 screen) {
    Camera* camera = cam.get();
    if (!camera || !imageParts) return;
    const Vector3 w = camera->ScreenToWorldPoint(screen);
    ImagePart* chosen = PartToColorAt(w);
    if (!hits_.empty()) {
        if (!chosen) return;
        chosen->ColorMe(w);
        NoteColored(chosen);
        SaveSoon();
    }
    UpdateButtons(true);
    UpdateFill();
    if (!hits_.empty()) SelectNextWhenFinished();
}

void SVGController::SelectNextWhenFinished() {
    const Color current = Run().currentColor;
    if (Run().isDone || SaveManager::GetAutoNextColorDisabled(Storage())) return;
    if (FilledColorPercentage(current) < 1.0f) return;
    // The highlight moves on with the player, and the buttons sliding into the finished one's
    // place do not take the next tap for a colour nobody chose.
    if (const std::optional<Color> next = NextUnfinishedColor(current)) ChangeColorToPaint(*next);
}

void SVGController::CheckKeys() {
    if (Run().inProgress || !imageParts) return;
    for (int i = 0; i < 10; ++i) {
        // 1 is the first colour, 9 the ninth and 0 the tenth.
        const Key key = KeyAfter(Key::Digit0, (i + 1) % 10);
        if (!Input::GetKeyDown(key) || static_cast<size_t>(i) >= colorButtons.size()) continue;
        ColorSelectionButton* button = colorButtons[static_cast<size_t>(i)].get();
        // A finished colour's button has gone from the palette: its key chooses nothing either.
        if (button && button->gameObject().activeInHierarchy()) button->Click();
    }
    if (Input::GetKeyDown(Key::F)) ShowWhereLeft();
    if (Input::GetKeyDown(Key::Tab)) SelectUnfinished(1);
    if (Input::GetKeyDown(Key::BackTab)) SelectUnfinished(-1);
}

void SVGController::SelectUnfinished(int step) {
    const int n = static_cast<int>(colors.size());
    int current = -1;
    for (int k = 0; k < n; ++k)
        if (colors[static_cast<size_t>(k)].ExactlyEquals(Run().currentColor)) current = k;
    const int base = current >= 0 ? current : step > 0 ? -1 : n;
    for (int k = 1; k <= n; ++k) {
        const int i = ((base + step * k) % n + n) % n;
        const Color& c = colors[static_cast<size_t>(i)];
        if (FilledColorPercentage(c) < 1.0f) {
            ChangeColorToPaint(c);
            return;
        }
    }
}

// Reached from a palette button's Chosen signal, the set-up, a hint run moving on to another
// colour, and ResetColors. While no parts are built, only the buttons and the run's colour change.
void SVGController::ChangeColorToPaint(Color targetColor) {
    for (const auto& handle : colorButtons)
        if (ColorSelectionButton* button = handle.get())
            button->SetButtonState(targetColor.Equals(button->targetColor));
    Run().currentColor = targetColor;
    if (!imageParts) return;
    for (const auto& handle : *imageParts)
        if (ImagePart* part = handle.get()) part->UpdateCurrentMaterial(targetColor);
}

float SVGController::FilledColorPercentage(Color targetColor) const {
    return tally_->Fraction(targetColor);
}

// Returns a fraction, not a percentage: 2 of 4 matching parts give 0.5. A colour that no part has
// gives 0 / 0, which is NaN. Unlike ScanFillAmount, it does not leave out black and white parts.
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
    if (Run().isDone) return;
    fillAmountAll = static_cast<float>(tally_->countedColored) / static_cast<float>(tally_->countedTotal);
    ShowProgress();
    // Equal counts divide to exactly 1, so no tolerance is needed: 39 of 40 gives about 0.975 and
    // colouring goes on, 40 of 40 starts Result. With no counted parts the value is NaN, which
    // equals nothing, so Result does not start.
    if (fillAmountAll == 1.0f && !Run().isDone) StartCoroutine(Result());
}

void SVGController::ShowProgress() {
    if (Image* ring = filledCircle.get()) ring->fillAmount = fillAmountAll;
    // Truncated towards zero: 2 of 3 parts show as 66%. No parts at all (0 / 0) shows 0%.
    const float percent = fillAmountAll * 100.0f;
    // Casting NaN to int is undefined behaviour, so the value is tested before the cast.
    const int shown = std::isfinite(percent) ? static_cast<int>(percent) : 0;
    if (Text* text = filledText.get()) text->text = std::to_string(shown) + "%";
}

void SVGController::UpdateButtons(bool withSound) {
    for (const auto& handle : colorButtons)
        if (ColorSelectionButton* button = handle.get()) {
            button->Refresh(FilledColorPercentage(button->targetColor), withSound);
            button->ShowPartsLeft(tally_->Left(button->targetColor));
        }
}

bool SVGController::CheckIsAllColored() {
    if (!Item()) return false;
    loadedData = FileManager::LoadState(Storage(), PictureId());
    if (!loadedData || !loadedData->IsComplete(0)) return false;
    // Every flag set: finished only when there is one for every part of the drawing.
    const std::shared_ptr<const PictureLoadResult> picture = loadSVG();
    return picture->Imported() && loadedData->IsComplete(picture->GeometryCount());
}

void SVGController::SaveColors() {
    SaveColors({});
}

void SVGController::SaveColors(std::function<void(bool written)> onSaved) {
    ColoringItem* item = imageParts ? Item() : nullptr;
    if (!item) {
        if (onSaved) onSaved(false);
        return;
    }
    SaveData data;
    data.filledColors.reserve(imageParts->size());
    for (const auto& handle : *imageParts) {
        const ImagePart* part = handle.get();
        data.filledColors.push_back(part && (part->isColored() || part->IsWhite() || part->IsBlack()));
    }
    // Paid for: a kill before the run reaches them must not lose them.
    for (size_t index : paidParts_)
        if (index < data.filledColors.size()) data.filledColors[index] = true;
    const std::string id = PictureId();
    data.num = id;
    SaveColorOrder(id);
    if (!FileManager::SaveState(Storage(), data, id, std::move(onSaved)))
        Log::Error("Picture " + id + ": the progress could not be saved");
    item->updateTrigger = true;
    FileManager::DeleteCurrentTexture(Storage(), id);
}

void SVGController::AddToColorOrder(size_t index) {
    if (inColorOrder_.size() < imageParts->size()) inColorOrder_.resize(imageParts->size(), false);
    if (index >= inColorOrder_.size() || inColorOrder_[index]) return;
    inColorOrder_[index] = true;
    colorOrder_.push_back(static_cast<uint32_t>(index));
}

void SVGController::SaveColorOrder(const std::string& id) {
    if (!coloredSinceSave_.empty()) {
        // Each part's place among those coloured since the last save (its first one).
        std::unordered_map<const ImagePart*, size_t> place;
        for (size_t i = 0; i < coloredSinceSave_.size(); ++i) place.emplace(coloredSinceSave_[i], i);
        std::vector<std::pair<size_t, size_t>> found;  // (place, part index)
        for (size_t i = 0; i < imageParts->size(); ++i)
            if (auto it = place.find((*imageParts)[i].get()); it != place.end())
                found.emplace_back(it->second, i);
        std::sort(found.begin(), found.end());
        for (const auto& [at, index] : found) AddToColorOrder(index);
        coloredSinceSave_.clear();
    }
    for (size_t index : paidParts_) AddToColorOrder(index);
    if (!FileManager::SaveColorOrder(Storage(), colorOrder_, id))
        Log::Error("Picture " + id + ": the colour order could not be saved");
}

void SVGController::SaveSoon() {
    // The invoked name is the callback registered in Awake, which runs SaveColors and not this
    // method again. A write already due keeps its time: after taps at 0, 0.4 and 0.9 seconds, one
    // write at 1 second stores all three.
    if (!imageParts || Run().isDone || IsInvoking("SaveSoon")) return;
    Invoke("SaveSoon", kSaveDelay);
}

void SVGController::LoadColors() {
    if (!imageParts) return;
    const std::string id = PictureId();
    // A record that does not fit is deleted and the restore starts over, finding no file then. One
    // retry only: a file that could not be deleted must not loop the restore forever.
    for (int attempt = 0; attempt < 2; ++attempt) {
        loadedData = FileManager::LoadState(Storage(), id);
        colorOrder_.clear();
        inColorOrder_.assign(imageParts->size(), false);
        coloredSinceSave_.clear();
        if (!loadedData) return;
        // A restart appends to the order kept; indices that name no part are dropped.
        if (auto kept = FileManager::LoadColorOrder(Storage(), id))
            for (uint32_t index : *kept) AddToColorOrder(index);
        try {
            const std::vector<bool>& flags = loadedData->filledColors;
            for (size_t i = 0; i < imageParts->size(); ++i) {
                if (i >= flags.size())
                    throw std::out_of_range("the progress has " + std::to_string(flags.size()) +
                                            " flags for " + std::to_string(imageParts->size()) + " parts");
                ImagePart* part = (*imageParts)[i].get();
                if (flags[i] && part && !part->IsBlack() && !part->IsWhite()) part->ColorForce();
            }
            return;
        } catch (const std::exception& e) {
            Log::Warning("Picture " + id + ": progress discarded: " + e.what());
            FileManager::DeleteStateData(Storage(), id);
        }
    }
}

void SVGController::ResetColors() {
    if (imageParts)
        for (const auto& handle : *imageParts)
            if (ImagePart* part = handle.get()) part->ResetColor();
    // Selecting the same colour again makes each part update its material now that its colouring
    // has been reset.
    ChangeColorToPaint(Run().currentColor);
    UpdateButtons(false);
    UpdateFill();
}

// Writes at once instead of through SaveSoon, whose delay might not run out before the application
// stops.
void SVGController::SaveOnLeave(const char* why) {
    // A built picture that is not finished yet: keep what the player coloured, as leaving for the
    // menu would (a finished one was saved by Result).
    if (!imageParts || Run().isDone) return;
    Log::Info(std::string("Saving the picture's progress: ") + why);
    SaveColors();
}

void SVGController::OnApplicationPause(bool paused) {
    if (paused) SaveOnLeave("the application goes to the background");
}

void SVGController::OnApplicationQuit() {
    SaveOnLeave("the application quits");
}

}  // namespace hueleaf
