#include "engine/rendering.h"

#include <algorithm>
#include <map>

#include "engine/world.h"
#include "platform/affine.h"
#include "platform/log.h"
#include "platform/prefetch.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// Camera

Camera* Camera::main() {
    World* w = World::Current();
    if (!w) return nullptr;
    for (Camera* c : w->cameras)
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

int Camera::pixelWidth() const {
    const World* w = World::Current();
    return w ? w->FrameWidth() : 0;
}

int Camera::pixelHeight() const {
    const World* w = World::Current();
    return w ? w->FrameHeight() : 0;
}

float Camera::aspect() const {
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    const float unitsPerPixel = h > 0.0f ? 2.0f * orthographicSize / h : 0.0f;
    const Vector3 eye = transform().position();
    const Vector2 offset =
        RotateVector({(screen.x - w * 0.5f) * unitsPerPixel, (screen.y - h * 0.5f) * unitsPerPixel},
                     transform().rotation());
    return {eye.x + offset.x, eye.y + offset.y, eye.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const float w = static_cast<float>(pixelWidth()), h = static_cast<float>(pixelHeight());
    const float pixelsPerUnit = orthographicSize > 0.0f ? h / (2.0f * orthographicSize) : 0.0f;
    const Vector3 eye = transform().position();
    const Vector2 local = RotateVector({world.x - eye.x, world.y - eye.y}, -transform().rotation());
    return {w * 0.5f + local.x * pixelsPerUnit, h * 0.5f + local.y * pixelsPerUnit, world.z - eye.z};
}

CameraView Camera::View() const {
    CameraView v;
    v.position = transform().position().XY();
    v.orthographicSize = orthographicSize;
    v.background = backgroundColor;
    return v;
}

Component* Camera::CloneInto(GameObject& target) const {
    return target.AddComponent<Camera>(*this);
}

// ---------------------------------------------------------------------------------------------
// Sprites and masks

Rect SpriteRenderer::WorldBounds() const {
    if (!sprite) return {};
    return transform().WorldAffine().MapRect(sprite->bounds);
}

Component* SpriteRenderer::CloneInto(GameObject& target) const {
    SpriteRenderer* copy = target.AddComponent<SpriteRenderer>(*this);
    copy->renderId_ = NextGraphicsId();
    return copy;
}

Component* SpriteMask::CloneInto(GameObject& target) const {
    return target.AddComponent<SpriteMask>(*this);
}

// ---------------------------------------------------------------------------------------------
// Resources

namespace {
std::map<std::string, Material>& Materials() {
    static std::map<std::string, Material> materials;
    return materials;
}
}  // namespace

void Resources::RegisterMaterial(const std::string& name, Material material) {
    Materials()[name] = std::move(material);
}

std::optional<Material> Resources::LoadMaterial(const std::string& name) {
    auto it = Materials().find(name);
    if (it == Materials().end()) {
        Log::Warning("Resources.LoadMaterial: no material named '" + name + "'");
        return std::nullopt;
    }
    return it->second;
}

// ---------------------------------------------------------------------------------------------
// The render list

namespace {

constexpr uint32_t kPrefetchAhead = 16;

// Starts loading the first `bytes` (at most three cache lines) of an object the loop will read soon.
template <class T>
void Prefetch(const T* object, size_t bytes = sizeof(T)) {
#if defined(__GNUC__)
    const char* p = reinterpret_cast<const char*>(object);
    for (size_t offset = 0; offset < bytes && offset < 192; offset += 64) __builtin_prefetch(p + offset);
#else
    (void)object;
    (void)bytes;
#endif
}

void FillSpriteDraw(SpriteDraw& d, const SpriteRenderer& r, float depth, const Affine2D& world) {
    if (d.sprite != r.sprite) d.sprite = r.sprite;
    d.world = world;
    d.depth = depth;
    d.sortingOrder = r.sortingOrder;
    d.material.name = r.material.name;
    d.material.mode = r.material.mode;
    d.material.tint = r.material.tint;
    d.color = r.color;
    d.maskInteraction = r.maskInteraction;
    d.objectId = r.renderId();
}

// A picture's parts are siblings, and a part's reveal puts its mask and its copy under the part:
// the chain above a transform is composed once for a run of siblings, and the grandparent's
// once for a run of cousins, rather than walked again for every transform.
class ParentChain {
  public:
    void WorldOf(const Transform& t, Affine2D& world, float& z) {
        const Transform* p = t.parent();
        if (!p) {
            world = t.LocalAffine();
            z = t.localPosition.z;
            return;
        }
        if (p != parent_) {
            parent_ = p;
            const Transform* g = p->parent();
            if (g && g == grandparent_) {
                parentWorld_ = Compose(grandWorld_, p->LocalAffine());
                zOffset_ = grandZOffset_ + grandZScale_ * p->localPosition.z;
                zScale_ = grandZScale_ * p->localScale.z;
            } else {
                grandparent_ = g;
                if (g) {
                    grandWorld_ = g->WorldAffine();
                    grandZOffset_ = g->WorldZ();
                    grandZScale_ = g->lossyScale().z;
                }
                parentWorld_ = p->WorldAffine();
                // World z is affine in the local z: the parent's world z plus its z scale times it.
                zOffset_ = p->WorldZ();
                zScale_ = p->lossyScale().z;
            }
        }
        world = Compose(parentWorld_, t.LocalAffine());
        z = zOffset_ + zScale_ * t.localPosition.z;
    }

  private:
    const Transform* parent_ = nullptr;
    const Transform* grandparent_ = nullptr;
    Affine2D parentWorld_, grandWorld_;
    float zOffset_ = 0.0f, zScale_ = 1.0f;
    float grandZOffset_ = 0.0f, grandZScale_ = 1.0f;
};

}  // namespace

template <class Before>
void World::SortRuns(Before before) {
    // The entries come in runs that are in order already: a picture's parts, then the copies its
    // reveals made, each run in creation order. Merging neighbouring runs halves their number
    // in each pass over the entries, where a sort compares every entry about log2(n) times; many
    // runs (orders changed all over) are left to the sort.
    constexpr size_t kMaxRuns = 32;
    if (runStarts_.size() + 1 > kMaxRuns) {
        std::sort(sortScratch_.begin(), sortScratch_.end(), before);
        return;
    }
    const auto count = static_cast<uint32_t>(sortScratch_.size());
    runStarts_.insert(runStarts_.begin(), 0);
    runStarts_.push_back(count);  // the end of the last run
    mergeScratch_.resize(count);
    std::vector<SortEntry>* from = &sortScratch_;
    std::vector<SortEntry>* to = &mergeScratch_;
    while (runStarts_.size() > 2) {
        size_t kept = 0;
        for (size_t r = 0; r + 1 < runStarts_.size(); r += 2) {
            const uint32_t begin = runStarts_[r];
            const uint32_t middle = runStarts_[r + 1];
            const uint32_t end = r + 2 < runStarts_.size() ? runStarts_[r + 2] : middle;
            std::merge(from->begin() + begin, from->begin() + middle, from->begin() + middle,
                       from->begin() + end, to->begin() + begin, before);
            runStarts_[kept++] = begin;
        }
        runStarts_[kept++] = count;
        runStarts_.resize(kept);
        std::swap(from, to);
    }
    if (from != &sortScratch_) sortScratch_.swap(mergeScratch_);
}

void World::BuildRenderList(RenderList& list) {
    list.width = FrameWidth();
    list.height = FrameHeight();
    if (Camera* cam = Camera::main())
        list.camera = cam->View();
    else
        list.camera = CameraView{};

    // Sprites: order, then depth (far first), then creation order. The list's elements are
    // assigned in place so that their strings keep their capacity from frame to frame.
    auto before = [](const SortEntry& a, const SortEntry& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.index < b.index;
    };
    sortScratch_.clear();
    worldScratch_.clear();
    runStarts_.clear();
    // Pictures usually create their parts in drawing order already: while the renderers come in
    // order, the list is written in the same pass; the first one out of order leaves the rest to
    // a second pass after sorting. After a frame that needed the sort, and in a frame with new
    // renderers (made after the others, they seldom follow them in drawing order), the first pass
    // writes nothing: writing the entries in creation order and then again in drawing order would
    // change nearly every entry's sprite twice (each change touches two sprites' counts).
    bool inOrder = true;
    const uint32_t rendererCount = static_cast<uint32_t>(renderers.size());
    const bool writeInPass = !lastListSorted_ && rendererCount <= lastRendererCount_;
    lastRendererCount_ = rendererCount;
    ParentChain chain;
    for (uint32_t i = 0; i < rendererCount; ++i) {
        // Thousands of renderers and their transforms lie all over the heap: ask for them a few
        // steps ahead, the renderer first and its transform (its local values and parent lead it)
        // once the renderer has arrived.
        if (i + 2 * kPrefetchAhead < rendererCount) Prefetch(renderers[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < rendererCount) Prefetch(&renderers[i + kPrefetchAhead]->transform(), 64);
        const SpriteRenderer* r = renderers[i];
        if (!r->sprite || !r->isActiveAndEnabled()) continue;
        Affine2D world;
        float z;
        chain.WorldOf(r->transform(), world, z);
        const SortEntry e{r->sortingOrder, z, i, static_cast<uint32_t>(worldScratch_.size())};
        if (!sortScratch_.empty() && before(e, sortScratch_.back())) {
            inOrder = false;
            runStarts_.push_back(static_cast<uint32_t>(sortScratch_.size()));
        }
        sortScratch_.push_back(e);
        worldScratch_.push_back(world);
        if (inOrder && writeInPass) {
            const size_t k = sortScratch_.size() - 1;
            if (list.sprites.size() <= k) list.sprites.emplace_back();
            if (k + kPrefetchAhead < list.sprites.size()) Prefetch(&list.sprites[k + kPrefetchAhead]);
            FillSpriteDraw(list.sprites[k], *r, e.depth, worldScratch_.back());
        }
    }
    list.sprites.resize(sortScratch_.size());
    if (!inOrder) SortRuns(before);
    lastListSorted_ = !inOrder;
    if (!inOrder || !writeInPass) {
        for (size_t k = 0; k < sortScratch_.size(); ++k) {
            if (k + kPrefetchAhead < sortScratch_.size()) {
                Prefetch(renderers[sortScratch_[k + kPrefetchAhead].index]);
                Prefetch(&list.sprites[k + kPrefetchAhead]);
            }
            // An entry that changes sprite touches the use counts of two sprites, which lie all
            // over the heap (a reordered list changes nearly every entry): asked for once the
            // renderer and the entry have arrived.
            if (const size_t ahead = k + kPrefetchAhead / 2; ahead < sortScratch_.size()) {
                const SpriteDraw& d = list.sprites[ahead];
                const SpriteRenderer& r = *renderers[sortScratch_[ahead].index];
                if (d.sprite != r.sprite) {
                    PrefetchUseCounts(d.sprite.get());
                    PrefetchUseCounts(r.sprite.get());
                }
            }
            const SortEntry& e = sortScratch_[k];
            FillSpriteDraw(list.sprites[k], *renderers[e.index], e.depth, worldScratch_[e.world]);
        }
    }

    size_t maskCount = 0;
    ParentChain maskChain;
    for (const SpriteMask* m : masks) {
        if (!m->sprite || !m->isActiveAndEnabled()) continue;
        if (list.masks.size() <= maskCount) list.masks.emplace_back();
        MaskDraw& d = list.masks[maskCount++];
        if (d.sprite != m->sprite) d.sprite = m->sprite;
        float z;
        maskChain.WorldOf(m->transform(), d.world, z);
        d.customRange = m->isCustomRangeActive;
        d.frontSortingOrder = m->frontSortingOrder;
        d.backSortingOrder = m->backSortingOrder;
        d.shape = m->shape;
    }
    list.masks.resize(maskCount);

    BuildUiList(list);
}

}  // namespace hueleaf
