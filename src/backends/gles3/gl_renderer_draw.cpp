#include <algorithm>
#include <cmath>
#include <optional>

#include "backends/gles3/gl_renderer.h"
#include "backends/gles3/gl_shaders.h"
#include "backends/gles3/gl_vertex.h"
#include "platform/affine.h"

namespace hueleaf {

using gl_shaders::kStateTextureUnit;

namespace {

constexpr int kModeVertexColors = 0;
constexpr int kModeSolidTint = 1;
constexpr int kModeMask = 2;

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Whether a UI rect, turned about its centre, lies wholly outside a width x height frame (such as
// palette buttons scrolled away): it is not drawn.
bool OffScreen(const Rect& r, float rotationDegrees, int width, int height) {
    // Turned, the rect stays inside the circle through its corners.
    const float reach = rotationDegrees != 0.0f ? 0.5f * std::hypot(r.width, r.height) : 0.0f;
    const Vector2 c = r.center();
    const float halfW = rotationDegrees != 0.0f ? reach : r.width * 0.5f;
    const float halfH = rotationDegrees != 0.0f ? reach : r.height * 0.5f;
    return c.x + halfW < 0.0f || c.x - halfW > static_cast<float>(width) || c.y + halfH < 0.0f ||
           c.y - halfH > static_cast<float>(height);
}

int ModeOf(const Material& material) {
    return material.mode == MaterialMode::SolidTint ? kModeSolidTint : kModeVertexColors;
}

// Whether a masked copy lies in the same place as the sprite before it: transforms whose entries
// differ by at most a millionth of their largest entry, the rounding that composing a child's
// identity transform with its parent's can leave.
bool SamePlace(const Affine2D& a, const Affine2D& b) {
    float scale = 0.0f;
    for (int k = 0; k < 6; ++k) scale = std::max(scale, std::fabs(a.m[k]));
    const float tolerance = 1e-6f * scale;
    for (int k = 0; k < 6; ++k)
        if (std::fabs(a.m[k] - b.m[k]) > tolerance) return false;
    return true;
}

// Whether the sprite, placed in the world, may cover some of `view` (world units): its bounds
// reach into it. A sprite whose bounds were left empty is taken to reach everywhere.
bool Reaches(const SpriteDraw& draw, const Rect& view) {
    const Rect& local = draw.sprite->bounds;
    if (local.width <= 0.0f && local.height <= 0.0f) return true;
    const Rect b = draw.world.MapRect(local);
    return b.xMax() >= view.x && b.x <= view.xMax() && b.yMax() >= view.y && b.y <= view.yMax();
}

}  // namespace

// Everything one draw call sets besides its mesh.
struct GlRenderer::DrawState {
    Affine2D clip;  // mesh units -> clip space
    Rect bounds;    // the mesh bounds, for radial fill coordinates
    int mode = kModeVertexColors;
    Color tint = Color::White();
    float fill = 2.0f;  // >= 1: no radial fill
    // A circle clip: drawn only inside it, in insideMode (-1: no clip) and insideTint.
    int insideMode = -1;
    Color insideTint = Color::White();
    Affine2D meshToDisc;  // mesh units -> the circle's unit circle
};
// ---------------------------------------------------------------------------------------------
// Drawing

void GlRenderer::DrawMesh(const Mesh& mesh, const DrawState& state, GLuint texture) {
    if (!mesh.vao || mesh.indexCount == 0) return;
    const auto& c = state.clip.m;
    const float rows[6] = {c[0], c[2], c[4], c[1], c[3], c[5]};
    glUniform3fv(u_.rows, 2, rows);
    const Rect& b = state.bounds;
    glUniform4f(u_.local, b.x + b.width * 0.5f, b.y + b.height * 0.5f, b.width > 0 ? 2.0f / b.width : 0.0f,
                b.height > 0 ? 2.0f / b.height : 0.0f);
    glUniform1i(u_.mode, state.mode);
    glUniform4f(u_.tint, state.tint.r, state.tint.g, state.tint.b, state.tint.a);
    glUniform1f(u_.fill, state.fill);
    glUniform1i(u_.hasTexture, texture ? 1 : 0);
    glUniform1i(u_.insideMode, state.insideMode);
    if (state.insideMode >= 0) {
        const auto& d = state.meshToDisc.m;
        const float discRows[6] = {d[0], d[2], d[4], d[1], d[3], d[5]};
        glUniform3fv(u_.clipRows, 2, discRows);
        glUniform4f(u_.insideTint, state.insideTint.r, state.insideTint.g, state.insideTint.b,
                    state.insideTint.a);
    }
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(mesh.vao);
    {
        DriverTimer timer(stats_.driverSeconds);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    ++stats_.drawCalls;
    stats_.triangles += static_cast<size_t>(mesh.indexCount) / 3;
    pacer_.Submitted(static_cast<size_t>(mesh.indexCount) / 3);
}

void GlRenderer::FindMasks(const RenderList& list) {
    const size_t count = list.sprites.size();
    maskUse_.resize(count);
    maskRefs_.clear();
    rangedMasks_.clear();
    globalMasks_.clear();
    for (uint32_t m = 0; m < list.masks.size(); ++m) {
        const MaskDraw& mask = list.masks[m];
        if (!mask.sprite) continue;
        if (!mask.customRange)
            globalMasks_.push_back(m);
        else if (mask.backSortingOrder <= mask.frontSortingOrder)  // else it acts on no order
            rangedMasks_.push_back(m);
    }
    if (globalMasks_.empty() && rangedMasks_.empty()) {
        for (size_t i = 0; i < count; ++i) maskUse_[i] = {};
        return;
    }
    // A range includes both ends: a reveal's mask with back s + 1 and front s + 2 acts on its
    // copy at s + 1. Sprites come in sorting order, so the masks whose range has begun are taken
    // in as the order rises and dropped once it has passed their front; a list out of order
    // starts the sweep again.
    std::sort(rangedMasks_.begin(), rangedMasks_.end(), [&list](uint32_t a, uint32_t b) {
        const int backA = list.masks[a].backSortingOrder, backB = list.masks[b].backSortingOrder;
        return backA != backB ? backA < backB : a < b;
    });
    sweepActive_.clear();
    size_t next = 0;
    bool swept = false;
    int lastOrder = 0;
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        if (draw.maskInteraction != MaskInteraction::VisibleInsideMask) continue;
        const int order = draw.sortingOrder;
        if (swept && order < lastOrder) {
            next = 0;
            sweepActive_.clear();
        }
        swept = true;
        lastOrder = order;
        while (next < rangedMasks_.size() && list.masks[rangedMasks_[next]].backSortingOrder <= order)
            sweepActive_.push_back(rangedMasks_[next++]);
        std::erase_if(sweepActive_, [&](uint32_t m) { return list.masks[m].frontSortingOrder < order; });
        const auto first = static_cast<uint32_t>(maskRefs_.size());
        maskRefs_.insert(maskRefs_.end(), globalMasks_.begin(), globalMasks_.end());
        maskRefs_.insert(maskRefs_.end(), sweepActive_.begin(), sweepActive_.end());
        const auto used = static_cast<uint32_t>(maskRefs_.size()) - first;
        if (used > 1) std::sort(maskRefs_.begin() + first, maskRefs_.end());
        maskUse_[i] = {first, used};
    }
}

bool GlRenderer::DiscOf(const RenderList& list, size_t index, Affine2D& worldToDisc, bool& empty) const {
    empty = false;
    const MaskUse use = maskUse_[index];
    if (use.count != 1) return false;
    const MaskDraw& mask = list.masks[maskRefs_[use.first]];
    if (mask.shape != MaskShape::Disc) return false;
    const Rect& b = mask.sprite->bounds;
    const std::optional<Affine2D> inverse = mask.world.Inverse();
    if (!(b.width > 0.0f && b.height > 0.0f) || !inverse) {
        empty = true;
        return true;
    }
    // The circle inscribed in the bounds becomes the unit circle.
    const float sx = 2.0f / b.width, sy = 2.0f / b.height;
    worldToDisc = Compose(Affine2D::ScaleOffset(sx, sy, -b.center().x * sx, -b.center().y * sy), *inverse);
    return true;
}

void GlRenderer::PrepareMask(const RenderList& list, MaskUse use, int& stencilRef,
                             std::vector<uint32_t>& activeMasks) {
    const uint32_t* acting = maskRefs_.data() + use.first;
    if (stencilRef == 0 || !std::equal(acting, acting + use.count, activeMasks.begin(), activeMasks.end())) {
        // Each set of masks gets its own stencil value, so earlier sets need no clearing.
        if (++stencilRef > 255) {
            glStencilMask(0xFF);
            DriverTimer timer(stats_.driverSeconds);
            glClear(GL_STENCIL_BUFFER_BIT);
            ++stats_.stencilClears;
            stencilRef = 1;
        }
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0xFF);
        glStencilFunc(GL_ALWAYS, stencilRef, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        for (uint32_t k = 0; k < use.count; ++k) {
            const MaskDraw& mask = list.masks[acting[k]];
            if (const Mesh* mesh = MeshFor(mask.sprite)) {
                DrawState state;
                state.clip = Compose(worldToClip_, mask.world);
                state.bounds = mask.sprite->bounds;
                state.mode = kModeMask;
                DrawMesh(*mesh, state, TextureFor(mask.sprite->texture));
                ++stats_.masksDrawn;
            }
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        activeMasks.assign(acting, acting + use.count);
    }
    glStencilMask(0x00);
    glStencilFunc(GL_EQUAL, stencilRef, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void GlRenderer::DrawWorld(const RenderList& list, std::span<const Rect> views) {
    // Still sprites, unmasked or clipped to their disc mask, go into batches; the rest are drawn
    // one by one.
    FindMasks(list);
    const size_t count = list.sprites.size();
    batcher_.BeginFrame(frame_, count);
    batchable_.resize(count);
    ways_.resize(count);
    size_t calls = 0;  // Prepare calls so far
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        batchable_[i] = nullptr;
        ways_[i] = Way::Plain;
        Affine2D worldToDisc;
        bool empty = false;
        if (draw.maskInteraction == MaskInteraction::VisibleInsideMask) {
            if (maskUse_[i].count == 0) {
                ways_[i] = Way::Hidden;  // no mask covers it anywhere
            } else if (!DiscOf(list, i, worldToDisc, empty)) {
                ways_[i] = Way::Stencil;
            } else if (empty) {
                ways_[i] = Way::Hidden;
            } else {
                const SpriteBatcher::CircleClip clip{worldToDisc, draw.material.mode,
                                                     Multiply(draw.material.tint, draw.color), false};
                batchable_[i] = batcher_.Prepare(draw, calls++, &clip);
                if (!batchable_[i]) ways_[i] = Way::Circle;
                ++stats_.circleClipped;
            }
            continue;
        }
        // A copy right after it, drawn inside a disc with the same mesh in the same place, is drawn
        // by its batch entry: inside the circle the copy's look over its own.
        SpriteBatcher::CircleClip withCopy;
        bool copyFollows = false;
        if (i + 1 < count) {
            const SpriteDraw& next = list.sprites[i + 1];
            if (next.maskInteraction == MaskInteraction::VisibleInsideMask && next.sprite == draw.sprite &&
                draw.sprite && SamePlace(next.world, draw.world) && DiscOf(list, i + 1, worldToDisc, empty) &&
                !empty) {
                withCopy = {worldToDisc, next.material.mode, Multiply(next.material.tint, next.color), true};
                copyFollows = true;
            }
        }
        batchable_[i] = batcher_.Prepare(draw, calls++, copyFollows ? &withCopy : nullptr);
        if (copyFollows && batchable_[i]) {
            ++i;
            batchable_[i] = nullptr;
            ways_[i] = Way::WithSource;
        }
    }
    batcher_.UploadStates();

    int stencilRef = 0;
    std::vector<uint32_t> activeMasks;
    run_.clear();
    bool sourceCulled = false;
    auto flushRun = [&] {
        if (run_.empty()) return;
        const auto& c = worldToClip_.m;
        const float rows[6] = {c[0], c[2], c[4], c[1], c[3], c[5]};
        glUniform3fv(u_.rows, 2, rows);
        glUniform1i(u_.batched, 1);
        glUniform1i(u_.hasTexture, 1);
        glUniform1f(u_.fill, 2.0f);
        glUniform2f(u_.atlasScale, 1.0f, batcher_.AtlasRowScale());
        batcher_.Draw(run_, kStateTextureUnit, 0);
        glUniform1i(u_.batched, 0);
        stats_.spritesDrawn += static_cast<int>(run_.size());
        run_.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const SpriteDraw& draw = list.sprites[i];
        const Way way = ways_[i];
        if (way == Way::WithSource) {  // drawn by the entry of the sprite before it, in the same place
            ++(sourceCulled ? stats_.spritesCulled : stats_.spritesDrawn);
            if (!sourceCulled) ++stats_.circleClipped;
            continue;
        }
        // Out of view: left out of its run, or not drawn at all.
        sourceCulled = draw.sprite && std::none_of(views.begin(), views.end(),
                                                   [&draw](const Rect& view) { return Reaches(draw, view); });
        if (sourceCulled) {
            ++stats_.spritesCulled;
            continue;
        }
        if (batchable_[i]) {
            run_.push_back({&draw, batchable_[i]});
            continue;
        }
        flushRun();
        if (!draw.sprite || way == Way::Hidden) continue;
        const Mesh* mesh = MeshFor(draw.sprite);
        if (!mesh || !mesh->vao) continue;
        DrawState state;
        state.clip = Compose(worldToClip_, draw.world);
        state.bounds = draw.sprite->bounds;
        state.mode = ModeOf(draw.material);
        state.tint = Multiply(draw.material.tint, draw.color);
        if (way == Way::Circle) {
            Affine2D worldToDisc;
            bool empty = false;
            DiscOf(list, i, worldToDisc, empty);
            state.insideMode = state.mode;
            state.insideTint = state.tint;
            state.mode = -1;  // nothing outside the circle
            state.meshToDisc = Compose(worldToDisc, draw.world);
        }
        if (way == Way::Stencil) {
            glEnable(GL_STENCIL_TEST);
            PrepareMask(list, maskUse_[i], stencilRef, activeMasks);
        }
        DrawMesh(*mesh, state, TextureFor(draw.sprite->texture));
        ++stats_.spritesDrawn;
        if (way == Way::Stencil) glDisable(GL_STENCIL_TEST);
    }
    flushRun();
    stats_.drawCalls += batcher_.Stats().drawCalls;
    stats_.triangles += batcher_.Stats().triangles;
    stats_.driverSeconds += batcher_.Stats().driverSeconds;
    stats_.verticesUploaded += batcher_.Stats().verticesUploaded;
}

void GlRenderer::DrawUi(const RenderList& list) {
    uiCovered_.clear();
    // Where an item drawn through `screenToClip` with placement `place` of mesh bounds `bounds`
    // may have touched pixels: its bounds rounded out by a pixel, inside its clip.
    const auto cover = [&](const Rect& bounds, const Affine2D& place, const int* clip) {
        const Rect r = place.MapRect(bounds);
        int x0 = static_cast<int>(std::floor(r.x)) - 1, y0 = static_cast<int>(std::floor(r.y)) - 1;
        int x1 = static_cast<int>(std::ceil(r.xMax())) + 1, y1 = static_cast<int>(std::ceil(r.yMax())) + 1;
        if (clip) {
            x0 = std::max(x0, clip[0]);
            y0 = std::max(y0, clip[1]);
            x1 = std::min(x1, clip[0] + clip[2]);
            y1 = std::min(y1, clip[1] + clip[3]);
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, list.width);
        y1 = std::min(y1, list.height);
        if (x1 > x0 && y1 > y0) uiCovered_.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    const Affine2D screenToClip = Affine2D::ScaleOffset(2.0f / static_cast<float>(list.width),
                                                        2.0f / static_cast<float>(list.height), -1.0f, -1.0f);
    // Clipped items (content under a mask, e.g. a scroll view's viewport) are drawn with a scissor
    // on their clip rectangle, rounded to whole pixels; consecutive items under the same clip share it.
    bool scissoring = false;
    int scissor[4] = {0, 0, 0, 0};
    for (const UiDraw& item : list.ui) {
        if (item.clipped) {
            const int x0 = std::clamp(static_cast<int>(std::lround(item.clipRect.xMin())), 0, list.width);
            const int y0 = std::clamp(static_cast<int>(std::lround(item.clipRect.yMin())), 0, list.height);
            const int x1 = std::clamp(static_cast<int>(std::lround(item.clipRect.xMax())), x0, list.width);
            const int y1 = std::clamp(static_cast<int>(std::lround(item.clipRect.yMax())), y0, list.height);
            if (x1 <= x0 || y1 <= y0) continue;  // nothing of it can show
            const int box[4] = {x0, y0, x1 - x0, y1 - y0};
            if (!scissoring) {
                glEnable(GL_SCISSOR_TEST);
                scissoring = true;
            }
            if (!std::equal(box, box + 4, scissor)) {
                std::copy(box, box + 4, scissor);
                glScissor(box[0], box[1], box[2], box[3]);
            }
        } else if (scissoring) {
            glDisable(GL_SCISSOR_TEST);
            scissoring = false;
            std::fill(scissor, scissor + 4, 0);
        }
        if (item.kind == UiDraw::Kind::Image) {
            const UiImageDraw& image = item.image;
            if (image.rect.width <= 0 || image.rect.height <= 0) continue;
            if (image.radialFill && image.fillAmount <= 0.0f) continue;
            const Sprite& sprite = image.sprite ? *image.sprite : *unitQuad_;
            if (sprite.bounds.width <= 0 || sprite.bounds.height <= 0) continue;
            const Mesh* mesh = MeshFor(image.sprite ? image.sprite : unitQuad_);
            if (!mesh || !mesh->vao) continue;
            if (OffScreen(image.rect, image.rotationDegrees, list.width, list.height)) continue;
            Rect target = image.rect;
            if (image.preserveAspect) {
                const float scale =
                    std::min(target.width / sprite.bounds.width, target.height / sprite.bounds.height);
                const float w = sprite.bounds.width * scale, h = sprite.bounds.height * scale;
                target = {target.center().x - w * 0.5f, target.center().y - h * 0.5f, w, h};
            }
            Affine2D place = Affine2D::RectToRect(sprite.bounds, target);
            if (image.rotationDegrees != 0.0f)
                place = Compose(Affine2D::RotationAbout(image.rect.center(), image.rotationDegrees), place);
            DrawState state;
            state.clip = Compose(screenToClip, place);
            state.bounds = sprite.bounds;
            state.tint = image.color;
            state.fill = image.radialFill ? image.fillAmount : 2.0f;
            DrawMesh(*mesh, state, image.sprite ? TextureFor(sprite.texture) : 0);
            cover(sprite.bounds, place, scissoring ? scissor : nullptr);
            ++stats_.uiDrawn;
        } else {
            const UiTextDraw& text = item.text;
            const TextTexture* texture = text.text.empty() ? nullptr : TextFor(text);
            const Mesh* quad = MeshFor(unitQuad_);
            if (!texture || !quad) continue;
            const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
            float x = text.align == TextAlign::Left    ? text.rect.x
                      : text.align == TextAlign::Right ? text.rect.xMax() - w
                                                       : text.rect.center().x - w * 0.5f;
            float y = text.rect.center().y - h * 0.5f;
            if (OffScreen({x, y, w, h}, 0.0f, list.width, list.height)) continue;
            // Whole pixels keep the glyphs crisp.
            DrawState state;
            state.clip = Compose(screenToClip, Affine2D::ScaleOffset(w, h, std::round(x), std::round(y)));
            state.bounds = unitQuad_->bounds;
            state.tint = text.color;
            DrawMesh(*quad, state, texture->id);
            cover(unitQuad_->bounds, Affine2D::ScaleOffset(w, h, std::round(x), std::round(y)),
                  scissoring ? scissor : nullptr);
            ++stats_.uiDrawn;
        }
    }
    // The resolve and the copy to the window after this are scissored too: leave it off.
    if (scissoring) glDisable(GL_SCISSOR_TEST);
}

}  // namespace hueleaf
