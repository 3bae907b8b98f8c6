// The picture controller's hint runs: the camera flies part to part and colours the next
// parts of the selected colour, moving on through the palette.
#include "coloring/svg_controller.h"

#include "coloring/coloring_layout.h"
#include "engine/tween.h"

namespace hueleaf {

bool SVGController::_FillNext_() {
    // A finished picture has nothing left to colour: a run would only fly the camera about.
    if (Run().inProgress || Run().isDone) return false;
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
            if (part && !part->isColored() && !part->IsBlack() && !part->IsWhite())
                part->ColorMe(part->ImagePos());
        }
    SaveSoon();
    UpdateButtons(false);
    Invoke("UpdateFill", 1.0f);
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
    int count = 0;
    size_t scan = 0;
    // Palette moves since a part was last found. Progress can read below 1 while nothing is left
    // to colour (FillAll's parts are counted only when its delayed UpdateFill runs): once every
    // colour has been searched in vain the run ends instead of searching forever.
    size_t fruitlessMoves = 0;
    const size_t partCount = imageParts ? imageParts->size() : 0;
    auto isTarget = [&run](const ImagePart* p) {
        return p && p->originalColor.Equals(run.currentColor) && !p->isColored() && !p->IsBlack() &&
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
            if (count == target || fillAmountAll == 1.0f || colors.empty() || fruitlessMoves > colors.size())
                break;
            ++fruitlessMoves;
            int i = -1;
            for (size_t k = 0; k < colors.size(); ++k)
                if (colors[k].ExactlyEquals(run.currentColor)) {
                    i = static_cast<int>(k);
                    break;
                }
            const int next = i >= static_cast<int>(colors.size()) - 1 ? 0 : i + 1;
            ChangeColorToPaint(colors[next]);
            scan = 0;
            continue;
        }

        ++count;
        fruitlessMoves = 0;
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
