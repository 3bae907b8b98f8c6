#include "coloring/image_part.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalog/picture_loader.h"
#include "coloring/mask_object.h"
#include "platform/log.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// PartTally

namespace {

// Colours that compare equal differ by less than 1e-5 in every component (the threshold is on
// the squared distance of all four), so they lie in the same or neighbouring cells of twice that
// size, with room for the rounding of the division.
constexpr float kCellSize = 2e-5f;

}  // namespace

size_t PartTally::CellHash::operator()(const Cell& c) const noexcept {
    size_t h = static_cast<uint32_t>(c.r);
    h = h * 1000003u ^ static_cast<uint32_t>(c.g);
    h = h * 1000003u ^ static_cast<uint32_t>(c.b);
    h = h * 1000003u ^ static_cast<uint32_t>(c.a);
    return h;
}

PartTally::Cell PartTally::CellOf(const Color& c) {
    // Out-of-range and non-finite components share the outermost cells; equality still decides.
    auto cell = [](float v) {
        const float q = std::floor(v / kCellSize);
        return q >= 1e9f    ? 1000000000
               : q <= -1e9f ? -1000000000
                            : static_cast<int32_t>(std::isnan(q) ? 0.0f : q);
    };
    return {cell(c.r), cell(c.g), cell(c.b), cell(c.a)};
}

int PartTally::GroupOf(const Color& color) {
    if (auto it = exact_.find(color); it != exact_.end()) return it->second;
    const int group = static_cast<int>(colors.size());
    exact_.emplace(color, group);
    cells_[CellOf(color)].push_back(group);
    equal_.clear();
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

void PartTally::EqualGroups(const Color& target, std::vector<int>& out) const {
    out.clear();
    const Cell c = CellOf(target);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dg = -1; dg <= 1; ++dg)
            for (int db = -1; db <= 1; ++db)
                for (int da = -1; da <= 1; ++da) {
                    const auto it = cells_.find({c.r + dr, c.g + dg, c.b + db, c.a + da});
                    if (it == cells_.end()) continue;
                    for (int g : it->second)
                        if (colors[static_cast<size_t>(g)].Equals(target)) out.push_back(g);
                }
    std::sort(out.begin(), out.end());
}

float PartTally::Fraction(const Color& target) const {
    const auto [all, done] = Counts(target);
    return static_cast<float>(done) / static_cast<float>(all);
}

int PartTally::Left(const Color& target) const {
    const auto [all, done] = Counts(target);
    return all - done;
}

std::pair<int, int> PartTally::Counts(const Color& target) const {
    std::vector<int> scratch;
    const std::vector<int>* groups = &scratch;
    if (auto it = exact_.find(target); it != exact_.end()) {
        // A palette colour is one of the groups' own: its equal groups are kept.
        if (equal_.size() != colors.size()) equal_.assign(colors.size(), {});
        std::vector<int>& kept = equal_[static_cast<size_t>(it->second)];
        if (kept.empty()) EqualGroups(target, kept);
        groups = &kept;
    } else {
        EqualGroups(target, scratch);
    }
    int all = 0;
    int done = 0;
    for (int g : *groups) {
        all += total[static_cast<size_t>(g)];
        done += colored[static_cast<size_t>(g)];
    }
    return {all, done};
}

// ---------------------------------------------------------------------------------------------
// ImagePart

Vector2 ImagePart::ImageSize() const {
    SpriteRenderer* image = myImage.get();
    return image ? image->WorldBounds().size() : Vector2{};
}

Vector3 ImagePart::LabelPos() const {
    return transform().position() + Vector3(labelOffset, 0.0f);
}

Vector3 ImagePart::ImagePos() const {
    SpriteRenderer* image = myImage.get();
    return image ? image->transform().position() : transform().position();
}

void ImagePart::Init(const Geometry& geometry, PictureRun& run) {
    run.partSortingOrder += 3;
    run.partIndex += 1;

    Material start = materialWhite;
    if (geometry.hasGradient) {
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
    // Nothing reads a part's mesh but the renderer (the finished page and the thumbnails draw the
    // picture from its tessellation): it may free the arrays once it has them on the GPU.
    sprite->gpuOnly = true;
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
