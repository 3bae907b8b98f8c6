/*
 * Draws a render list into an offscreen framebuffer, resolves it into a second one for reading
 * back or showing in the window, and does nothing when the list equals the last one drawn. With
 * keepLayer set, the world without its UI is also kept in a texture, which later frames shift,
 * scale or patch in boxes. Render drives it all: it compares the list with drawn_, sets the GL
 * state, picks one of the drawing paths, resolves, and stores the list in drawn_. A GL context
 * must be current throughout; after ContextLost nothing is drawn until ContextRestored succeeds.
 */
#include "backends/gles3/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "backends/gles3/gl_shaders.h"
#include "backends/gles3/gl_vertex.h"
#include "platform/affine.h"
#include "platform/log.h"
#include "platform/prefetch.h"

namespace hueleaf {

namespace {

// Counted in Render calls while the context lives, unchanged frames included, since the counter is
// raised before the lists are compared.
constexpr int kSweepEveryFrames = 120;
// Or sooner, after this many texture uploads: a scrolled grid loads and lets go of a thumbnail or
// more a frame, and a gone texture's texels stay on the GPU until a sweep.
constexpr int kSweepAfterUploads = 32;
// A pan within this fraction of a pixel of whole pixels moves the kept layer rather than redraw it.
constexpr float kWholePixel = 0.01f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and teardown

std::unique_ptr<GlRenderer> GlRenderer::Create(RendererSettings settings) {
    std::unique_ptr<GlRenderer> self(new GlRenderer(std::move(settings)));
    if (!self->Init()) return nullptr;
    return self;
}

GlRenderer::GlRenderer(RendererSettings settings) : settings_(std::move(settings)) {
    batcher_.SetPacer(&pacer_);
    batcher_.SetKeepReleased(settings_.keepForContextLoss);
}

bool GlRenderer::Init() {
    // Without a current context glGetString gives null, so this is asked before any GL object is
    // made.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        Log::Error("Renderer: no current OpenGL ES context");
        return false;
    }
    if (!BuildPrograms()) return false;
    const Color white = Color::White();
    // Kept as a sprite, not just as a mesh, so that ContextRestored can build the quad again. The
    // second pair of each vertex runs against y: the corner (0, 0) carries (0, 1), and (0, 1)
    // carries (0, 0).
    unitQuad_ = std::make_shared<Sprite>();
    unitQuad_->name = "unit quad";
    unitQuad_->bounds = {0, 0, 1, 1};
    unitQuad_->vertices = {{{0, 0}, white, {0, 1}, 1},
                           {{1, 0}, white, {1, 1}, 1},
                           {{1, 1}, white, {1, 0}, 1},
                           {{0, 1}, white, {0, 0}, 1}};
    unitQuad_->indices = {0, 1, 2, 0, 2, 3};
    quad_ = Build(unitQuad_);
    Log::Info(std::string("Renderer: ") + version + ", " + std::to_string(samples_) + "x multisampling");
    return true;
}

// Used by Init and again by ContextRestored: uniform locations and limits belong to one context's
// programs and driver, so they are asked for anew each time. The scale program is left to
// EnsureScaleProgram.
bool GlRenderer::BuildPrograms() {
    if (!program_.Build(gl_shaders::VertexShader().c_str(), gl_shaders::kFragmentShader)) return false;
    if (!copyProgram_.Build(gl_shaders::kCopyVertexShader, gl_shaders::kCopyFragmentShader)) return false;
    copyLayer_ = copyProgram_.Uniform("uLayer");
    copyShift_ = copyProgram_.Uniform("uShift");
    // Filled by position, so the order here must match the order of the fields in the struct.
    u_ = {program_.Uniform("uRows"),         program_.Uniform("uLocal"),      program_.Uniform("uMode"),
          program_.Uniform("uTint"),         program_.Uniform("uTexture"),    program_.Uniform("uHasTexture"),
          program_.Uniform("uFill"),         program_.Uniform("uBatched"),    program_.Uniform("uStates"),
          program_.Uniform("uInsideMode"),   program_.Uniform("uInsideTint"), program_.Uniform("uClipRows"),
          program_.Uniform("uSmoothCircle"), program_.Uniform("uAtlasScale")};
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Held between 1 and the GPU's limit: a setting of 0 gives 1, and 8 on a GPU that allows 4
    // gives 4. This also undoes an earlier fall back to 1 in EnsureTargets once a new context is
    // there.
    samples_ = std::max(1, std::min(settings_.samples, static_cast<int>(maxSamples)));
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize_);
    return true;
}

// Drops the GL names without a single delete call, since they died with the context and the same
// numbers may mean other objects in the next one. A second call returns at once. The last list in
// drawn_ and the layer's camera stay, as they are plain data that the next frame can still use.
void GlRenderer::ContextLost() {
    if (lost_) return;
    lost_ = true;
    program_.Forget();
    copyProgram_.Forget();
    scaleProgram_.Forget();
    // A new context gets its own try at the scale program.
    scaleFailed_ = false;
    quad_ = {};
    meshes_.clear();
    textures_.clear();
    texts_.clear();
    msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepthStencil_ = resolveColor_ = layerFbo_ = layerTexture_ = 0;
    targetsComplete_ = false;
    // No size matches 0 x 0, so the next drawn frame makes its targets again.
    width_ = height_ = 0;
    // What the layer showed is known (drawn_, layerCamera_), not its texels.
    layerLost_ = layerScaledFrom_;
    // Without a valid layer PlanLayer asks for the whole frame, and without a frame Render cannot
    // take the list for unchanged.
    layerValid_ = false;
    hasFrame_ = false;
    uploadsSinceSweep_ = 0;
    pacer_.Forget();
    batcher_.ContextLost();
    Log::Warning("Renderer: the GL context was lost; nothing is drawn until a new one is made");
}

// Makes only the programs and the quad; the targets follow in the next Render. On failure lost_
// stays set, so Render goes on returning false and the call can be made again.
bool GlRenderer::ContextRestored() {
    ContextLost();  // names from a context that went without a word are no longer valid either
    if (!glGetString(GL_VERSION)) {
        Log::Error("Renderer: no current OpenGL ES context to restore into");
        return false;
    }
    if (!BuildPrograms()) {
        program_.Forget();  // whatever was built is the new context's: freed with it
        copyProgram_.Forget();
        return false;
    }
    quad_ = Build(unitQuad_);
    lost_ = false;
    Log::Info("Renderer: a new GL context; the GPU caches fill again as frames need them");
    return true;
}

// The renderer's context must be current here, because GL deletes names in whichever context is
// current.
GlRenderer::~GlRenderer() {
    if (lost_) return;  // every name went with the context
    glDeleteVertexArrays(1, &quad_.vao);
    glDeleteBuffers(1, &quad_.vbo);
    glDeleteBuffers(1, &quad_.ibo);
    for (auto& [id, mesh] : meshes_) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
    }
    for (auto& [id, texture] : textures_) glDeleteTextures(1, &texture.id);
    for (auto& [key, text] : texts_) glDeleteTextures(1, &text.id);
    DestroyTargets();
}

// GL ignores the name 0 in these calls, so this works on targets that were never made or only
// partly made, and may run twice. It leaves layerLost_ alone, which EnsureTargets still reads
// afterwards.
void GlRenderer::DestroyTargets() {
    glDeleteFramebuffers(1, &msaaFbo_);
    glDeleteFramebuffers(1, &resolveFbo_);
    glDeleteRenderbuffers(1, &msaaColor_);
    glDeleteRenderbuffers(1, &msaaDepthStencil_);
    glDeleteRenderbuffers(1, &resolveColor_);
    glDeleteFramebuffers(1, &layerFbo_);
    glDeleteTextures(1, &layerTexture_);
    msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepthStencil_ = resolveColor_ = layerFbo_ = layerTexture_ = 0;
    layerValid_ = false;
    layerScaledFrom_ = false;
    width_ = height_ = 0;
}

// Makes the framebuffers for one frame size and keeps them until the size changes. The result is
// remembered too: a size whose framebuffer was incomplete returns false at once on the next frame,
// without allocating or logging again.
bool GlRenderer::EnsureTargets(int width, int height) {
    if (width == width_ && height == height_ && msaaFbo_) return targetsComplete_;
    DestroyTargets();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    auto makeDrawTarget = [&](int samples) {
        glGenRenderbuffers(1, &msaaColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
        // A driver may give more samples than asked for, so a count of 1 is passed as 0, which
        // means single-sampled. Colour and depth-stencil must have the same count, or the
        // framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &msaaDepthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepthStencil_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH24_STENCIL8,
                                         width, height);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  msaaDepthStencil_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    bool complete = makeDrawTarget(samples_);
    if (!complete && samples_ > 1) {
        // Too large for multisampling (memory, or the driver's limits): draw without it.
        glDeleteFramebuffers(1, &msaaFbo_);
        glDeleteRenderbuffers(1, &msaaColor_);
        glDeleteRenderbuffers(1, &msaaDepthStencil_);
        Log::Warning("Renderer: a " + size +
                     " multisampled frame is incomplete; drawing it without multisampling");
        // Stays at 1 for later sizes as well, until BuildPrograms sets it for a new context.
        // Render reads it after this call when it sets uSmoothCircle.
        samples_ = 1;
        complete = makeDrawTarget(samples_);
    }
    // glReadPixels cannot read a multisampled framebuffer, so the finished frame is resolved into
    // this single-sampled one, from which ReadFrame and the window copy take it.
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    // The earlier result is carried along, so that a complete resolve framebuffer does not hide an
    // incomplete draw target.
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && settings_.keepLayer) {
        // Copied 1:1 by texel; filtered when drawn scaled.
        layerTexture_ = NewTexture(width, height, GL_LINEAR);
        glGenFramebuffers(1, &layerFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete)
        Log::Error("Renderer: a " + size + " frame cannot be drawn: its framebuffer is incomplete");
    targetsComplete_ = complete;
    // Stored for an incomplete size as well; the early return above depends on it.
    width_ = width;
    height_ = height;
    // A layer lost while shown scaled is drawn again under its camera by the next frame.
    layerScaledFrom_ = layerLost_ && complete;
    return complete;
}

namespace {

bool SameColor(const Color& a, const Color& b) {
    return a.ExactlyEquals(b);
}

// Sprites are compared by pointer, not by content: new vertices under the same pointer count as
// the same sprite here. The renderer's id is left out, as it has no part in how the sprite looks.
bool SameSprite(const SpriteDraw& a, const SpriteDraw& b) {
    return a.sprite == b.sprite && a.world == b.world && a.depth == b.depth &&
           a.sortingOrder == b.sortingOrder && a.material.mode == b.material.mode &&
           SameColor(a.material.tint, b.material.tint) && SameColor(a.color, b.color) &&
           a.maskInteraction == b.maskInteraction;
}

bool SameMask(const MaskDraw& a, const MaskDraw& b) {
    return a.sprite == b.sprite && a.world == b.world && a.customRange == b.customRange &&
           a.frontSortingOrder == b.frontSortingOrder && a.backSortingOrder == b.backSortingOrder &&
           a.shape == b.shape;
}

// Looks only at the half that the kind uses, and at the clip rectangle only when clipping is on,
// so leftover values in unused fields do not cause a redraw.
bool SameUi(const UiDraw& a, const UiDraw& b) {
    if (a.kind != b.kind || a.clipped != b.clipped || (a.clipped && !(a.clipRect == b.clipRect)))
        return false;
    if (a.kind == UiDraw::Kind::Image) {
        const UiImageDraw &x = a.image, &y = b.image;
        return x.rect == y.rect && x.sprite == y.sprite && SameColor(x.color, y.color) &&
               x.fillAmount == y.fillAmount && x.radialFill == y.radialFill &&
               x.preserveAspect == y.preserveAspect && x.rotationDegrees == y.rotationDegrees;
    }
    const UiTextDraw &x = a.text, &y = b.text;
    return x.rect == y.rect && x.fontSize == y.fontSize && SameColor(x.color, y.color) &&
           x.align == y.align && x.bold == y.bold && x.text == y.text;
}

// Order counts: the same entries in another order make a different list. The size check comes
// first, so that b[i] is in range.
template <class T, class Same>
bool SameList(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

}  // namespace

// The cheap fields are compared before the lists. A new field that affects the picture has to be
// compared here and stored by KeepDrawn, or a change in it alone would leave the old frame
// standing.
bool GlRenderer::SameAsDrawn(const RenderList& list) const {
    const CameraView &c = list.camera, &d = drawn_.camera;
    return list.width == drawn_.width && list.height == drawn_.height && c.position == d.position &&
           c.orthographicSize == d.orthographicSize && SameColor(c.background, d.background) &&
           SameList(list.sprites, drawn_.sprites, SameSprite) &&
           SameList(list.masks, drawn_.masks, SameMask) && SameList(list.ui, drawn_.ui, SameUi);
}

namespace {

// The world bounds of what changes, grown as changes are found.
class ChangedArea {
  public:
    void Add(const std::shared_ptr<const Sprite>& sprite, const Affine2D& world) {
        if (!sprite) return;
        const Rect& local = sprite->bounds;
        if (local.width <= 0.0f && local.height <= 0.0f) {
            unbounded_ = true;  // a sprite without bounds may cover anything
            return;
        }
        const Rect b = world.MapRect(local);
        if (!any_) {
            area_ = b;
            any_ = true;
            return;
        }
        // One box around everything, gaps included: changes spanning x from 0 to 2 and from 5 to 6
        // give an area from 0 to 6.
        const float x0 = std::min(area_.x, b.x), y0 = std::min(area_.y, b.y);
        const float x1 = std::max(area_.xMax(), b.xMax()), y1 = std::max(area_.yMax(), b.yMax());
        area_ = {x0, y0, x1 - x0, y1 - y0};
    }
    void Add(const SpriteDraw& d) { Add(d.sprite, d.world); }
    void Add(const MaskDraw& m) { Add(m.sprite, m.world); }
    bool any() const { return any_; }
    bool unbounded() const { return unbounded_; }
    const Rect& area() const { return area_; }

  private:
    Rect area_;
    bool any_ = false, unbounded_ = false;
};

}  // namespace

namespace {

// The slot where open addressing starts looking for `id` in a table of `mask` + 1 slots.
size_t FirstSlot(uint64_t id, size_t mask) {
    // The product wraps at 64 bits, and the bits taken from its upper half depend on many bits of
    // the id, so that ids in a row spread over the table. Masking works only because the table's
    // size is a power of two.
    return static_cast<size_t>((id * 0x9e3779b97f4a7c15ULL) >> 32) & mask;
}

// Whether the camera moved from `from` to `to` (the same size) by whole pixels, at most half the
// frame on each axis: the pixels the layer moves by. `worldToClip` is `to`'s.
bool WholePixelPan(const CameraView& from, const CameraView& to, const Affine2D& worldToClip, int width,
                   int height, int& dx, int& dy) {
    // Clip space is 2 wide, hence the half. With a scale of 0.1 and a width of 1000, one world
    // unit is 0.1 * 0.5 * 1000 = 50 pixels; a camera moving right by 0.1 gives -5, so the picture
    // moves 5 pixels left.
    const float fx = (from.position.x - to.position.x) * worldToClip.m[0] * 0.5f * static_cast<float>(width);
    const float fy = (from.position.y - to.position.y) * worldToClip.m[3] * 0.5f * static_cast<float>(height);
    const float rx = std::round(fx), ry = std::round(fy);
    if (std::fabs(fx - rx) > kWholePixel || std::fabs(fy - ry) > kWholePixel ||
        std::fabs(rx) * 2.0f > static_cast<float>(width) || std::fabs(ry) * 2.0f > static_cast<float>(height))
        return false;
    dx = static_cast<int>(rx);
    dy = static_cast<int>(ry);
    return true;
}

// Whether `now` keeps nearly all of `before`'s sprites, in order, by their renderers' ids: the same
// world, which a moving camera may show scaled, rather than another scene's or picture's. A sprite
// or two gone before a kept one are stepped over; one that came is not found.
bool KeepsMostSprites(const std::vector<SpriteDraw>& now, const std::vector<SpriteDraw>& before) {
    const size_t most = std::max(now.size(), before.size());
    size_t kept = 0;
    for (size_t i = 0, j = 0; i < now.size() && j < before.size(); ++i) {
        // Looks at three earlier sprites at most, which keeps the whole search linear. A match
        // moves j past it, so no earlier entry counts twice; a new sprite finds nothing and leaves
        // j in place for the ones after it.
        for (size_t k = j; k < std::min(j + 3, before.size()); ++k) {
            if (before[k].objectId == now[i].objectId) {
                ++kept;
                j = k + 1;
                break;
            }
        }
    }
    // Nine tenths of the longer list: with 100 sprites 90 must be kept, and 89 are too few. Two
    // empty lists pass.
    return kept * 10 >= most * 9;
}

}  // namespace

// Works out how little of the layer must be drawn anew: the strips a pan uncovers, plus one box
// around all that changed. It starts from the whole frame and returns to that whenever the old
// layer cannot be trusted to match or patching would not pay. worldToClip_ must already be the new
// camera's, while drawn_ must still hold the last frame.
GlRenderer::LayerPlan GlRenderer::PlanLayer(const RenderList& list) {
    const int width = list.width, height = list.height;
    LayerPlan plan;
    plan.boxes = {{0, 0, width, height}};
    const CameraView &c = list.camera, &d = drawn_.camera;
    if (!layerValid_ || invalid_ || width != drawn_.width || height != drawn_.height ||
        c.orthographicSize != d.orthographicSize || !SameColor(c.background, d.background))
        return plan;
    plan.boxes.clear();
    if (!(c.position == d.position)) {
        // A pan by whole pixels moves the layer; only the strips it uncovers are drawn anew.
        if (!WholePixelPan(d, c, worldToClip_, width, height, plan.dx, plan.dy)) {
            plan.boxes = {{0, 0, width, height}};
            return plan;
        }
        plan.whole = false;
        // GL counts pixels from the bottom left, so a picture moving right uncovers the left edge
        // and one moving up the bottom. With a width of 1000, dx = 5 gives columns 0 to 4 and dx =
        // -5 gives columns 995 to 999.
        if (plan.dx > 0) plan.boxes.push_back({0, 0, plan.dx, height});
        if (plan.dx < 0) plan.boxes.push_back({width + plan.dx, 0, -plan.dx, height});
        if (plan.dy > 0) plan.boxes.push_back({0, 0, width, plan.dy});
        if (plan.dy < 0) plan.boxes.push_back({0, height + plan.dy, width, -plan.dy});
    }
    // Starts from a fresh plan, so a shift already worked out is dropped together with the strips.
    const auto redrawWhole = [&] {
        plan = LayerPlan{};
        plan.boxes = {{0, 0, width, height}};
        return plan;
    };
    ChangedArea changed;
    const std::vector<SpriteDraw>&now = list.sprites, &before = drawn_.sprites;
    // With equal counts, entries are compared place by place. Where they differ, both states are
    // added: the old one's pixels must be cleared and the new one's drawn. Two different sprites
    // that swapped places show up as two such differences.
    if (now.size() == before.size()) {
        for (size_t i = 0; i < now.size(); ++i) {
            if (SameSprite(now[i], before[i])) continue;
            changed.Add(now[i]);
            changed.Add(before[i]);
        }
    } else {
        // Sprites came or went: the others are found by their renderers' ids. They must keep their
        // order, and no id may stand for two sprites.
        size_t slots = 16;
        while (slots < 2 * before.size()) slots *= 2;
        // The table has at least twice as many slots as entries, so a search meets an empty slot
        // and ends. For example, 20 sprites need 40 and get 64, while 8 get 16.
        const size_t mask = slots - 1;
        earlierById_.assign(slots, IdSlot{});
        // The slot holding `id`, or the empty one where it would go.
        auto slotOf = [&](uint64_t id) -> IdSlot& {
            size_t k = FirstSlot(id, mask);
            while (earlierById_[k].next != 0 && earlierById_[k].id != id) k = (k + 1) & mask;
            return earlierById_[k];
        };
        for (size_t i = 0; i < before.size(); ++i) {
            IdSlot& slot = slotOf(before[i].objectId);
            if (slot.next != 0) return redrawWhole();
            // The index is stored plus one, so that 0 can mark an empty slot.
            slot = {before[i].objectId, static_cast<uint32_t>(i + 1)};
        }
        std::vector<uint8_t>& kept = keptEarlier_;
        kept.assign(before.size(), 0);
        size_t last = 0;
        bool first = true;
        for (const SpriteDraw& draw : now) {
            const IdSlot& found = slotOf(draw.objectId);
            if (found.next == 0) {
                changed.Add(draw);
                continue;
            }
            const size_t i = found.next - 1;
            // An id met twice, or kept sprites in another order, redraws everything: a new order
            // may change what covers what although no sprite itself changed. From A B C to A C D
            // the indexes found are 0 and 2, which is fine; from A B C to C A they are 2 and 0,
            // which is not.
            if (kept[i] || (!first && i < last)) return redrawWhole();
            kept[i] = 1;
            first = false;
            last = i;
            if (!SameSprite(draw, before[i])) {
                changed.Add(draw);
                changed.Add(before[i]);
            }
        }
        // What is left over has gone from the list, and the place where it stood must be drawn
        // without it.
        for (size_t i = 0; i < before.size(); ++i)
            if (!kept[i]) changed.Add(before[i]);
    }
    // A mask shows or hides masked sprites only inside its own bounds.
    if (list.masks.size() == drawn_.masks.size()) {
        for (size_t i = 0; i < list.masks.size(); ++i) {
            if (SameMask(list.masks[i], drawn_.masks[i])) continue;
            changed.Add(list.masks[i]);
            changed.Add(drawn_.masks[i]);
        }
    } else {
        // Masks are not matched by id, so when their number changes all of them count as changed,
        // old and new.
        for (const MaskDraw& m : list.masks) changed.Add(m);
        for (const MaskDraw& m : drawn_.masks) changed.Add(m);
    }
    if (changed.unbounded()) return redrawWhole();
    if (changed.any()) {
        // In pixels under the new camera (where the old pixels now lie too), grown by two for the
        // antialiased edges and rounding.
        const Rect clip = worldToClip_.MapRect(changed.area());
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        // Clip -1 to 1 becomes 0 to the width: at 1000 pixels, -0.5 gives 250 and then 248 with
        // the margin, and 0.2 gives 600 and then 602. Clamping comes before the cast, because a
        // float outside the range of int has no defined conversion, and sprites may lie far out of
        // view.
        const int x0 = static_cast<int>(std::clamp(std::floor((clip.x + 1.0f) * 0.5f * w) - 2.0f, 0.0f, w));
        const int y0 = static_cast<int>(std::clamp(std::floor((clip.y + 1.0f) * 0.5f * h) - 2.0f, 0.0f, h));
        const int x1 =
            static_cast<int>(std::clamp(std::ceil((clip.xMax() + 1.0f) * 0.5f * w) + 2.0f, 0.0f, w));
        const int y1 =
            static_cast<int>(std::clamp(std::ceil((clip.yMax() + 1.0f) * 0.5f * h) + 2.0f, 0.0f, h));
        if (x1 > x0 && y1 > y0) plan.boxes.push_back({x0, y0, x1 - x0, y1 - y0});  // else out of view
    }
    // Boxes are summed without regard to overlap, so a shared corner counts twice. In a 1000 x 600
    // frame more than 300000 pixels mean a whole redraw.
    long long area = 0;
    for (const PixelBox& box : plan.boxes) area += static_cast<long long>(box.width) * box.height;
    if (area * 2 > static_cast<long long>(width) * height) return redrawWhole();
    // Reached with no boxes at all when only the UI changed or the changes lie out of view: the
    // world is then not drawn, and the layer stays as it is.
    plan.whole = false;
    return plan;
}

// The order matters: shift the old layer in, clear and draw the boxes, copy the result into the
// layer, and only then draw the UI. UI drawn any earlier would end up in the layer and move with
// the world. Expects msaaFbo_ to be bound, still holding the last frame, and leaves it bound.
void GlRenderer::DrawWithLayer(const RenderList& list, const Rect& view) {
    const LayerPlan plan = PlanLayer(list);
    const bool shifted = plan.dx != 0 || plan.dy != 0;
    // Draws the layer 1:1, moved by (dx, dy) pixels, over the whole framebuffer, its alpha too.
    const auto copyLayer = [&](int dx, int dy) {
        glUseProgram(copyProgram_.Id());
        glUniform1i(copyLayer_, 0);
        glUniform2i(copyShift_, dx, dy);
        DrawLayerQuad();
    };
    // Overwrites the whole framebuffer, the last frame's UI included, so no repair under the UI is
    // needed further down.
    if (shifted) copyLayer(plan.dx, plan.dy);

    if (!plan.boxes.empty()) {
        // The world seen through each box; several boxes are told apart by the depth buffer, which
        // passes the world's fragments (depth 0.5) only where the box clears left 1.
        const float sx = view.width / static_cast<float>(list.width);
        const float sy = view.height / static_cast<float>(list.height);
        std::vector<Rect> reach;
        PixelBox bound = plan.boxes.front();
        for (const PixelBox& b : plan.boxes) {
            reach.push_back({view.x + b.x * sx, view.y + b.y * sy, b.width * sx, b.height * sy});
            const int x1 = std::max(bound.x + bound.width, b.x + b.width);
            const int y1 = std::max(bound.y + bound.height, b.y + b.height);
            bound.x = std::min(bound.x, b.x);
            bound.y = std::min(bound.y, b.y);
            bound.width = x1 - bound.x;
            bound.height = y1 - bound.y;
        }
        if (plan.whole) reach = {CullRect(view)};
        const bool several = plan.boxes.size() > 1;
        if (several) {
            // glClear obeys the depth mask, and an earlier frame with several boxes left it off.
            // The clear to 0 covers the whole frame, as the scissor test is still disabled; there
            // the world's 0.5 is not less than 0 and is rejected.
            glDepthMask(GL_TRUE);
            glClearDepthf(0.0f);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glClearDepthf(1.0f);
        if (!plan.whole) glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& b : plan.boxes) {
            // The scissor limits the clears to the box. In a whole redraw the test is off and the
            // single clear covers the frame.
            glScissor(b.x, b.y, b.width, b.height);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | (several ? GL_DEPTH_BUFFER_BIT : 0));
            stats_.layerPixels += static_cast<long long>(b.width) * b.height;
        }
        glScissor(bound.x, bound.y, bound.width, bound.height);
        if (several) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            // With depth writes on, the first sprite would leave 0.5 behind, and the next one at
            // the same depth would fail GL_LESS and vanish.
            glDepthMask(GL_FALSE);
        }
        glEnable(GL_BLEND);
        DrawWorld(list, reach);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
    }
    // Into the layer: everything when it moved or was redrawn whole, else the boxes alone (the
    // framebuffer holds the last frame's UI elsewhere).
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    const bool all = plan.whole || shifted;
    for (size_t k = 0; k < (all ? 1 : plan.boxes.size()); ++k) {
        const PixelBox b = all ? PixelBox{0, 0, list.width, list.height} : plan.boxes[k];
        DriverTimer timer(stats_.driverSeconds);
        // Source and target rectangles are the same because GL ES demands it when resolving a
        // multisampled framebuffer.
        glBlitFramebuffer(b.x, b.y, b.x + b.width, b.y + b.height, b.x, b.y, b.x + b.width, b.y + b.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    stats_.layerWhole = plan.whole;
    stats_.layerShifted = shifted;
    // From here on the layer shows this list's camera, crisp. A later zoom or uneven pan measures
    // its scale and offset from layerCamera_.
    layerValid_ = true;
    layerScaledFrom_ = false;
    layerCamera_ = list.camera;

    // Unless the framebuffer holds the whole layer now, the layer is copied where the last frame's
    // UI covered it; then the UI over it.
    if (!all && !uiCovered_.empty()) {
        glEnable(GL_SCISSOR_TEST);
        for (const PixelBox& b : uiCovered_) {
            glScissor(b.x, b.y, b.width, b.height);
            copyLayer(0, 0);
        }
        glDisable(GL_SCISSOR_TEST);
    }
    DrawUi(list);
}

// Built when a frame first needs it. A failure is remembered, so the shaders are not compiled
// again on each frame; Render then takes the path of the kept layer instead.
bool GlRenderer::EnsureScaleProgram() {
    if (scaleProgram_.Id() || scaleFailed_) return !scaleFailed_;
    scaleFailed_ = !scaleProgram_.Build(gl_shaders::kScaleVertexShader, gl_shaders::kScaleFragmentShader);
    scaleLayer_ = scaleProgram_.Uniform("uLayer");
    scalePlace_ = scaleProgram_.Uniform("uPlace");
    return !scaleFailed_;
}

// Holds while the camera moves and until it has been still for settleFrames calls. With 3, the
// moving frame and the next two may show the scaled layer, and the third still one is drawn crisp.
// Size and background must match and most sprites must be the same ones, or the old picture would
// show another scene.
bool GlRenderer::ScalesLayer(const RenderList& list) const {
    if (settings_.settleFrames <= 0 || stillCalls_ >= settings_.settleFrames || invalid_ ||
        !(hasFrame_ || layerLost_) || !(layerValid_ || layerScaledFrom_) || list.width != drawn_.width ||
        list.height != drawn_.height || !SameColor(list.camera.background, layerCamera_.background) ||
        !KeepsMostSprites(list.sprites, drawn_.sprites))
        return false;
    const CameraView &c = list.camera, &d = drawn_.camera;
    const float scale = layerCamera_.orthographicSize / c.orthographicSize;
    // A layer made at size 10 and shown at size 5 has scale 2. With a maxLayerScale of 2, scales
    // from 0.5 to 2 pass. Written as a negation, the test also turns away a NaN, as from 0 / 0.
    if (!(scale <= settings_.maxLayerScale && scale * settings_.maxLayerScale >= 1.0f)) return false;
    // A layer already shown scaled stays so until the camera settles. Its own camera is no longer
    // drawn_'s, so the comparison below would not tell how far it is off.
    if (layerScaledFrom_) return true;
    // From a crisp layer: a zoom, or a pan the layer cannot follow by whole pixels.
    int dx = 0, dy = 0;
    return c.orthographicSize != d.orthographicSize ||
           (!(c.position == d.position) &&
            !WholePixelPan(d, c, worldToClip_, list.width, list.height, dx, dy));
}

void GlRenderer::DrawScaledLayer(const RenderList& list) {
    // The layer keeps layerCamera_'s world until it is redrawn crisp.
    layerValid_ = false;
    // Together these two flags bring the crisp frame back: Render does not skip a list while the
    // layer is scaled, and PlanLayer redraws an invalid layer whole.
    layerScaledFrom_ = true;
    {
        DriverTimer timer(stats_.driverSeconds);
        // When zooming out, the scaled layer covers less than the frame, and this background shows
        // around it.
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // A point at clip position p under the layer's camera lies at p * s + o under this one's.
    const float aspect = static_cast<float>(list.width) / static_cast<float>(list.height);
    const float from = layerCamera_.orthographicSize > 0 ? layerCamera_.orthographicSize : 1.0f;
    const float to = list.camera.orthographicSize > 0 ? list.camera.orthographicSize : 1.0f;
    const Vector2 shift = layerCamera_.position - list.camera.position;
    glUseProgram(scaleProgram_.Id());
    glUniform1i(scaleLayer_, 0);
    // With the layer made at size 5, shown at size 10, an aspect of 2 and a shift of 1 in x, the
    // scale is 0.5 and the offset 1 / (10 * 2) = 0.05 in clip space.
    glUniform4f(scalePlace_, from / to, from / to, shift.x / (to * aspect), shift.y / to);
    DrawLayerQuad();
    stats_.triangles += static_cast<size_t>(quad_.indexCount) / 3;
    stats_.layerScaled = true;
    DrawUi(list);
}

// Fills the layer again after a lost context, with this list's sprites but under the layer's own
// camera, so that DrawScaledLayer can go on from it. The framebuffer serves only as a workspace:
// DrawScaledLayer clears it right after.
void GlRenderer::RedrawLostLayer(const RenderList& list) {
    const CameraView& camera = layerCamera_;
    const float aspect = static_cast<float>(list.width) / static_cast<float>(list.height);
    const float size = camera.orthographicSize > 0 ? camera.orthographicSize : 1.0f;
    const float ax = 1.0f / (size * aspect), ay = 1.0f / size;
    // The layer's camera takes the place of the list's while the world is drawn. It must be put
    // back before returning, since the UI and the rest of the frame follow.
    const Affine2D listToClip = worldToClip_;
    worldToClip_ = Affine2D::ScaleOffset(ax, ay, -camera.position.x * ax, -camera.position.y * ay);
    const Rect view{camera.position.x - size * aspect, camera.position.y - size, 2.0f * size * aspect,
                    2.0f * size};
    {
        DriverTimer timer(stats_.driverSeconds);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_BLEND);
    // Culls against the layer's view itself rather than through CullRect, which would replace the
    // rectangle held for normal frames.
    DrawWorld(list, {&view, 1});
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    {
        DriverTimer timer(stats_.driverSeconds);
        glBlitFramebuffer(0, 0, list.width, list.height, 0, 0, list.width, list.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    worldToClip_ = listToClip;
    stats_.layerPixels += static_cast<long long>(list.width) * list.height;
    stats_.layerWhole = true;
    layerLost_ = false;
}

// The caller first binds its own program and sets the uniforms, with the sampler on unit 0.
// Blending is off so that the layer's texels replace what is there, alpha too. Afterwards the main
// program and blending are back on, as the world and UI drawing that follows expects.
void GlRenderer::DrawLayerQuad() {
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    glBindVertexArray(quad_.vao);
    {
        DriverTimer timer(stats_.driverSeconds);
        glDrawElements(GL_TRIANGLES, quad_.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    ++stats_.drawCalls;
    glUseProgram(program_.Id());
    glEnable(GL_BLEND);
}

// Returns a rectangle that contains the view but changes seldom: it is held while the view stays
// inside it and is at least half as wide. With 20 held, a view 12 wide inside it keeps it, and one
// 9 wide replaces it, so that a deep zoom does not go on drawing far more than it shows.
Rect GlRenderer::CullRect(const Rect& view) {
    const bool inside = view.x >= cullRect_.x && view.y >= cullRect_.y && view.xMax() <= cullRect_.xMax() &&
                        view.yMax() <= cullRect_.yMax();
    if (!hasCullRect_ || !inside || view.width * 2.0f < cullRect_.width) {
        cullRect_ = view;
        hasCullRect_ = true;
    }
    return cullRect_;
}

// Called only for a frame that was drawn, so drawn_ goes on describing what the framebuffer holds.
void GlRenderer::KeepDrawn(const RenderList& list) {
    drawn_.width = list.width;
    drawn_.height = list.height;
    drawn_.camera = list.camera;
    // Entry by entry, the sprites' use counts asked for a few entries ahead: where sprites came or
    // went, nearly every entry after them changes sprite (thousands, when an auto-fill starts its
    // reveals).
    constexpr size_t kAhead = 8;
    const std::vector<SpriteDraw>& from = list.sprites;
    std::vector<SpriteDraw>& to = drawn_.sprites;
    const size_t common = std::min(from.size(), to.size());
    // Surplus entries go first, and the room for new ones is reserved before the loop, so that
    // appending does not move the entries.
    to.resize(common);
    to.reserve(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        if (const size_t k = i + kAhead; k < from.size()) {
            // An appended entry has no earlier sprite to release, so only the new sprite's count
            // is touched; a replaced one touches both.
            if (k >= common) {
                PrefetchUseCounts(from[k].sprite.get());
            } else if (from[k].sprite != to[k].sprite) {
                PrefetchUseCounts(from[k].sprite.get());
                PrefetchUseCounts(to[k].sprite.get());
            }
        }
        if (i < common)
            to[i] = from[i];
        else
            to.push_back(from[i]);
    }
    drawn_.masks = list.masks;
    drawn_.ui = list.ui;
}

// True means that a new frame was drawn. False covers a lost context, an unchanged list, an empty
// or too large size, and incomplete targets; of these, an unchanged list leaves the last frame
// readable.
bool GlRenderer::Render(const RenderList& list) {
    stats_ = {};
    if (lost_) return false;
    if (++calls_ % kSweepEveryFrames == 0 || uploadsSinceSweep_ >= kSweepAfterUploads) {
        uploadsSinceSweep_ = 0;
        Sweep();
        batcher_.Sweep();
    }
    const bool cameraStill = list.camera.position == drawn_.camera.position &&
                             list.camera.orthographicSize == drawn_.camera.orthographicSize;
    // Measured against drawn_ before this frame replaces it. The cap keeps the count from growing
    // without end while nothing moves.
    stillCalls_ = cameraStill ? std::min(stillCalls_ + 1, settings_.settleFrames) : 0;
    // A layer drawn scaled is drawn again (the engine keeps stepping frames) until it is crisp.
    if (hasFrame_ && !invalid_ && !layerScaledFrom_ && SameAsDrawn(list)) {
        // Done once, on the first unchanged call in a row; still_ is cleared as soon as a list
        // differs.
        if (!still_) batcher_.DropChunksOfEarlierFrames();
        still_ = true;
        stats_.unchanged = true;
        stats_.meshesCached = meshes_.size() + batcher_.MeshCount();
        return false;
    }
    ++frame_;
    still_ = false;
    if (list.width <= 0 || list.height <= 0) return false;
    if (list.width > maxSize_ || list.height > maxSize_) {
        hasFrame_ = false;  // nothing of this size is drawn: no frame to read back
        if (!warnedSize_) {
            Log::Warning("Renderer: a " + std::to_string(list.width) + "x" + std::to_string(list.height) +
                         " frame is larger than the GPU's " + std::to_string(maxSize_) +
                         " pixels; not drawn");
            warnedSize_ = true;
        }
        return false;
    }
    if (!EnsureTargets(list.width, list.height)) {
        hasFrame_ = false;
        return false;
    }

    // The pacer's counters run on from frame to frame, so this frame's share is the difference
    // taken at the end.
    const size_t stepsBefore = pacer_.Steps(), waitsBefore = pacer_.Waits();
    const double pacerBefore = pacer_.DriverSeconds();
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glViewport(0, 0, list.width, list.height);
    // State is set anew for each drawn frame, as other code or the last frame may have left it
    // otherwise. Clears and blits obey the scissor, and clears the colour and stencil masks as
    // well.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    const Color& bg = list.camera.background;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glClearStencil(0);
    // Alpha has its own factors so that it adds up as coverage. Half-transparent over opaque gives
    // 0.5 + 1 * 0.5 = 1; with the colour's factors it would give 0.25 + 0.5 = 0.75 and leave a
    // hole in the frame.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.Id());
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(u_.texture, 0);
    glUniform1i(u_.states, gl_shaders::kStateTextureUnit);
    glUniform1i(u_.batched, 0);
    glUniform1i(u_.insideMode, -1);
    glUniform1i(u_.smoothCircle, samples_ > 1 ? 1 : 0);

    const float aspect = static_cast<float>(list.width) / static_cast<float>(list.height);
    // Half the view's height in world units; 0 or less becomes 1, as it is divided by. With size 5
    // in a 1600 x 800 frame the view is 20 by 10 units and ax is 0.1, so a point 10 units right of
    // the camera lands at clip 1, the right edge.
    const float size = list.camera.orthographicSize > 0 ? list.camera.orthographicSize : 1.0f;
    const float ax = 1.0f / (size * aspect), ay = 1.0f / size;
    worldToClip_ = Affine2D::ScaleOffset(ax, ay, -list.camera.position.x * ax, -list.camera.position.y * ay);
    const Vector2 eye = list.camera.position;
    const Rect view{eye.x - size * aspect, eye.y - size, 2.0f * size * aspect, 2.0f * size};
    // The scale program is asked for last, so it is compiled only when a frame would use it. A
    // lost layer must be filled before it can be shown scaled.
    if (settings_.keepLayer && ScalesLayer(list) && EnsureScaleProgram()) {
        if (layerLost_) RedrawLostLayer(list);
        DrawScaledLayer(list);
    } else if (settings_.keepLayer) {
        DrawWithLayer(list, view);
    } else {
        {
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        glEnable(GL_BLEND);
        const Rect cull = CullRect(view);
        DrawWorld(list, {&cull, 1});
        DrawUi(list);
    }
    // Unbound so that an index buffer bound later does not attach itself to the last mesh's vertex
    // array.
    glBindVertexArray(0);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    {
        DriverTimer timer(stats_.driverSeconds);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The window is fed from the resolved copy: GL ES resolves only between matching formats,
        // and the window's may differ from the frame's.
        if (settings_.presentToWindow) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    stats_.gpuSteps = pacer_.Steps() - stepsBefore;
    stats_.gpuWaits = pacer_.Waits() - waitsBefore;
    stats_.driverSeconds += pacer_.DriverSeconds() - pacerBefore;
    // Set only now that the frame is complete. KeepDrawn comes this late because the layer
    // planning above still compares with the frame before.
    hasFrame_ = true;
    invalid_ = false;
    layerLost_ = false;  // drawn again, scaled or crisp
    KeepDrawn(list);
    stats_.meshesCached = meshes_.size() + batcher_.MeshCount();
    return true;
}

void GlRenderer::Finish() {
    if (!lost_) glFinish();
}

// Gives the last frame drawn, or an empty one when there is none, as after a lost context or a
// size that was turned away. Waits for the GPU to finish the frame, so it is costly in a running
// loop.
Frame GlRenderer::ReadFrame() {
    if (!hasFrame_) return {};
    Frame frame(width_, height_);
    frame.name = "frame";
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(frame.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads bottom row first; frames are stored top row first.
    const size_t stride = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        // In a frame 600 high, row 0 of the result comes from GL's row 599.
        std::memcpy(frame.Pixel(0, y), rows.data() + static_cast<size_t>(height_ - 1 - y) * stride, stride);
    }
    return frame;
}

// Without a text service in the settings, the result is a default Vector2.
Vector2 GlRenderer::MeasureText(const std::string& text, float fontSize, bool bold) {
    return settings_.text ? settings_.text->Measure(text, fontSize, bold) : Vector2{};
}

}  // namespace hueleaf
