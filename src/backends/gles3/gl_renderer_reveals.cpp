// Many reveals at once (an auto-fill): frames drawn from two kept pictures rather than the world.
//
// A reveal is a copy of its part drawn in the part's new look inside a growing disc. When a frame
// starts many of them at once over a layer that shows the picture without them, the renderer
// draws the world into the slot picture (which batched sprite is on top at each pixel) and shows
// the layer, whose discs have only begun; the frames after it draw it into the after picture
// (every part that has a copy in its copy's look, as it is drawn once its reveal is over), a band
// of rows each, so that no frame costs more than a whole redraw. The layer is the before picture. From then
// on every frame in which only the masks moved is one pass over the pixels the discs reach: a pixel shows the
// after picture where the disc of the sprite on top there covers it, else the before one (in the bands still
// to draw, the before one), the disc's edge antialiased. Each frame's discs are read from the batcher's slot
// states, which Prepare updates as ever.
//
// Any other change ends it. When the list then shows what the after picture holds (every reveal
// over, their copies gone or drawing what lies under them), the after picture becomes the layer
// and nothing is redrawn; else the layer is redrawn whole.
#include <algorithm>
#include <cmath>
#include <optional>

#include "backends/gles3/gl_renderer.h"
#include "backends/gles3/gl_shaders.h"
#include "backends/gles3/gl_vertex.h"
#include "platform/affine.h"

namespace hueleaf {

namespace {

// Fewer reveals than this are drawn the usual way, in the boxes around them.
constexpr size_t kMinReveals = 64;
// The after picture is drawn in this many bands of the frame's rows, one a frame.
constexpr int kAfterBands = 8;

bool SameView(const RenderList& a, const RenderList& b) {
    return a.width == b.width && a.height == b.height && a.camera.position == b.camera.position &&
           a.camera.orthographicSize == b.camera.orthographicSize &&
           a.camera.background.ExactlyEquals(b.camera.background);
}

// Where and in which order a sprite is drawn, its look aside.
bool SamePlacing(const SpriteDraw& a, const SpriteDraw& b) {
    return a.sprite == b.sprite && a.world == b.world && a.depth == b.depth &&
           a.sortingOrder == b.sortingOrder && a.maskInteraction == b.maskInteraction;
}

bool SameLook(const SpriteDraw& a, const SpriteDraw& b) {
    return a.material.mode == b.material.mode && a.material.tint.ExactlyEquals(b.material.tint) &&
           a.color.ExactlyEquals(b.color);
}

bool Masked(const SpriteDraw& d) {
    return d.maskInteraction == MaskInteraction::VisibleInsideMask;
}

}  // namespace

bool GlRenderer::EnsureRevealTools() {
    if (revealFailed_) return false;
    if (!revealProgram_.Id()) {
        revealFailed_ =
            !slotProgram_.Build(gl_shaders::VertexShader().c_str(), gl_shaders::kSlotFragmentShader) ||
            !revealProgram_.Build(gl_shaders::kCopyVertexShader, gl_shaders::RevealFragmentShader().c_str());
        if (revealFailed_) return false;
        slotU_ = UniformsOf(slotProgram_);
        revealBefore_ = revealProgram_.Uniform("uBefore");
        revealAfter_ = revealProgram_.Uniform("uAfter");
        revealSlots_ = revealProgram_.Uniform("uSlots");
        revealStates_ = revealProgram_.Uniform("uStates");
        revealRows_ = revealProgram_.Uniform("uPixelRows");
        revealSmooth_ = revealProgram_.Uniform("uSmoothCircle");
        revealReady_ = revealProgram_.Uniform("uAfterRows");
    }
    if (!afterFbo_) {
        afterTexture_ = NewTexture(width_, height_, GL_LINEAR);  // it may become the layer
        glGenFramebuffers(1, &afterFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, afterFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, afterTexture_, 0);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        slotTexture_ = NewTexture(width_, height_, GL_NEAREST);
        glGenFramebuffers(1, &slotFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, slotFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slotTexture_, 0);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        if (!complete) {
            DestroyRevealTargets();
            revealFailed_ = true;
            return false;
        }
    }
    return true;
}

void GlRenderer::DestroyRevealTargets() {
    glDeleteFramebuffers(1, &afterFbo_);
    glDeleteFramebuffers(1, &slotFbo_);
    glDeleteTextures(1, &afterTexture_);
    glDeleteTextures(1, &slotTexture_);
    afterFbo_ = slotFbo_ = afterTexture_ = slotTexture_ = 0;
    revealing_ = false;
}

bool GlRenderer::StartsReveals(const RenderList& list) {
    if (!hasFrame_ || !layerValid_ || layerScaledFrom_ || invalid_ || !SameView(list, drawn_) ||
        !drawn_.masks.empty() || list.masks.size() < kMinReveals)
        return false;
    FindMasks(list);
    // The list is drawn_ with copies: each masked sprite lies over the sprite before it, in one disc.
    size_t j = 0;
    for (size_t i = 0; i < list.sprites.size(); ++i) {
        const SpriteDraw& draw = list.sprites[i];
        if (Masked(draw)) {
            Affine2D worldToDisc;
            bool empty = false;
            if (i == 0 || Masked(list.sprites[i - 1]) || !draw.sprite ||
                draw.sprite != list.sprites[i - 1].sprite ||
                !SamePlace(draw.world, list.sprites[i - 1].world) || !DiscOf(list, i, worldToDisc, empty) ||
                empty)
                return false;
            continue;
        }
        if (j >= drawn_.sprites.size() || !SamePlacing(draw, drawn_.sprites[j]) ||
            !SameLook(draw, drawn_.sprites[j]))
            return false;
        ++j;
    }
    return j == drawn_.sprites.size();
}

bool GlRenderer::OnlyMasksMoved(const RenderList& list) const {
    if (!SameView(list, drawn_) || list.sprites.size() != drawn_.sprites.size() ||
        list.masks.size() != drawn_.masks.size())
        return false;
    for (size_t i = 0; i < list.sprites.size(); ++i)
        if (!SamePlacing(list.sprites[i], drawn_.sprites[i]) || !SameLook(list.sprites[i], drawn_.sprites[i]))
            return false;
    for (size_t i = 0; i < list.masks.size(); ++i) {
        const MaskDraw &a = list.masks[i], &b = drawn_.masks[i];
        if (a.sprite != b.sprite || a.customRange != b.customRange ||
            a.frontSortingOrder != b.frontSortingOrder || a.backSortingOrder != b.backSortingOrder ||
            a.shape != b.shape)
            return false;
    }
    return true;
}

bool GlRenderer::ShowsAfter(const RenderList& list) const {
    if (!SameView(list, drawn_)) return false;
    const std::vector<SpriteDraw>&now = list.sprites, &before = drawn_.sprites;
    size_t i = 0;
    for (size_t j = 0; j < before.size(); ++j) {
        const SpriteDraw& d = before[j];
        if (Masked(d)) continue;
        // Its look once its reveal is over: its copy's.
        const SpriteDraw& look = j + 1 < before.size() && Masked(before[j + 1]) ? before[j + 1] : d;
        if (i >= now.size() || !SamePlacing(now[i], d) || !SameLook(now[i], look)) return false;
        const SpriteDraw& kept = now[i++];
        // A copy still there shows the look of what lies under it.
        if (i < now.size() && Masked(now[i])) {
            if (now[i].sprite != kept.sprite || !SamePlace(now[i].world, kept.world) ||
                !SameLook(now[i], kept))
                return false;
            ++i;
        }
    }
    return i == now.size();
}

bool GlRenderer::DrawReveals(const RenderList& list, const Rect& view) {
    if (revealing_) {
        if (!invalid_ && OnlyMasksMoved(list)) {
            PrepareWorld(list);
            const bool whole = afterBands_ < kAfterBands;
            if (whole) DrawAfterBand(list, view, afterBands_++);
            DrawRevealFrame(list, whole);
            return true;
        }
        revealing_ = false;
        if (invalid_ || afterBands_ < kAfterBands || !ShowsAfter(list)) {
            layerValid_ = false;  // redrawn whole, which also fills the framebuffer again
            return false;
        }
        // Every reveal is over: the after picture is what the layer would be redrawn to.
        std::swap(layerTexture_, afterTexture_);
        std::swap(layerFbo_, afterFbo_);
        layerValid_ = true;
        layerScaledFrom_ = false;
        layerCamera_ = list.camera;
        settleDrawn_ = true;
        CopyWholeLayer();
        DrawUi(list);
        return true;
    }
    if (!StartsReveals(list) || !EnsureRevealTools()) return false;
    // The slot picture now, the after one a band a frame from the next frame on, at most about a
    // whole redraw's work in each. This frame shows the layer: the discs have only begun to grow.
    PrepareWorld(list);
    DrawSlotPicture(list, CullRect(view));
    revealing_ = true;
    afterBands_ = 0;
    revealBox_ = {};
    CopyWholeLayer();
    DrawUi(list);
    return true;
}

void GlRenderer::CopyWholeLayer() {
    if (!UseCopyProgram()) return;
    glUniform1i(copyLayer_, 0);
    glUniform2i(copyShift_, 0, 0);
    DrawLayerQuad();
}

void GlRenderer::DrawSlotPicture(const RenderList& list, const Rect& cull) {
    // Unblended, one sample, alpha 0 where no batched sprite shows.
    glBindFramebuffer(GL_FRAMEBUFFER, slotFbo_);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    {
        DriverTimer timer(stats_.driverSeconds);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(slotProgram_.Id());
    glUniform1i(slotU_.states, gl_shaders::kStateTextureUnit);
    glUniform1i(slotU_.batched, 0);
    std::swap(u_, slotU_);
    drawing_ = &u_;
    DrawPrepared(list, {&cull, 1});
    std::swap(u_, slotU_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    UseWorldProgram();
    const Color& bg = list.camera.background;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    glEnable(GL_BLEND);
}

void GlRenderer::DrawAfterBand(const RenderList& list, const Rect& view, int band) {
    // Drawn as the layer is, the sprites reaching into the band, then resolved into its texture.
    const int bandHeight = (list.height + kAfterBands - 1) / kAfterBands;
    const int y0 = std::min(list.height, band * bandHeight), y1 = std::min(list.height, y0 + bandHeight);
    if (y1 <= y0) return;
    const float perPixel = view.height / static_cast<float>(list.height);
    const Rect reach{view.x, view.y + static_cast<float>(y0) * perPixel, view.width,
                     static_cast<float>(y1 - y0) * perPixel};
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, y0, list.width, y1 - y0);
    {
        DriverTimer timer(stats_.driverSeconds);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (!UseWorldProgram()) return;
    glUniform1i(u_.insideAll, 1);
    DrawPrepared(list, {&reach, 1});
    glUniform1i(u_.insideAll, 0);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, afterFbo_);
    {
        DriverTimer timer(stats_.driverSeconds);
        glBlitFramebuffer(0, y0, list.width, y1, 0, y0, list.width, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    stats_.layerPixels += static_cast<long long>(list.width) * (y1 - y0);
}

void GlRenderer::DrawRevealFrame(const RenderList& list, bool whole) {
    const Affine2D pixelToClip = Affine2D::ScaleOffset(2.0f / static_cast<float>(list.width),
                                                       2.0f / static_cast<float>(list.height), -1.0f, -1.0f);
    const Affine2D pixelToWorld = Compose(worldToClip_.Inverse().value_or(Affine2D{}), pixelToClip);
    const auto& m = pixelToWorld.m;
    const float rows[6] = {m[0], m[2], m[4], m[1], m[3], m[5]};
    glUseProgram(revealProgram_.Id());
    glUniform1i(revealBefore_, 0);
    glUniform1i(revealAfter_, 2);
    glUniform1i(revealSlots_, 3);
    glUniform1i(revealStates_, gl_shaders::kStateTextureUnit);
    glUniform3fv(revealRows_, 2, rows);
    glUniform1i(revealSmooth_, samples_ > 1 ? 1 : 0);
    const int bandHeight = (list.height + kAfterBands - 1) / kAfterBands;
    glUniform1f(revealReady_, static_cast<float>(std::min(list.height, afterBands_ * bandHeight)));
    glActiveTexture(GL_TEXTURE0 + gl_shaders::kStateTextureUnit);
    glBindTexture(GL_TEXTURE_2D, batcher_.StateTexture());
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, afterTexture_);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, slotTexture_);
    // Only where a disc reaches, now or in the last frame, and where the last frame's UI covered
    // the picture: elsewhere the framebuffer holds the before picture already.
    const PixelBox discs = DiscBox(list);
    std::vector<PixelBox> boxes = uiCovered_;
    if (whole) {
        boxes = {{0, 0, list.width, list.height}};
    } else {
        PixelBox both = discs;
        if (revealBox_.width > 0 && revealBox_.height > 0) {
            const int x1 = std::max(both.x + both.width, revealBox_.x + revealBox_.width);
            const int y1 = std::max(both.y + both.height, revealBox_.y + revealBox_.height);
            both.x = std::min(both.x, revealBox_.x);
            both.y = std::min(both.y, revealBox_.y);
            both.width = x1 - both.x;
            both.height = y1 - both.y;
        }
        if (both.width > 0 && both.height > 0) boxes.push_back(both);
    }
    revealBox_ = discs;
    glEnable(GL_SCISSOR_TEST);
    for (const PixelBox& b : boxes) {
        glScissor(b.x, b.y, b.width, b.height);
        glUseProgram(revealProgram_.Id());
        DrawLayerQuad();  // the before picture on unit 0
        stats_.layerPixels += static_cast<long long>(b.width) * b.height;
    }
    glDisable(GL_SCISSOR_TEST);
    stats_.spritesDrawn += static_cast<int>(list.masks.size());
    DrawUi(list);
}

GlRenderer::PixelBox GlRenderer::DiscBox(const RenderList& list) const {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const MaskDraw& mask : list.masks) {
        if (!mask.sprite) continue;
        const Rect r = Compose(worldToClip_, mask.world).MapRect(mask.sprite->bounds);
        x0 = any ? std::min(x0, r.x) : r.x;
        y0 = any ? std::min(y0, r.y) : r.y;
        x1 = any ? std::max(x1, r.xMax()) : r.xMax();
        y1 = any ? std::max(y1, r.yMax()) : r.yMax();
        any = true;
    }
    if (!any) return {};
    // In pixels, grown by two for the antialiased edge and rounding.
    const float w = static_cast<float>(list.width), h = static_cast<float>(list.height);
    const int px0 = static_cast<int>(std::clamp(std::floor((x0 + 1.0f) * 0.5f * w) - 2.0f, 0.0f, w));
    const int py0 = static_cast<int>(std::clamp(std::floor((y0 + 1.0f) * 0.5f * h) - 2.0f, 0.0f, h));
    const int px1 = static_cast<int>(std::clamp(std::ceil((x1 + 1.0f) * 0.5f * w) + 2.0f, 0.0f, w));
    const int py1 = static_cast<int>(std::clamp(std::ceil((y1 + 1.0f) * 0.5f * h) + 2.0f, 0.0f, h));
    return {px0, py0, std::max(0, px1 - px0), std::max(0, py1 - py0)};
}

}  // namespace hueleaf
