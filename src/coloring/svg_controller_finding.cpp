// The picture controller's help in finding what is left: the "where" control, which flies the
// camera to the selected colour's nearest part out of sight and makes it pulse, and the rings
// around the last few parts of the picture.
#include <algorithm>
#include <limits>

#include "coloring/coloring_layout.h"
#include "coloring/part_rings.h"
#include "coloring/svg_controller.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "platform/application.h"

namespace hueleaf {

// UpdateFinding, run from Update, uses this search to decide whether the button shows, and
// ShowWhereLeft runs it again to choose where to fly. The flight leaves its part in pulsing_ with
// a deadline in pulseUntil_, and UpdateFinding rings that part until it is coloured or the
// deadline passes. Nothing is found without a camera, a built picture or a positive camera size,
// which is a divisor below.
std::optional<size_t> SVGController::NearestOutOfSight() const {
    const Camera* camera = cam.get();
    if (!camera || !imageParts || camera->orthographicSize <= 0.0f) return std::nullopt;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const float bottom = height * ColoringLayout::kPaletteStrip;
    const float top = height - height * ColoringLayout::kTopBarStrip;
    // At size 320 one world unit spans 2 points, so a part 10 units across measures 20.
    const float pointsPerUnit = 640.0f / camera->orthographicSize;  // 1280 points show 2 x size
    const Vector3 eye = camera->transform().position();
    const Color selected = Run().currentColor;
    std::optional<size_t> nearest;
    float nearestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < imageParts->size(); ++i) {
        const ImagePart* part = (*imageParts)[i].get();
        // Black and white parts are never the player's to colour: SaveColors records them as
        // filled.
        if (!part || part->isColored() || !part->originalColor.Equals(selected) || part->IsBlack() ||
            part->IsWhite())
            continue;
        const Vector3 centre = part->ImagePos();
        const Vector2 screen = camera->WorldToScreenPoint(centre).XY();
        const Vector2 size = part->ImageSize();
        // Only the centre is tested, so a part centred behind the palette strip or the top bar
        // counts as out of sight even if its edge shows.
        const bool offScreen = screen.x < 0.0f || screen.x > width || screen.y < bottom || screen.y > top;
        const bool small = std::min(size.x, size.y) * pointsPerUnit < kSmallPoints;
        if (!offScreen && !small) continue;
        const float distance = Vector2::Distance(centre.XY(), eye.XY());
        // Strictly less, so of two equally distant parts the earlier index wins.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = i;
        }
    }
    return nearest;
}

bool SVGController::ShowWhereLeft() {
    if (Run().inProgress || Run().isDone) return false;
    Camera* camera = cam.get();
    const std::optional<size_t> index = NearestOutOfSight();
    if (!camera || !index) return false;
    ImagePart* part = (*imageParts)[*index].get();
    const Vector3 centre = part->ImagePos();
    const Vector2 size = part->ImageSize();
    // Near enough that the part is kSmallPoints across (a little more), and no nearer than the
    // hint's flights come; within the camera's range.
    const float fitSmall = std::min(size.x, size.y) * 640.0f / (kSmallPoints * 1.25f);
    const float fitWhole = std::max(size.x, size.y) + ColoringLayout::kHintZoomMargin;
    // Zooms in to half the current size at most, unless fitSmall demands closer. From size 900
    // with fitWhole 300 the max gives 450; a fitSmall of 250 lowers that to 250, and one of 120 is
    // raised to 200.
    const float target = std::clamp(std::min(fitSmall, std::max(fitWhole, camera->orthographicSize * 0.5f)),
                                    200.0f, ColoringLayout::kOverviewSize);
    // A flight still running would pull the camera against the new one; position and size are
    // tweened on separate objects, so both are cleared.
    Tween::KillTweens(&camera->transform());
    Tween::KillTweens(camera);
    Tween::Move(camera->transform(), {centre.x, centre.y, ColoringLayout::kOverviewPosition.z}, kWhereFlight);
    Tween::OrthoSize(*camera, target, kWhereFlight);
    pulsing_ = part;
    // The flight time is added so that the pulse still has its full length after the camera
    // arrives.
    pulseUntil_ = Time::time + kWhereFlight + kPulseSeconds;
    return true;
}

void SVGController::UpdateFinding() {
    const bool busy = !imageParts || Run().inProgress || Run().isDone;
    if (GameObject* where = whereButton.get()) {
        const bool show = !busy && NearestOutOfSight().has_value();
        if (where->activeSelf() != show) where->SetActive(show);
    }
    PartRings* rings = partRings.get();
    if (!rings) return;
    ringed_.clear();
    if (!busy) {
        if (ImagePart* part = pulsing_.get(); part && !part->isColored() && Time::time < pulseUntil_)
            ringed_.push_back(part);
        // Counts what is left in the whole picture, not just in the selected colour.
        const int left = tally_->countedTotal - tally_->countedColored;
        if (left > 0 && left < kFewLeft)
            for (const auto& handle : *imageParts) {
                const ImagePart* part = handle.get();
                if (part && !part->isColored() && !part->IsBlack() && !part->IsWhite() && handle != pulsing_)
                    ringed_.push_back(handle);
            }
    }
    // Reached while busy too, with an empty list.
    rings->Show(ringed_);
}

}  // namespace hueleaf
