// The GPU renderer: draws a RenderList with OpenGL ES 3.0 into the current GL context.
//
// The frame is drawn into the renderer's own multisampled framebuffer (colour and an 8-bit stencil
// for sprite masks), resolved into a plain one that ReadFrame reads, and copied to the window.
//
// World pass: sprites in list order under the orthographic camera. VertexColors multiplies the
// sprite's own colours (and gradient texture) by the material tint and the renderer colour;
// SolidTint paints the tint, keeping the sprite's alpha. A sprite drawn only inside masks of
// sorting order s shows where some mask acting on s covers it (a mask with a custom range acts
// on back <= s <= front; one without acts on every masked sprite). The masks acting on each
// masked sprite are found by one sweep over the masks sorted by their ranges. A masked sprite
// whose one acting mask is a disc (MaskShape::Disc) is clipped to that circle in the fragment
// shader, antialiased when the target is multisampled, and batched; a copy that shows the sprite
// just before it in the same place (a reveal's copy over its part) is drawn in the same batch
// entry as that sprite. Other masks are drawn into the stencil.
// UI pass: images (plain rectangles or sprites stretched onto their rect, with colour, radial fill,
// rotation) and texts, in screen pixels with the origin bottom-left.
//
// The layer: with RendererSettings::keepLayer the world is drawn into the multisampled framebuffer
// and resolved into a texture, the layer, which later frames keep. A frame copies the layer 1:1
// (a program of its own fetches each pixel's texel) into the multisampled framebuffer where the
// last frame's UI covered it (elsewhere the framebuffer holds the layer already) and draws the
// UI over it. When sprites or masks change, only
// the pixel box around their old and new bounds is redrawn: scissored, cleared, every sprite whose
// bounds reach into it drawn in list order (masks included), and resolved into the layer by that
// box alone. A pan by whole pixels draws the layer moved by them and draws anew only the strips it
// uncovers (several boxes are kept apart by the depth buffer). A zoom, a pan by part of a pixel, a
// new size or background, or changes covering more than half the frame redraw the whole layer. Inside the box
// the samples are those a whole frame gets, so the layer holds the same pixels a full redraw would.
// While the camera moves in ways the layer cannot follow by whole pixels (a pinch, a wheel zoom, a
// camera flying), frames show the layer scaled and moved from the view it was drawn in, filtered,
// with the border it leaves bare in the background colour, and the world is not drawn; once the
// camera has held still for RendererSettings::settleFrames calls the layer is redrawn whole, crisp.
//
// World sprites whose bounds, placed in the world, lie wholly outside the camera's view are left
// out (of their batch's run, or not drawn at all). A frame drawn whole culls by the view the camera
// had when it last left that view or became less than half its width: a camera zooming in, or
// moving inside it, keeps drawing the same sprites (those out of view cover no pixel), so the
// batches' chunks stay as they are rather than be rebuilt in every frame of the motion.
//
// Meshes are uploaded once per Sprite::id and kept in GPU buffers while the sprite lives, so a
// frame that draws the same sprites again uploads no vertices. Still world sprites, unmasked or
// clipped to a disc, are drawn in batches (sprite_batcher.h); stencil-masked sprites, their masks
// and the UI one draw call each. Texts are rendered once per string, size and weight (white,
// tinted when drawn) and kept while they are drawn. Every draw's triangles go to a GpuPacer, which
// keeps a frame of very many of them from queueing more than a few steps ahead of the GPU.
//
// A lost context (ContextLost, then ContextRestored with a new one current) takes every GL name
// with it. The renderer forgets them without a GL call and, once restored, compiles its programs
// again and lets every cache fill again as it did the first time: meshes and textures from the
// sprites (a gpuOnly sprite gets back what it released, see RendererSettings::keepForContextLoss),
// texts from the rasteriser, the frame's targets and the layer from the next list. A layer that
// was being shown scaled is drawn again crisp under the camera it was drawn under, then scaled as
// before, so the first frame after the loss shows what the last one before it did.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "backends/gles3/gl_program.h"
#include "backends/gles3/sprite_batcher.h"
#include "platform/render.h"
#include "platform/text.h"

namespace hueleaf {

struct RendererSettings {
    int samples = 4;              // multisampling; clamped to what the device offers (1: none)
    bool presentToWindow = true;  // copy each frame to the window's framebuffer (0)
    int textKeepFrames = 600;     // a text texture not drawn for this many frames is freed
    bool keepLayer = true;        // keep the world's picture between frames, redrawing what changed
    // With the layer kept: while the camera zooms, or pans by part of a pixel, the layer is drawn
    // scaled and moved onto the new view (what it leaves bare in the background colour) instead of
    // the world being redrawn, until the camera has held still for this many Render calls (about
    // 0.15 s at 60 frames a second); then the layer is redrawn crisp. Sprites that change meanwhile
    // show once it is. 0: every such frame is redrawn whole at once.
    int settleFrames = 9;
    // A layer that would show more than this many times larger or smaller than it was drawn is
    // redrawn crisp at once (the border a shrunk layer leaves bare grows, a magnified one blurs).
    float maxLayerScale = 2.0f;
    // Keep on the CPU what gpuOnly sprites give up once on the GPU (their packed vertices, 24
    // bytes each, and their gradients' texels), so that a lost context can be drawn again from
    // it. Without it they are freed, and a context loss leaves those sprites with nothing to draw.
    bool keepForContextLoss = true;
    // Where texts' pixels come from (the desktop's: backends/sdl/text_renderer.h); none draws no
    // text and measures every text as empty.
    std::shared_ptr<TextRasterizer> text;
};

// Counts for the last Render call, for tests and benchmarks.
struct RenderStats {
    int spritesDrawn = 0;
    int spritesCulled = 0;  // world sprites left out: their bounds lie outside the view
    int masksDrawn = 0;
    int uiDrawn = 0;
    int drawCalls = 0;
    size_t triangles = 0;         // drawn this frame
    size_t verticesUploaded = 0;  // sprite vertices sent to the GPU this frame
    int textsRendered = 0;        // texts rasterised this frame (not found in the cache)
    size_t meshesCached = 0;      // sprite meshes held in GPU buffers after the frame
    int stencilClears = 0;
    int circleClipped = 0;  // masked sprites drawn clipped to a disc mask, without the stencil
    // Seconds spent inside the driver's draws, clears and copies. With a software rasteriser
    // (llvmpipe transforms and bins triangles inside each draw call) this is its work, and the
    // rest of Render's time is the renderer's own.
    double driverSeconds = 0.0;
    size_t gpuSteps = 0;     // fences set for the GPU to catch up by (gpu_pacer.h)
    size_t gpuWaits = 0;     // of them waited for
    bool unchanged = false;  // the list would draw the last frame again: nothing was drawn
    // With the layer kept: the layer's pixels redrawn this frame, and whether it was redrawn whole.
    long long layerPixels = 0;
    bool layerWhole = false;
    bool layerShifted = false;  // a pan moved the layer by whole pixels
    bool layerScaled = false;   // the camera moves: the layer was drawn scaled from its crisp view
};

class GlRenderer final : public IRenderer {
  public:
    // Needs a current GL ES 3 context. Logs and returns null when the shaders cannot be built.
    static std::unique_ptr<GlRenderer> Create(RendererSettings settings = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws the list, unless it would draw exactly the last frame drawn (same size, camera,
    // sprites, masks and UI): then nothing is drawn and the answer is false.
    bool Render(const RenderList& list) override;
    void Invalidate() override { invalid_ = true; }
    Frame ReadFrame() override;
    Vector2 MeasureText(const std::string& text, float fontSize, bool bold) override;
    GpuObjectCounts GpuObjects() const override { return {meshes_.size(), textures_.size(), texts_.size()}; }

    const RenderStats& Stats() const { return stats_; }
    int Samples() const { return samples_; }
    // The largest frame side, in pixels, the GPU can draw.
    int MaxFrameSide() const { return maxSize_; }
    // Waits until the GPU has finished the frame (benchmarks use it to time rasterisation apart).
    void Finish();

    // The context is gone: every GL name is forgotten, without a GL call. Until ContextRestored,
    // Render draws nothing (and answers false) and ReadFrame reads nothing. Safe to call twice.
    void ContextLost() override;
    // A new GL ES 3 context is current (a lost context's names are forgotten first if ContextLost
    // was not called): the programs are built again, and the caches refill as frames need them.
    // False, logged, when the programs cannot be built; the renderer then stays lost.
    bool ContextRestored() override;
    bool IsContextLost() const { return lost_; }

  private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        std::weak_ptr<const Sprite> source;
    };
    struct GpuTexture {
        GLuint id = 0;
        std::weak_ptr<const Texture> source;
    };
    struct TextTexture {
        GLuint id = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    struct Uniforms {
        GLint rows, local, mode, tint, texture, hasTexture, fill, batched, states, insideMode, insideTint,
            clipRows, smoothCircle, atlasScale;
    };
    struct DrawState;
    // How a sprite of the list is drawn when it is not in a batch.
    enum class Way : uint8_t {
        Plain,       // on its own
        Stencil,     // on its own, inside the masks drawn into the stencil
        Circle,      // on its own, clipped to its disc mask
        WithSource,  // in the batch entry of the sprite before it
        Hidden,      // not at all: no mask covers it
    };
    // The masks acting on one masked sprite: maskRefs_[first .. first + count), ascending.
    struct MaskUse {
        uint32_t first = 0, count = 0;
    };

    explicit GlRenderer(RendererSettings settings);
    bool Init();
    // Compiles the programs and reads the device's limits, into the current context.
    bool BuildPrograms();
    // Draws the layer again whole under layerCamera_ from `list`'s world (its texels went with a
    // lost context); the framebuffer is left bound.
    void RedrawLostLayer(const RenderList& list);
    // Makes the frame's framebuffers; false (logged once per size) when the GPU cannot complete them
    // even without multisampling.
    bool EnsureTargets(int width, int height);
    void DestroyTargets();
    const Mesh* MeshFor(const std::shared_ptr<const Sprite>& sprite);
    // Uploads the sprite's mesh (none when its indices are broken).
    Mesh Build(const std::shared_ptr<const Sprite>& sprite);
    GLuint TextureFor(const std::shared_ptr<const Texture>& texture);
    const TextTexture* TextFor(const UiTextDraw& text);
    void DrawMesh(const Mesh& mesh, const DrawState& state, GLuint texture);
    // Draws the world sprites whose bounds reach into one of `views` (world units); worldToClip_
    // is set.
    void DrawWorld(const RenderList& list, std::span<const Rect> views);
    // Finds the masks acting on every masked sprite of the list (maskUse_).
    void FindMasks(const RenderList& list);
    // The one disc mask acting on masked sprite `index`, as a map from world units onto its unit
    // circle; false when the sprite's masks are not a single disc. A disc that covers nothing
    // (no area) sets `empty`.
    bool DiscOf(const RenderList& list, size_t index, Affine2D& worldToDisc, bool& empty) const;
    // Fills the stencil with the masks in `use` (unless they are there already) and sets the
    // stencil test to pass inside them.
    void PrepareMask(const RenderList& list, MaskUse use, int& stencilRef,
                     std::vector<uint32_t>& activeMasks);
    void DrawUi(const RenderList& list);
    void Sweep();
    // Keeps `list` as drawn_.
    void KeepDrawn(const RenderList& list);
    // Whether `list` draws exactly what the last frame drawn showed.
    bool SameAsDrawn(const RenderList& list) const;
    // How the layer must change to show `list`'s world, given that it shows drawn_'s.
    struct PixelBox {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct LayerPlan {
        bool whole = true;            // redrawn whole: boxes holds the frame
        int dx = 0, dy = 0;           // the camera panned: the layer moves by these pixels
        std::vector<PixelBox> boxes;  // to draw anew (none: only the UI changed)
    };
    LayerPlan PlanLayer(const RenderList& list);
    // Brings the layer up to date with `list`'s world, in `view` (world units), and draws the frame
    // from it.
    void DrawWithLayer(const RenderList& list, const Rect& view);
    // Whether the frame shows the layer scaled from the view it was drawn crisp in (settleFrames).
    bool ScalesLayer(const RenderList& list) const;
    // Draws the unit quad over the frame with the layer on texture unit 0, unblended, by the program
    // in use (its uniforms set); the sprite program and blending are back afterwards.
    void DrawLayerQuad();
    // Builds scaleProgram_ unless it was built or failed; false when it cannot be used.
    bool EnsureScaleProgram();
    // Draws the layer scaled and moved from layerCamera_'s view onto `list`'s, and the UI over it.
    void DrawScaledLayer(const RenderList& list);
    // What a frame drawn whole with the camera's `view` culls by (world units): an earlier view,
    // kept while `view` lies inside it and is at least half its width.
    Rect CullRect(const Rect& view);

    RendererSettings settings_;
    GlProgram program_;
    GlProgram copyProgram_;  // the layer into the frame
    GLint copyLayer_ = -1, copyShift_ = -1;
    // The layer onto a moving camera's view; built when first needed, which keeps its compiling
    // out of the start-up.
    GlProgram scaleProgram_;
    GLint scaleLayer_ = -1, scalePlace_ = -1;
    bool scaleFailed_ = false;  // it could not be built: moving cameras redraw whole
    Uniforms u_{};
    int samples_ = 1;
    GLint maxSize_ = 0;  // largest frame side the GPU can draw, pixels
    bool warnedSize_ = false;
    bool targetsComplete_ = false;  // the framebuffers of width_ x height_ are usable
    int width_ = 0, height_ = 0;
    Affine2D worldToClip_;
    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepthStencil_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    GLuint layerFbo_ = 0, layerTexture_ = 0;
    bool layerValid_ = false;  // the layer shows drawn_'s world
    // The layer shows the world under layerCamera_, and the frames since have drawn it scaled.
    bool layerScaledFrom_ = false;
    CameraView layerCamera_;  // the camera the layer was last drawn crisp under
    int stillCalls_ = 0;      // Render calls since the camera last moved, up to settleFrames
    Rect cullRect_;           // CullRect's, once hasCullRect_
    bool hasCullRect_ = false;
    // The pixels the last frame's UI may have touched; elsewhere the framebuffer holds the layer.
    std::vector<PixelBox> uiCovered_;
    bool hasFrame_ = false;
    bool lost_ = false;  // the context was lost and no new one restored: no GL call is made
    // The layer was shown scaled when the context was lost: the first frame after draws it again.
    bool layerLost_ = false;
    bool invalid_ = false;       // draw the next frame whatever it shows
    bool still_ = false;         // the last Render call drew nothing new
    uint64_t frame_ = 0;         // frames drawn; texts and batch entries age by it
    uint64_t calls_ = 0;         // Render calls, drawn or not; the sweeps run by it
    int uploadsSinceSweep_ = 0;  // textures uploaded since the last sweep
    RenderList drawn_;           // what the last frame drawn was drawn from
    // PlanLayer's scratch when sprites came or went: drawn_'s sprites by their renderers' ids
    // (open addressing, kept from frame to frame) and which of them the new list keeps.
    struct IdSlot {
        uint64_t id = 0;
        uint32_t next = 0;  // the sprite's index + 1; 0: an empty slot
    };
    std::vector<IdSlot> earlierById_;
    std::vector<uint8_t> keptEarlier_;
    std::unordered_map<uint64_t, Mesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    std::unordered_map<std::string, TextTexture> texts_;
    std::shared_ptr<Sprite> unitQuad_;  // plain UI rectangles and the layer's copy
    Mesh quad_;                         // its mesh, kept for the renderer's life
    GpuPacer pacer_;                    // before the batcher, which reports to it
    SpriteBatcher batcher_;
    std::vector<SpriteBatcher::Prepared> batchable_;  // per sprite of the list; null: drawn alone
    std::vector<SpriteBatcher::Item> run_;            // consecutive batchable sprites waiting to be drawn
    std::vector<Way> ways_;                           // per sprite of the list
    std::vector<MaskUse> maskUse_;                    // per sprite of the list; set for masked ones
    std::vector<uint32_t> maskRefs_;
    std::vector<uint32_t> rangedMasks_, globalMasks_, sweepActive_;  // FindMasks' scratch
    RenderStats stats_;
};

}  // namespace hueleaf
