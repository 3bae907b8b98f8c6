// Vector drawings: the SVG importer, the tessellator, the vector sprite builder and the
// sprite-to-texture renderer: the public header of the vector library (target hueleaf_vector).
//
// Typical use, as the colouring scene and the thumbnail renderer do it:
//
//     SvgImportResult imported = ImportSvg(svgText);            // never throws
//     if (!imported.ok) { Log::Error("..." + imported.error); return; }
//     std::vector<Geometry> shapes = TessellateScene(imported.scene, TessellationOptions{});
//     // one part per shape:
//     std::shared_ptr<Sprite> part = BuildSprite(shapes[i], SpriteSettings{});
//     // or the whole picture, rendered into a texture:
//     std::shared_ptr<Sprite> whole = BuildSprite(shapes, SpriteSettings{});
//     Texture image = RenderSpriteToTexture(*whole, (int)whole->bounds.width,
//                                           (int)whole->bounds.height, Material{});
//
// Coordinates. Drawing units are the root <svg> element's user units (its viewBox units, or
// pixels when it has none); nothing is clipped to the viewport; drawing y grows downwards.
// Sprites are in world units: one drawing unit per world unit, world y grows upwards.
//
// Threads. Every function here works only on its arguments: different threads may import,
// tessellate, build and render different data at the same time. TessellateScene shares a large
// scene's shapes out to worker threads of its own (TessellationOptions::threads) and returns
// when they are done.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/render.h"
#include "platform/types.h"

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// Imported scene: plain data, one owner.

enum class FillRule { NonZero, EvenOdd };
enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
enum class GradientKind { Linear, Radial };
enum class GradientSpread { Pad, Reflect, Repeat };

struct GradientStop {
    float offset = 0.0f;  // 0..1 along the gradient
    Color color;          // stop-color with stop-opacity folded into alpha
};

// A gradient paint. Its geometry is given in gradient space; `transform` maps gradient space to
// drawing units (it already holds the gradientTransform, the object bounding box for
// objectBoundingBox units and the shape's own transforms).
struct GradientFill {
    GradientKind kind = GradientKind::Linear;
    GradientSpread spread = GradientSpread::Pad;
    std::vector<GradientStop> stops;  // sorted by offset; may be empty (then the fill draws `color`)
    Affine2D transform;
    Vector2 start{0.0f, 0.0f};   // linear: the point of offset 0 (gradient space)
    Vector2 end{1.0f, 0.0f};     // linear: the point of offset 1
    Vector2 center{0.5f, 0.5f};  // radial: centre of the offset-1 circle
    Vector2 focus{0.5f, 0.5f};   // radial: the point of offset 0
    float radius = 0.5f;         // radial: radius of the offset-1 circle
    float opacity = 1.0f;        // multiplies every stop's alpha

    bool HasStops() const { return !stops.empty(); }
    // The colour of the first stop; white when there are none.
    Color FirstStopColor() const { return stops.empty() ? Color::White() : stops.front().color; }
    // The gradient's colour at a point in drawing units (stops and spread applied).
    Color ColorAt(Vector2 drawingPoint) const;
};

// What fills a shape's interior or its stroke.
struct Paint {
    enum class Kind { None, Solid, Gradient } kind = Kind::None;
    Color color;            // Solid: the colour, paint opacity folded into alpha
    GradientFill gradient;  // Gradient
};

// One cubic Bezier segment of a contour, from the previous point to `p3`.
struct BezierSegment {
    Vector2 p1, p2, p3;
    bool straight = false;  // a line: p1 and p2 lie on it
};

// One subpath: a start point and segments, in the shape's local coordinates.
struct Contour {
    Vector2 start;
    std::vector<BezierSegment> segments;
    bool closed = false;
};

// One shape of a clip path: its outline in its own coordinates, `transform` to drawing units.
struct ClipShape {
    std::vector<Contour> contours;
    Affine2D transform;
    FillRule clipRule = FillRule::NonZero;
};

// A clip path: what lies inside any of its shapes.
struct ClipPath {
    std::vector<ClipShape> shapes;  // empty: nothing lies inside
};

// One drawable shape (path, rect, circle, ...) with its resolved style.
struct SvgShape {
    std::string id;  // the element's id, may be empty
    std::vector<Contour> contours;
    Affine2D transform;  // local coordinates -> drawing units (all ancestors applied)
    Paint fill;
    FillRule fillRule = FillRule::NonZero;
    Paint stroke;
    float strokeWidth = 1.0f;  // local units
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    float miterLimit = 4.0f;
    float opacity = 1.0f;  // the product of the element's and its ancestors' opacity; the
                           // tessellator does not apply it
    // What a browser draws and the game does not (the tessellator ignores them; see
    // TessellateBrowserView): the clip paths of the element and its ancestors (drawn only inside
    // all of them), and the stroke's dash pattern (local units; empty: solid) with its offset.
    std::vector<ClipPath> clipPaths;
    std::vector<float> dashArray;
    float dashOffset = 0.0f;
};

struct SvgScene {
    std::vector<SvgShape> shapes;  // painting order
    Rect viewBox;                  // the root's viewBox, or (0, 0, width, height) without one
    float width = 0.0f;            // the root's width and height in pixels (viewBox size if absent)
    float height = 0.0f;
    bool stretchViewBox = false;       // preserveAspectRatio="none": a viewport stretches the viewBox;
                                       // otherwise it is fitted by the two fields below
    Vector2 viewBoxAlign{0.5f, 0.5f};  // where the fitted viewBox sits in a viewport's spare room,
                                       // per axis: 0 at the start, 0.5 centred, 1 at the end
    bool sliceViewBox = false;         // "slice": the viewBox covers the viewport, cut at its
                                       // sides; otherwise it is met whole
};

// Import settings. The game always uses the defaults.
struct SvgImportSettings {
    float dpi = 0.0f;            // dots per inch for physical units; 0: the importer's 96
    float pixelsPerUnit = 1.0f;  // drawing units per user unit
    int windowWidth = 0;         // 0: no viewport (nothing is fitted or clipped)
    int windowHeight = 0;
    bool clipViewport = false;  // never clipped: kept for the set-up's wording
    // The most bytes a gzip-compressed file (.svgz) may decompress to, and the DOCTYPE's entities
    // may expand a document to; beyond it the import fails. (Plain text is as large as given.)
    size_t maxDocumentBytes = size_t{64} << 20;
};

struct SvgImportResult {
    bool ok = false;
    std::string error;  // why the import failed (empty on success)
    SvgScene scene;
};

// Parses SVG text, or gzip-compressed SVG text (.svgz). Never throws; bad input gives
// ok == false and a message. Unsupported content (text, images, filters, masks, ...) is skipped
// with one log warning; so are clip paths and dash arrays, which are read into the shapes for
// the browser view but not drawn by the game.
SvgImportResult ImportSvg(std::string_view svgText, const SvgImportSettings& settings = {});

// ---------------------------------------------------------------------------------------------
// Tessellation.

// A tessellation's account of its work and memory, and the way to stop it early: cancelled from
// any thread (a picture whose scene was left), or past one of its limits (a hostile drawing whose
// fill rule would take minutes to resolve). The tessellator charges it as it goes, between shapes,
// between Clipper operations and every few thousand points of a long loop, and throws
// TessellationStopped there once it is cancelled or spent; no single step it charges between
// runs longer than a fraction of a second (see tessellate.cpp for the bounds). One budget may be
// charged by several threads at once.
class TessellationBudget {
  public:
    struct Limits {
        // Work units at most: about one outline point handled once by one step (flattened,
        // clipped, unioned or triangulated). The sample pictures take 15,000 to 120,000, the
        // generated 3,000-shape and 2,000-region drawings 1.5 and 2.7 million (40 million a
        // second on one core); a fill that crosses itself all over is charged faster, about a
        // billion a second, so this refuses one in about half a second and gives any drawing of
        // the catalog's kind well over a hundred times its need.
        uint64_t work = 500'000'000;
        // Bytes of triangles (vertices and indices) the result may hold at most: the generated
        // drawings hold 8 and 12 MB; a drawing at the flattened points' budget about 400 MB.
        uint64_t memoryBytes = 512ull << 20;
    };
    enum class Stop : uint8_t { None, Cancelled, OverWork, OverMemory };

    TessellationBudget() = default;
    explicit TessellationBudget(Limits limits) : limits_(limits) {}
    TessellationBudget(const TessellationBudget&) = delete;
    TessellationBudget& operator=(const TessellationBudget&) = delete;

    // Any thread: the tessellation stops at its next charge.
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    // Cancelled also once `flag` is set (not owned; it outlives the budget): a worker's own stop.
    void CancelWith(const std::atomic<bool>* flag) noexcept { alsoCancel_ = flag; }
    bool IsCancelled() const noexcept {
        return cancelled_.load(std::memory_order_relaxed) ||
               (alsoCancel_ && alsoCancel_->load(std::memory_order_relaxed));
    }

    // The tessellator's accounts: `work` units done, `bytes` more held for the result. Each throws
    // TessellationStopped once the budget is cancelled or a limit is passed.
    void Charge(uint64_t work);
    void Hold(uint64_t bytes);
    // Throws TessellationStopped when cancelled or spent, and charges nothing.
    void Check() const;

    // Why the tessellation stopped (None while it may go on).
    Stop Stopped() const;
    uint64_t WorkDone() const noexcept { return work_.load(std::memory_order_relaxed); }
    uint64_t MemoryHeld() const noexcept { return memory_.load(std::memory_order_relaxed); }
    const Limits& limits() const noexcept { return limits_; }

  private:
    Limits limits_;
    std::atomic<bool> cancelled_{false};
    const std::atomic<bool>* alsoCancel_ = nullptr;
    std::atomic<uint64_t> work_{0};
    std::atomic<uint64_t> memory_{0};
};

// Thrown out of a tessellation whose budget was cancelled or spent; nothing of it is kept.
class TessellationStopped : public std::runtime_error {
  public:
    TessellationStopped(TessellationBudget::Stop reason, const std::string& what)
        : std::runtime_error(what), reason_(reason) {}
    TessellationBudget::Stop reason() const noexcept { return reason_; }

  private:
    TessellationBudget::Stop reason_;
};

struct TessellationOptions {
    float stepDistance = 100.0f;        // longest flattened segment, drawing units
    float maxChordDeviation = 0.5f;     // largest distance of the curve from a segment, drawing units
    float maxTanAngleDeviation = 0.1f;  // largest turn of the tangent along a segment, radians
    float samplingStepSize = 0.02f;     // curve parameter step between samples (0..1 per segment)
    // How curves are flattened. False (the game's): sampled every samplingStepSize and cut where a
    // chord would break one of the limits above. True (an image drawn once at its own scale): each
    // curve cut into equal parameter steps, as many as keep every piece within maxChordDeviation
    // of it by the bound on the curve's second differences, at most one per sampling step; the
    // step distance and tangent limits are not used.
    bool evenPieces = false;
    // Threads a large scene's shapes are tessellated on (small ones stay on the calling thread):
    // 0 or less is one per hardware thread. The geometries do not depend on it.
    int threads = 0;
    // Charged as the tessellation goes (not owned; it outlives the call): it may stop the call,
    // which then throws TessellationStopped. Null: no limits, never stopped.
    TessellationBudget* budget = nullptr;
};

// The options for an output of `pixelsPerUnit` pixels per drawing unit: under one pixel a unit,
// the outline's limits (chord deviation, step distance, tangent turn, up to half a radian) grow
// by its inverse from `base`'s, so that a small render or a thumbnail flattens at its own scale
// (its outline as close to the curves in pixels as a full-size one); at one or more, `base`.
TessellationOptions TessellationOptionsForScale(float pixelsPerUnit, TessellationOptions base = {});

// One filled or stroked shape, triangulated. Plain mutable data: the thumbnail renderer whitens
// fills by editing `color` and `gradient` before building a sprite.
struct Geometry {
    std::vector<Vector2> vertices;  // drawing units, y down, all transforms applied
    std::vector<uint32_t> indices;  // triangles, three per triangle, into `vertices`; they do not
                                    // overlap (each point is covered once, up to rounding)
    Color color = Color::White();   // the solid fill colour (opacity in alpha); white for gradient
                                    // fills (the gradient's `opacity` holds the paint's opacity)
    bool hasGradient = false;       // the fill is `gradient`
    GradientFill gradient;
    Rect unclippedBounds;   // bounds of `vertices`, drawing units
    bool isStroke = false;  // the outline of a shape's stroke
    int shapeIndex = 0;     // index of the SvgShape it came from

    // The colour a palette shows for it: the first gradient stop for gradient fills (white when
    // the gradient has no stops), otherwise `color`.
    Color PaletteColor() const { return hasGradient ? gradient.FirstStopColor() : color; }
};

// Tessellates every shape: its fill (if any) then its stroke (if any), in painting order.
// Shapes with nothing to draw give no geometry. Deterministic order and count for a given scene.
std::vector<Geometry> TessellateScene(const SvgScene& scene, const TessellationOptions& options = {});

// The scene as a browser draws it, for authors' previews and the drawing normaliser: each
// shape's opacity multiplied into its paints, dashed strokes cut into their dashes, and every
// geometry cut to its shape's clip paths. The same order as TessellateScene; `shapeIndex` still
// names the scene's shape. A shape's opacity applies to it alone (a group's opacity to each of
// its shapes, not to the group drawn as one).
std::vector<Geometry> TessellateBrowserView(const SvgScene& scene, const TessellationOptions& options = {});

// The tessellator's budget of outline points per drawing: a drawing that flattens to more is cut
// off at the shape that crosses it, and the shapes after it are left out. A caller that
// tessellates a drawing in parts keeps it whole when it might reach the budget.
inline constexpr size_t kTessellationPointBudget = 20000000;

// At least as many outline points as the tessellator flattens `scene` to: the start of every
// contour, at most one point per sampling step along each curve, and along each line its pieces
// of the step distance (at most that many).
size_t FlattenedPointsAtMost(const SvgScene& scene, const TessellationOptions& options);

// The boundary rings of the region a geometry's triangles cover (outer rings and holes turning
// opposite ways, so the non-zero rule fills the region), in drawing units.
std::vector<std::vector<Vector2>> GeometryOutline(const Geometry& geometry);

// The scene with each dashed stroke split off its shape into a shape of its own (same index
// order: the fill first, then the dashes) whose open contours are the dashes; `sourceShape`
// receives, per shape of the result, the index of the shape it came from.
SvgScene CutDashes(const SvgScene& scene, std::vector<size_t>& sourceShape);

// The union of the geometries' unclipped bounds (empty rect when there are none).
Rect GeometryBounds(const std::vector<Geometry>& geometries);

// ---------------------------------------------------------------------------------------------
// Vector sprites.

enum class SpriteAlignment {
    Center,  // pivot at the bounds centre (the game's setting)
    BottomLeft,
    TopLeft,
    Custom,  // `customPivot`, normalised in the bounds (0,0 bottom-left, world y up)
};

struct SpriteSettings {
    float svgPixelsPerUnit = 1.0f;  // drawing units per world unit
    SpriteAlignment alignment = SpriteAlignment::Center;
    Vector2 customPivot{0.0f, 0.0f};  // used with SpriteAlignment::Custom only
    int gradientResolution = 128;     // texels along the longer side of each gradient's atlas tile
    // When above 0: at most this many texels per drawing unit along that side (never under 16), so a
    // small shape's tile is no finer than a large one's.
    float gradientTexelsPerUnit = 0.0f;
    bool flipYAxis = true;  // drawing y down becomes world y up
    std::string name;       // the sprite's name
};

// Builds one mesh from the geometries in order (later ones draw over earlier ones). Solid fills
// become vertex colours; gradient fills sample a gradient atlas (sprite->texture) with
// textured = 1. sprite->bounds is the mesh's bounds relative to the pivot; sprite->pivot its
// normalised position. An empty list gives an empty sprite.
std::shared_ptr<Sprite> BuildSprite(const std::vector<Geometry>& geometries,
                                    const SpriteSettings& settings = {});
// The same for one geometry (what each picture part uses; no copy of the geometry is made).
std::shared_ptr<Sprite> BuildSprite(const Geometry& geometry, const SpriteSettings& settings = {});

// ---------------------------------------------------------------------------------------------
// Rendering sprites on the CPU: no display, no GPU, the same pixels on every run.
//
// Coverage: each pixel takes the exact area of it that the triangles cover (edges on a
// 1/256-pixel grid), so edges are antialiased and a shape thinner than a pixel is drawn with its
// share of each pixel it crosses. Runs of consecutive triangles painted alike (one colour, or one
// gradient fill's texture mapping) are covered as one shape: the edges between them leave no
// seam. Integer sums: the same pixels on every run, whatever the thread.
// Blending: source-over in straight (not premultiplied) alpha onto the target's pixels; where
// one run covers a pixel more than once (overlapping shapes of one colour), its colour is laid
// on that many times. Gradient texels are sampled bilinearly.

// Threads: the renderers below cut a large target into bands of rows drawn on up to `threads`
// threads (0: one per hardware thread; 1: this one only); the pixels never depend on the cut.

// A sprite placed on a width x height pixel grid and cut into its runs of triangles once, to be
// drawn a band of rows at a time, in any order and on several threads at once. It keeps what it
// needs of the sprite (the gradient atlas is shared): the sprite may go once it is made.
//
//     SpriteRaster raster(*sprite, toPixel, material, width, height);
//     std::vector<uint8_t> rows(width * 64 * 4);
//     raster.Draw(rows.data(), 128, 64);   // rows 128 .. 191, as the whole target would get them
class SpriteRaster {
  public:
    // Cutting a large sprite takes up to `threads` threads (see above; 1 by default, as a caller
    // that makes several at once wants).
    SpriteRaster(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material, int width,
                 int height, int threads = 1);
    ~SpriteRaster();
    SpriteRaster(SpriteRaster&&) noexcept;
    SpriteRaster& operator=(SpriteRaster&&) noexcept;

    int width() const;
    int height() const;
    size_t LayerCount() const;  // runs of triangles that reach the grid

    // Working memory for Draw, kept by a caller that draws many bands on one thread (one per
    // thread: Draw writes into it).
    class Scratch {
      public:
        Scratch();
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

      private:
        friend class SpriteRaster;
        struct Sums;
        std::unique_ptr<Sums> sums_;
    };

    // Blends the sprite's rows firstRow .. firstRow + rows - 1 (cut to the grid) onto `pixels`:
    // RGBA rows of width() pixels, the first of them row `firstRow`.
    void Draw(uint8_t* pixels, int firstRow, int rows) const;
    void Draw(uint8_t* pixels, int firstRow, int rows, Scratch& scratch) const;
    // Blends the whole grid onto `target` (of the grid's size; any other is left alone).
    void DrawAll(Texture& target, int threads = 0) const;

  private:
    struct Plan;
    std::unique_ptr<const Plan> plan_;
};

// Draws `parts` rasters over `image` in their order, as if each were drawn whole after the one
// before, while they are made: make(i) gives raster i (of the image's size; another size, or
// none, draws nothing; an exception leaves that part out). On `threads` workers that draw a band
// of rows over the parts made so far when one can go on, and make the next part otherwise, at
// most two per thread ahead of the slowest band: a part is freed once every band has drawn it.
// The pixels never depend on the threads.
void DrawPartsInOrder(Texture& image, size_t parts,
                      const std::function<std::optional<SpriteRaster>(size_t)>& make, int threads = 0);

// Rasterises `sprite` into `target`; `spriteToPixel` maps sprite units to pixel coordinates
// (x right, y down, (0,0) the top-left corner of the top-left pixel).
void RasterizeSprite(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                     Texture& target, int threads = 0);

// Renders the sprite so that its bounds fill a transparent width x height texture (rows top to
// bottom). A size of 0 in either direction gives an empty texture.
Texture RenderSpriteToTexture(const Sprite& sprite, int width, int height, const Material& material = {},
                              int threads = 0);

}  // namespace hueleaf
