/*
 * Builds one shape of the picture and keeps its coloured state in step with the shared per-colour
 * counts. Init picks colour, material, sprite and collider from the geometry, and JoinTally then
 * enters the part into a group chosen by that colour. Later changes by tap, force or reset pass
 * through SetColored, which updates the counts, while the look is set separately through the
 * renderer's material.
 */
#include "coloring/image_part.h"

#include <string>

#include "catalog/picture_loader.h"
#include "coloring/mask_object.h"
#include "platform/log.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// PartTally

int PartTally::GroupOf(const Color& color) {
    // Groups are split by exact colour, so two shades that Equals treats as the same may get
    // separate groups; Fraction joins them again when asked.
    for (const auto& [c, group] : index_)
        if (c.ExactlyEquals(color)) return group;
    const int group = static_cast<int>(colors.size());
    index_.emplace_back(color, group);
    colors.push_back(color);
    total.push_back(0);
    colored.push_back(0);
    counted.push_back(!color.Equals(Color::White()) && !color.Equals(Color::Black()));
    return group;
}

void PartTally::Change(int group, int delta) {
    colored[group] += delta;
    if (counted[group]) countedColored += delta;
}

// Adds up the matching groups before dividing, so larger groups weigh more. Groups with 2 of 3 and
// 1 of 1 coloured give 3 / 4 = 0.75, not the average of their two fractions.
float PartTally::Fraction(const Color& target) const {
    int all = 0;
    int done = 0;
    for (size_t g = 0; g < colors.size(); ++g) {
        if (!colors[g].Equals(target)) continue;
        all += total[g];
        done += colored[g];
    }
    return static_cast<float>(done) / static_cast<float>(all);
}

// ---------------------------------------------------------------------------------------------
// ImagePart

Vector2 ImagePart::ImageSize() const {
    SpriteRenderer* image = myImage.get();
    return image ? image->WorldBounds().size() : Vector2{};
}

Vector3 ImagePart::ImagePos() const {
    SpriteRenderer* image = myImage.get();
    return image ? image->transform().position() : transform().position();
}

void ImagePart::Init(const Geometry& geometry, PictureRun& run) {
    // Both numbers advance before they are used and even when the renderer is missing, so the next
    // part's numbering does not depend on this one succeeding.
    run.partSortingOrder += 3;
    run.partIndex += 1;

    Material start = materialWhite;
    if (geometry.hasGradient) {
        // A gradient is never flagged black, even with a black first stop, so it starts white and
        // gets a collider. Its first stop stands in as the colour for selection and counting.
        isBlack = false;
        originalColor = geometry.gradient.FirstStopColor();
    } else {
        isBlack = geometry.color.Equals(Color::Black());
        originalColor = geometry.color;
        if (isBlack) start = materialNormal;
    }

    SpriteRenderer* image = myImage.get();
    if (!image) {
        Log::Error("ImagePart: the part template has no sprite renderer");
        return;
    }
    image->material = start;

    gameObject().name = "Part_" + std::to_string(run.partIndex) + (isBlack ? "_black" : "");
    // The thumbnails build their sprites with the same settings, so both draw a part alike.
    std::shared_ptr<Sprite> sprite = BuildSprite(geometry, ColoringSpriteSettings(gameObject().name));
    image->sprite = sprite;
    image->sortingOrder = run.partSortingOrder;

    if (!isBlack) {
        auto* box = image->gameObject().AddComponent<BoxCollider2D>();
        box->size = sprite->bounds.size();
        box->offset = sprite->bounds.center();
        collider_ = box;
    }
}

void ImagePart::JoinTally(std::shared_ptr<PartTally> tally) {
    tally_ = std::move(tally);
    if (!tally_) return;
    tallyGroup_ = tally_->GroupOf(originalColor);
    tally_->total[tallyGroup_] += 1;
    if (tally_->counted[tallyGroup_]) tally_->countedTotal += 1;
    // A part coloured before it joined is added here, because SetColored had no tally to report to
    // then.
    if (isColored_) tally_->Change(tallyGroup_, +1);
}

void ImagePart::SetColored(bool value) {
    // Keeps the counts right when a part is coloured twice: ColorForce followed by ColorMe adds
    // one, not two.
    if (value == isColored_) return;
    isColored_ = value;
    if (tally_) tally_->Change(tallyGroup_, value ? +1 : -1);
}

void ImagePart::UpdateCurrentMaterial(const Color& selectedColor) {
    if (isBlack) return;
    SpriteRenderer* image = myImage.get();
    const bool selected = originalColor.Equals(selectedColor);
    // Being coloured wins over being selected, so a finished part does not go back to gray. The
    // collider follows the selection alone and stays enabled on coloured parts of the selected
    // colour.
    if (image) image->material = isColored_ ? materialNormal : selected ? materialGray : materialWhite;
    if (BoxCollider2D* box = collider_.get()) box->SetEnabled(selected);
}

void ImagePart::ResetColor() {
    SetColored(false);
    if (isBlack) return;
    if (SpriteRenderer* image = myImage.get()) image->material = materialWhite;
}

void ImagePart::ColorForce() {
    if (SpriteRenderer* image = myImage.get()) image->material = materialNormal;
    SetColored(true);
}

void ImagePart::ColorMe(Vector3 touchPosition) {
    // Counted before the reveal starts, so progress read right after the tap already includes this
    // part although its look changes later.
    SetColored(true);
    SpriteRenderer* image = myImage.get();
    if (!image) return;
    // Spawned under the part as the template made it; Init places it at the tap.
    GameObject* mask = Instantiate(maskTemplate, &transform());
    MaskObject* reveal = mask ? mask->GetComponent<MaskObject>() : nullptr;
    if (!reveal) {
        // Without a reveal the part would never take its look: give it at once.
        Log::Error("ImagePart: the mask template has no MaskObject");
        if (mask) Destroy(mask);
        image->material = materialNormal;
        return;
    }
    reveal->Init(touchPosition, *image);
}

void ImagePart::MarkAsRevealCopy(const ImagePart& original) {
    isBlack = original.isBlack;
    originalColor = original.originalColor;
    // Set directly rather than through SetColored, since the copy must not change any counts.
    isColored_ = true;
}

}  // namespace hueleaf
