// The picture controller's hint runs: the camera flies part to part and colours the next
// parts of the selected colour, moving on through the palette.
#include "coloring/svg_controller.h"

#include "coloring/coloring_layout.h"
#include "engine/tween.h"

namespace hueleaf {

bool SVGController::_FillNext_() {
    // A finished picture, or one with nothing left to colour: a run would only fly the camera about.
    if (Run().inProgress || Run().isDone || PlanHint(colorsToFill).empty()) return false;
    StartCoroutine(FillNextColors(false));
    return true;
}

void SVGController::_FillNextSlow_() {
    if (!Run().inProgress) StartCoroutine(FillNextColors(true));
}

void SVGController::_FillNextForce_() {
    if (!Run().inProgress) FillAll();
}

void SVGController::FillAll() {
    if (imageParts)
        for (const auto& handle : *imageParts) {
            ImagePart* part = handle.get();
            if (part && !part->isColored() && !part->IsBlack() && !part->IsWhite()) {
                part->ColorMe(part->ImagePos());
                NoteColored(part);
            }
        }
    SaveSoon();
    UpdateButtons(false);
    Invoke("UpdateFill", 1.0f);
}

std::vector<SVGController::HintStep> SVGController::PlanHint(int target) const {
    std::vector<HintStep> steps;
    const size_t partCount = imageParts ? imageParts->size() : 0;
    std::vector<bool> taken(partCount, false);
    Color current = Run().currentColor;
    std::optional<Color> select;
    size_t scan = 0;
    // Palette moves since a part was last found: once every colour has been searched in vain,
    // nothing is left to colour.
    size_t fruitlessMoves = 0;
    while (static_cast<int>(steps.size()) < target) {
        bool found = false;
        for (; scan < partCount && !found; ++scan) {
            const ImagePart* p = (*imageParts)[scan].get();
            if (p && !taken[scan] && p->originalColor.Equals(current) && !p->isColored() && !p->IsBlack() &&
                !p->IsWhite()) {
                taken[scan] = true;
                steps.push_back({scan, select});
                select.reset();
                fruitlessMoves = 0;
                found = true;
            }
        }
        if (found) continue;
        if (colors.empty() || fruitlessMoves > colors.size()) break;
        ++fruitlessMoves;
        int i = -1;
        for (size_t k = 0; k < colors.size(); ++k)
            if (colors[k].ExactlyEquals(current)) {
                i = static_cast<int>(k);
                break;
            }
        const int next = i >= static_cast<int>(colors.size()) - 1 ? 0 : i + 1;
        current = colors[static_cast<size_t>(next)];
        select = current;
        scan = 0;
    }
    return steps;
}

Coroutine SVGController::FillNextColors(bool isAll) {
    const int target = isAll ? colorsToFillFast : colorsToFill;
    const float delay = colorFillDelay;
    PictureRun& run = Run();
    SetInProgress(true);
    if (Image* icon = fillIcon.get()) icon->gameObject().SetActive(false);
    if (Image* ring = fillCircleAll.get()) ring->fillAmount = 0.0f;
    if (Text* text = fillText.get()) {
        text->text = std::to_string(target);
        text->gameObject().SetActive(true);
    }
    // The parts are chosen now, so that a save made while the camera flies (or the one the hint
    // window makes before it charges the hint) already holds every part this run colours.
    const std::vector<HintStep> plan = PlanHint(target);
    paidParts_.clear();
    for (const HintStep& step : plan) paidParts_.push_back(step.part);
    int count = 0;

    for (const HintStep& step : plan) {
        if (step.select) ChangeColorToPaint(*step.select);
        ImagePart* current =
            imageParts && step.part < imageParts->size() ? (*imageParts)[step.part].get() : nullptr;
        if (!current || current->isColored()) continue;
        ++count;
        Handle<ImagePart> part = current;
        const Vector3 pos = current->ImagePos();
        if (Camera* camera = cam.get()) {
            Tween::Move(camera->transform(), {pos.x, pos.y, ColoringLayout::kOverviewPosition.z},
                        delay * 1.5f);
            Tween::OrthoSize(*camera, current->ImageSize().x + ColoringLayout::kHintZoomMargin, delay * 1.5f);
        }
        co_await Wait(delay * 1.5f);
        if (ImagePart* p = part.get()) {
            p->ColorMe(p->ImagePos());
            NoteColored(p);
            SaveSoon();
        }
        if (Text* text = fillText.get()) text->text = std::to_string(target - count);
        if (Image* ring = fillCircleAll.get()) {
            ring->fillAmount = static_cast<float>(count) / static_cast<float>(target);
            ring->color = run.currentColor;
        }
        UpdateButtons(true);
        UpdateFill();
        co_await Wait(delay);
        if (count == target || fillAmountAll == 1.0f) break;
    }
    paidParts_.clear();

    if (Text* text = fillText.get()) text->text.clear();
    if (Camera* camera = cam.get()) {
        Tween::Move(camera->transform(), ColoringLayout::kOverviewPosition, ColoringLayout::kCameraReturn);
        Tween::OrthoSize(*camera, ColoringLayout::kOverviewSize, ColoringLayout::kCameraReturn);
    }
    if (Image* button = fillCircleAllButton.get()) button->color = Color::White();
    if (Image* ring = fillCircleAll.get()) ring->fillAmount = 0.0f;
    if (Image* icon = fillIcon.get()) icon->gameObject().SetActive(true);
    SetInProgress(false);
}

}  // namespace hueleaf
