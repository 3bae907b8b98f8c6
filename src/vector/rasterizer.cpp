// The CPU sprite rasteriser: exact area coverage on 1/256-pixel fixed-point edges, straight-alpha
// source-over blending.
//
// Triangles are drawn in layers. A layer is a run of consecutive triangles painted alike: the
// same plain colour, or attributes (colour, texture coordinates) that follow one affine function
// of the position, as all triangles of one gradient fill do. A layer's edges are accumulated into
// per-cell cover and area sums (the signed area left of each edge within a cell, as scanline font
// rasterisers do) and its coverage is read back once, row by row, so the inner edges between a
// layer's triangles cancel exactly and leave no seam. Where coverage adds up past one (shapes of
// one colour overlapping), the colour is laid on that many times. All sums are integers: the
// pixels are the same on every run, and a thin shape gets exactly its share of each pixel.

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/parallel_for.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;            // subpixels per pixel
constexpr int64_t kFull = 2 * kSub * kSub;         // a fully covered cell's coverage value
constexpr float kAttributeTolerance = 1.0f / 512;  // colour difference still one affine layer
constexpr float kTexelTolerance = 0.05f;           // texture coordinate difference, in texels

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

struct Rgba {
    int r, g, b, a;  // 0..255
};

inline uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255));
}

// Source-over in straight alpha.
inline void Blend(uint8_t* d, const Rgba& s) {
    if (s.a >= 255) {
        d[0] = static_cast<uint8_t>(s.r), d[1] = static_cast<uint8_t>(s.g), d[2] = static_cast<uint8_t>(s.b);
        d[3] = 255;
        return;
    }
    if (s.a <= 0) return;
    const int dstWeight = d[3] * (255 - s.a);  // destination alpha times (1 - source alpha), x255^2
    const int outA = s.a * 255 + dstWeight;    // output alpha, x255^2
    const int srcWeight = s.a * 255;
    // One reciprocal for the three channels; the weights are exact integers below 2^24.
    const float inverse = 1.0f / static_cast<float>(outA);
    d[0] = static_cast<uint8_t>(static_cast<float>(s.r * srcWeight + d[0] * dstWeight) * inverse + 0.5f);
    d[1] = static_cast<uint8_t>(static_cast<float>(s.g * srcWeight + d[1] * dstWeight) * inverse + 0.5f);
    d[2] = static_cast<uint8_t>(static_cast<float>(s.b * srcWeight + d[2] * dstWeight) * inverse + 0.5f);
    d[3] = static_cast<uint8_t>((outA + 127) / 255);
}

// b / 255.0f for every byte b, the same floats the division gives.
constexpr std::array<float, 256> kByteToUnit = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<float>(i) / 255.0f;
    return table;
}();

// Bilinear sample of a texture at uv (0,0 = top-left corner), clamped to the edge.
inline Color Sample(const Texture& t, float u, float v) {
    const float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    const int x0 = std::clamp(ix, 0, t.width - 1), x1 = std::clamp(ix + 1, 0, t.width - 1);
    const int y0 = std::clamp(iy, 0, t.height - 1), y1 = std::clamp(iy + 1, 0, t.height - 1);
    const uint8_t *a = t.Pixel(x0, y0), *b = t.Pixel(x1, y0), *c = t.Pixel(x0, y1), *d = t.Pixel(x1, y1);
    float out[4];
    for (int k = 0; k < 4; ++k) {
        const float top = kByteToUnit[a[k]] * (1 - fx) + kByteToUnit[b[k]] * fx;
        const float bottom = kByteToUnit[c[k]] * (1 - fx) + kByteToUnit[d[k]] * fx;
        out[k] = top * (1 - fy) + bottom * fy;
    }
    return {out[0], out[1], out[2], out[3]};
}

inline Color Shade(Color vertex, const Material& material) {
    if (material.mode == MaterialMode::SolidTint)
        return {material.tint.r, material.tint.g, material.tint.b, vertex.a * material.tint.a};
    return {vertex.r * material.tint.r, vertex.g * material.tint.g, vertex.b * material.tint.b,
            vertex.a * material.tint.a};
}

inline Rgba ToRgba(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

// Writes `count` copies of one RGBA pixel, four at a time.
inline void FillPixels(uint8_t* out, int count, const uint8_t pixel[4]) {
    uint8_t four[16];
    for (int i = 0; i < 4; ++i) std::memcpy(four + 4 * i, pixel, 4);
    for (; count >= 4; count -= 4, out += 16) std::memcpy(out, four, 16);
    for (; count > 0; --count, out += 4) std::memcpy(out, pixel, 4);
}

// llround of a float well inside the range of int32 (rounding halves away from zero), without
// the library call: in double, v + 0.5 is exact, and truncating a non-negative value floors it.
inline int64_t RoundToInt(float v) {
    const double d = v;
    return d >= 0 ? static_cast<int64_t>(d + 0.5) : -static_cast<int64_t>(0.5 - d);
}

// std::floor of a value well inside the range of int64, as an integer, without the library call.
inline int64_t FloorToInt(double v) {
    const auto t = static_cast<int64_t>(v);  // toward zero
    return v < static_cast<double>(t) ? t - 1 : t;
}

// The alpha a colour of alpha `a` (0..255) leaves with coverage `coverage` (kFull = one full
// coat): partial coverage scales it, each further full coat is laid over the last.
int CoatAlpha(int a, int64_t coverage) {
    if (coverage <= 0 || a <= 0) return 0;
    if (coverage <= kFull) return static_cast<int>((a * coverage + kFull / 2) / kFull);
    if (a >= 255) return 255;
    const int64_t coats = coverage / kFull;
    const float rest = static_cast<float>(coverage - coats * kFull) / kFull;
    const float clear = 1.0f - a / 255.0f;
    const float left = std::pow(clear, static_cast<float>(coats)) * (1.0f - (a / 255.0f) * rest);
    return std::clamp(static_cast<int>((1.0f - left) * 255.0f + 0.5f), 0, 255);
}

struct FixedPoint {
    int64_t x, y;
    bool operator==(const FixedPoint&) const = default;
};

// Per-cell sums of one layer over a window of the target (the layer's bounds), kept zero
// between layers; small windows stay in the cache.
class Accumulator {
  public:
    // Sets the window: pixels x0 .. x0 + width - 1, y0 .. y0 + height - 1 of the target. Edges
    // left of it must lie left of the target too (the target's left border is the window's).
    // The pixels (RGBA rows of `stride` pixels) the sums are painted into, fetched ahead.
    void Target(const uint8_t* pixels, int stride) { pixels_ = pixels, stride_ = stride; }

    void Start(int x0, int y0, int width, int height) {
        originX_ = x0, originY_ = y0, width_ = width, height_ = height;
        const size_t cells = static_cast<size_t>(width) * height;
        if (cover_.size() < cells) {
            cover_.resize(cells, 0);
            area_.resize(cells, 0);
            touched_.resize(cells, 0);
        }
        if (cells_.size() < static_cast<size_t>(height)) cells_.resize(static_cast<size_t>(height));
        top_ = height_;
        bottom_ = -1;
    }

    // Adds the directed edge a -> b (target coordinates) of a triangle whose inside lies to its
    // right (y down).
    void AddEdge(FixedPoint a, FixedPoint b) {
        if (a.y == b.y) return;
        a.x -= originX_ * kSub, b.x -= originX_ * kSub;
        a.y -= originY_ * kSub, b.y -= originY_ * kSub;
        // Walked from top to bottom whatever its direction, so that an edge shared by two
        // triangles is split at the same points both times and cancels exactly.
        int sign = -1;
        if (a.y > b.y) {
            std::swap(a, b);
            sign = 1;
        }
        const int64_t top = std::max<int64_t>(a.y, 0), bottom = std::min<int64_t>(b.y, height_ * kSub);
        if (top >= bottom) return;
        // Floating-point steps, the same for both triangles that share the edge.
        const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        const double rise = b.x != a.x ? 1.0 / slope : 0.0;  // y per x
        auto xAt = [&](int64_t y) {
            return y == b.y ? b.x : a.x + FloorToInt(slope * static_cast<double>(y - a.y));
        };
        for (int64_t row = top / kSub; row * kSub < bottom; ++row) {
            const int64_t y0 = std::max(top, row * kSub), y1 = std::min(bottom, (row + 1) * kSub);
            RowPiece(static_cast<int>(row), xAt(y0), y0 - row * kSub, xAt(y1), y1 - row * kSub, sign, rise);
        }
        top_ = std::min(top_, static_cast<int>(top / kSub));
        bottom_ = std::max(bottom_, static_cast<int>((bottom - 1) / kSub));
    }

    // Calls paint(x, y, coverage) for every covered pixel of the layer and clears the sums. Only
    // the cells that edges touched are read; between them the coverage stays the same.
    template <class Paint>
    void Resolve(Paint&& paint) {
        Resolve(paint, [&](int x0, int x1, int y, int64_t coverage) {
            for (int x = x0; x < x1; ++x) paint(x, y, coverage);
        });
    }

    // The same, with `span(x0, x1, y, coverage)` painting runs of pixels x0 .. x1 - 1 that have
    // one coverage.
    template <class Paint, class Span>
    void Resolve(Paint&& paint, Span&& span) {
        for (int row = top_; row <= bottom_; ++row) {
            std::vector<int>& cells = cells_[row];
            if (cells.empty()) continue;
            std::sort(cells.begin(), cells.end());
            const size_t rowStart = static_cast<size_t>(row) * width_;
            int64_t running = 0;
            int next = 0;  // the first pixel not painted yet
            for (const int x : cells) {
                const int64_t between = running * 2 * kSub;
                if (between > 0 && next < x) span(originX_ + next, originX_ + x, originY_ + row, between);
                const size_t i = rowStart + x;
                running += cover_[i];
                const int64_t coverage = running * 2 * kSub - static_cast<int32_t>(area_[i]);
                cover_[i] = 0;
                area_[i] = 0;
                touched_[i] = 0;
                if (coverage > 0) paint(originX_ + x, originY_ + row, coverage);
                next = x + 1;
            }
            // Edges right of the target were dropped: what they close stays covered to its end.
            const int64_t beyond = running * 2 * kSub;
            if (beyond > 0 && next < width_) span(originX_ + next, originX_ + width_, originY_ + row, beyond);
            cells.clear();
        }
        top_ = height_;
        bottom_ = -1;
    }

  private:
    void Cell(int row, int64_t column, int64_t fx0, int64_t fx1, int64_t dy, int sign) {
        const auto x = static_cast<int>(column);
        const size_t i = static_cast<size_t>(row) * width_ + x;
        cover_[i] += static_cast<int32_t>(sign * dy);
        // Wrapping sums: the area of a cell is small once all its edges are in.
        area_[i] += static_cast<uint32_t>(sign * dy * (fx0 + fx1));
        if (!touched_[i]) {
            touched_[i] = 1;
            cells_[row].push_back(x);
            // The pixel will be blended: fetched now, it is at hand when the layer is painted.
            if (pixels_)
                __builtin_prefetch(
                    pixels_ + (static_cast<size_t>(originY_ + row) * stride_ + originX_ + x) * 4, 1);
        }
    }

    // The part of an edge within one row, from (x0, y0) to (x1, y1), y local to the row (y0 < y1).
    // Parts left of the target count at its left border (they cover everything to their right);
    // parts right of it are dropped.
    // `rise` is the edge's change of y per unit of x.
    void RowPiece(int row, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int sign, double rise) {
        const int64_t right = static_cast<int64_t>(width_) * kSub;
        if (x0 <= 0 && x1 <= 0) return Cell(row, 0, 0, 0, y1 - y0, sign);
        if (x0 >= right && x1 >= right) return;
        if (x0 == x1) {
            const int64_t column = x0 / kSub;
            return Cell(row, column, x0 - column * kSub, x0 - column * kSub, y1 - y0, sign);
        }
        const int64_t dx = x1 - x0;
        auto yAt = [&](int64_t x) {
            return std::clamp(y0 + FloorToInt(rise * static_cast<double>(x - x0)), y0, y1);
        };
        int64_t x = x0, y = y0;
        if (x < 0 || x > right) {  // enter the target's columns
            const int64_t border = x < 0 ? 0 : right;
            const int64_t yb = yAt(border);
            if (x < 0) Cell(row, 0, 0, 0, yb - y, sign);
            x = border, y = yb;
        }
        const int step = dx > 0 ? 1 : -1;
        while (true) {
            // The column being crossed, and its far boundary in the walking direction.
            const int64_t column = step > 0 ? FloorDiv(x, kSub) : FloorDiv(x + kSub - 1, kSub) - 1;
            if (column < 0) {  // left of the target: the rest counts at its border
                Cell(row, 0, 0, 0, y1 - y, sign);
                return;
            }
            if (column >= width_) return;
            const int64_t boundary = step > 0 ? (column + 1) * kSub : column * kSub;
            const bool last = step > 0 ? x1 <= boundary : x1 >= boundary;
            const int64_t nx = last ? x1 : boundary, ny = last ? y1 : yAt(boundary);
            const int64_t base = column * kSub;
            Cell(row, column, x - base, nx - base, ny - y, sign);
            if (last) return;
            x = nx, y = ny;
        }
    }

    int originX_ = 0, originY_ = 0, width_ = 0, height_ = 0;
    const uint8_t* pixels_ = nullptr;
    int stride_ = 0;
    std::vector<int32_t> cover_;
    std::vector<uint32_t> area_;
    std::vector<uint8_t> touched_;
    std::vector<std::vector<int>> cells_;  // per row, the cells touched (once each)
    int top_ = 1 << 30, bottom_ = -1;      // the rows touched
};

// What one vertex carries into the pixels.
struct Attributes {
    float v[6];  // r, g, b, a, u, v
};

Attributes AttributesOf(const SpriteVertex& vertex) {
    return {{vertex.color.r, vertex.color.g, vertex.color.b, vertex.color.a, vertex.uv.x, vertex.uv.y}};
}

// Attributes as an affine function of the pixel position, fitted to one triangle.
struct AffineAttributes {
    Vector2 origin;
    Attributes base, perX, perY;
    float area = 0;  // of the triangle it came from, pixels squared (its reliability)

    static bool Fit(const Vector2 p[3], const Attributes a[3], AffineAttributes& out) {
        const float e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y;
        const float e2x = p[2].x - p[0].x, e2y = p[2].y - p[0].y;
        const float det = e1x * e2y - e2x * e1y;
        if (!(std::fabs(det) > 0.0f) || !std::isfinite(det)) return false;
        out.origin = p[0];
        out.base = a[0];
        for (int k = 0; k < 6; ++k) {
            const float d1 = a[1].v[k] - a[0].v[k], d2 = a[2].v[k] - a[0].v[k];
            out.perX.v[k] = (d1 * e2y - d2 * e1y) / det;
            out.perY.v[k] = (d2 * e1x - d1 * e2x) / det;
        }
        out.area = std::fabs(det) * 0.5f;
        return true;
    }

    float At(int k, float x, float y) const {
        return base.v[k] + perX.v[k] * (x - origin.x) + perY.v[k] * (y - origin.y);
    }

    // Whether the function gives the attributes at the three points within the tolerances.
    bool Predicts(const Vector2 p[3], const Attributes a[3], float uTolerance, float vTolerance) const {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 6; ++k) {
                const float tolerance = k < 4 ? kAttributeTolerance : k == 4 ? uTolerance : vTolerance;
                if (!(std::fabs(At(k, p[i].x, p[i].y) - a[i].v[k]) <= tolerance)) return false;
            }
        return true;
    }
};

struct Layer {
    enum class Kind { None, Flat, Affine } kind = Kind::None;
    Color color;  // Flat: the vertices' colour
    bool textured = false;
    AffineAttributes affine;                       // Affine: fitted to the layer's largest triangle
    Vector2 points[3];                             // Affine: that triangle's corners
    Attributes attributes[3];                      // and their attributes
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;  // Affine: the texture coordinates used
};

// Edges in 1/256 pixels (coordinates stay within +-2^28).
struct Edge {
    int32_t ax, ay, bx, by;
};

// A layer as the plan keeps it: how it is painted, its edges and their bounds (1/256 pixels).
struct PlannedLayer {
    Layer layer;
    uint32_t piece = 0;  // the plan's piece of edges that holds them
    uint32_t firstEdge = 0, edgeCount = 0;
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A vertex in 1/256 pixels, as the plan keeps it (well within int32).
struct StoredPoint {
    int32_t x, y;
};

// Beyond this the mesh is far off the target; clamping keeps the integer maths in range.
constexpr float kPixelLimit = 1 << 20;

// Vertex i of the sprite in pixels (clamped, non-finite coordinates at 0).
Vector2 PixelOf(const Sprite& sprite, const Affine2D& spriteToPixel, size_t i) {
    Vector2 p = spriteToPixel.Apply(sprite.vertices[i].position);
    if (!std::isfinite(p.x)) p.x = 0;
    if (!std::isfinite(p.y)) p.y = 0;
    return {std::clamp(p.x, -kPixelLimit, kPixelLimit), std::clamp(p.y, -kPixelLimit, kPixelLimit)};
}

// What the planner reads of a sprite placed on the grid.
struct PlanInput {
    const Sprite& sprite;
    const Affine2D& spriteToPixel;
    const std::vector<StoredPoint>& fixed;  // the vertices in 1/256 pixels
    const Texture* texture;                 // the sprite's, when usable
    float uTolerance, vTolerance;
    int width, height;

    Vector2 PixelOf(size_t i) const { return hueleaf::PixelOf(sprite, spriteToPixel, i); }
    FixedPoint FixedOf(size_t i) const { return {fixed[i].x, fixed[i].y}; }
};

// Cuts triangles first .. last - 1 into layers, starting with no layer open, appending them to
// `layers` and their edges to `edges`.
void PlanTriangles(const PlanInput& in, size_t first, size_t last, std::vector<PlannedLayer>& layers,
                   std::vector<Edge>& edges) {
    const Sprite& sprite = in.sprite;
    const Texture* texture = in.texture;
    const float uTolerance = in.uTolerance, vTolerance = in.vTolerance;
    const int width = in.width, height = in.height;
    const size_t vertexCount = sprite.vertices.size();
    PlannedLayer open;  // the layer being gathered; its edges are those from open.firstEdge on
    open.firstEdge = static_cast<uint32_t>(edges.size());
    auto addEdge = [&](FixedPoint from, FixedPoint to) {
        if (edges.size() == open.firstEdge) open.minX = open.maxX = from.x, open.minY = open.maxY = from.y;
        edges.push_back({static_cast<int32_t>(from.x), static_cast<int32_t>(from.y),
                         static_cast<int32_t>(to.x), static_cast<int32_t>(to.y)});
        open.minX = std::min({open.minX, from.x, to.x}), open.maxX = std::max({open.maxX, from.x, to.x});
        open.minY = std::min({open.minY, from.y, to.y}), open.maxY = std::max({open.maxY, from.y, to.y});
    };
    Layer& layer = open.layer;
    // The last triangle's edges, held back: an edge the next triangle of the layer shares (the
    // diagonal of a trapezoid) cancels and need not be walked at all.
    FixedPoint held[3][2];
    bool heldLive[3] = {false, false, false};
    auto releaseHeld = [&] {
        for (int e = 0; e < 3; ++e)
            if (heldLive[e]) addEdge(held[e][0], held[e][1]);
        heldLive[0] = heldLive[1] = heldLive[2] = false;
    };
    // Ends the open layer: kept when some edge of it reaches the target.
    auto closeLayer = [&] {
        releaseHeld();
        open.edgeCount = static_cast<uint32_t>(edges.size() - open.firstEdge);
        const bool reaches = open.edgeCount > 0 && layer.kind != Layer::Kind::None &&
                             FloorDiv(open.maxX, kSub) >= 0 && FloorDiv(open.minX, kSub) < width &&
                             FloorDiv(open.maxY, kSub) >= 0 && FloorDiv(open.minY, kSub) < height;
        if (reaches)
            layers.push_back(open);
        else
            edges.resize(open.firstEdge);
        open.firstEdge = static_cast<uint32_t>(edges.size());
        layer.kind = Layer::Kind::None;
    };

    for (size_t t = first; t < last; ++t) {
        uint32_t i0 = sprite.indices[3 * t], i1 = sprite.indices[3 * t + 1], i2 = sprite.indices[3 * t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        FixedPoint a = in.FixedOf(i0), b = in.FixedOf(i1), c = in.FixedOf(i2);
        const int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0) continue;
        if (area < 0) {
            std::swap(i1, i2);
            std::swap(b, c);
        }
        const SpriteVertex* v[3] = {&sprite.vertices[i0], &sprite.vertices[i1], &sprite.vertices[i2]};
        const bool textured =
            texture && (v[0]->textured > 0.5f || v[1]->textured > 0.5f || v[2]->textured > 0.5f);
        const bool flat =
            !textured && v[0]->color.ExactlyEquals(v[1]->color) && v[0]->color.ExactlyEquals(v[2]->color);
        if (flat) {
            if (layer.kind != Layer::Kind::Flat || !layer.color.ExactlyEquals(v[0]->color)) {
                closeLayer();
                layer.kind = Layer::Kind::Flat;
                layer.color = v[0]->color;
            }
        } else {
            const Vector2 p[3] = {in.PixelOf(i0), in.PixelOf(i1), in.PixelOf(i2)};
            const Attributes attributes[3] = {AttributesOf(*v[0]), AttributesOf(*v[1]), AttributesOf(*v[2])};
            AffineAttributes own;
            if (!AffineAttributes::Fit(p, attributes, own)) {  // too thin to fit: constant attributes
                own = {p[0], attributes[0], {}, {}, 0.0f};
            }
            bool joins = false;
            if (layer.kind == Layer::Kind::Affine && layer.textured == textured) {
                // The larger triangle's function checks the smaller one's corners.
                if (own.area > layer.affine.area) {
                    joins = own.Predicts(layer.points, layer.attributes, uTolerance, vTolerance);
                    if (joins) {
                        layer.affine = own;
                        std::copy(p, p + 3, layer.points);
                        std::copy(attributes, attributes + 3, layer.attributes);
                    }
                } else {
                    joins = layer.affine.Predicts(p, attributes, uTolerance, vTolerance);
                }
            }
            if (!joins) {
                closeLayer();
                layer.kind = Layer::Kind::Affine;
                layer.textured = textured;
                layer.affine = own;
                std::copy(p, p + 3, layer.points);
                std::copy(attributes, attributes + 3, layer.attributes);
                layer.uMin = layer.uMax = attributes[0].v[4];
                layer.vMin = layer.vMax = attributes[0].v[5];
            }
            for (const Attributes& at : attributes) {
                layer.uMin = std::min(layer.uMin, at.v[4]), layer.uMax = std::max(layer.uMax, at.v[4]);
                layer.vMin = std::min(layer.vMin, at.v[5]), layer.vMax = std::max(layer.vMax, at.v[5]);
            }
        }
        const FixedPoint corners[3] = {a, b, c};
        FixedPoint triangleEdges[3][2];
        bool live[3] = {true, true, true};
        for (int e = 0; e < 3; ++e) {
            triangleEdges[e][0] = corners[e];
            triangleEdges[e][1] = corners[(e + 1) % 3];
            for (int h = 0; h < 3; ++h)
                if (heldLive[h] && held[h][0] == triangleEdges[e][1] && held[h][1] == triangleEdges[e][0]) {
                    heldLive[h] = false;
                    live[e] = false;
                    break;
                }
        }
        releaseHeld();
        for (int e = 0; e < 3; ++e) {
            held[e][0] = triangleEdges[e][0];
            held[e][1] = triangleEdges[e][1];
            heldLive[e] = live[e];
        }
    }
    closeLayer();
}

// The flat colour of triangle t when it is drawn with one (it is valid, not degenerate and not
// textured, its corners of one colour); null otherwise. `valid` tells whether it is drawn at all.
const Color* FlatColorOf(const PlanInput& in, size_t t, bool& valid) {
    const Sprite& sprite = in.sprite;
    const size_t vertexCount = sprite.vertices.size();
    const uint32_t i0 = sprite.indices[3 * t], i1 = sprite.indices[3 * t + 1], i2 = sprite.indices[3 * t + 2];
    valid = false;
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) return nullptr;
    const FixedPoint a = in.FixedOf(i0), b = in.FixedOf(i1), c = in.FixedOf(i2);
    if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) == 0) return nullptr;
    valid = true;
    const SpriteVertex &v0 = sprite.vertices[i0], &v1 = sprite.vertices[i1], &v2 = sprite.vertices[i2];
    if (in.texture && (v0.textured > 0.5f || v1.textured > 0.5f || v2.textured > 0.5f)) return nullptr;
    if (!v0.color.ExactlyEquals(v1.color) || !v0.color.ExactlyEquals(v2.color)) return nullptr;
    return &v0.color;
}

// A triangle at or after `from` (and before `limit`) where the planner surely starts a new
// layer from nothing: it is flat, and the last triangle drawn before it is flat in another
// colour (that layer ends, and its held edges go with it). `limit` when there is none.
size_t LayerStartFrom(const PlanInput& in, size_t from, size_t limit) {
    for (size_t t = std::max<size_t>(from, 1); t < limit; ++t) {
        bool valid = false;
        const Color* color = FlatColorOf(in, t, valid);
        if (!color) continue;
        for (size_t p = t; p-- > 0;) {
            bool before = false;
            const Color* previous = FlatColorOf(in, p, before);
            if (!before) continue;
            if (previous && !previous->ExactlyEquals(*color)) return t;
            break;
        }
    }
    return limit;
}

}  // namespace

namespace {

// The first row of band `band` of `bands` over `height` rows (band `bands` ends the last one).
int BandRow(size_t band, int bands, int height) {
    return static_cast<int>(static_cast<int64_t>(band) * height / bands);
}

}  // namespace

struct SpriteRaster::Plan {
    int width = 0, height = 0;
    Material material;
    std::shared_ptr<const Texture> texture;  // the sprite's, when usable
    std::vector<PlannedLayer> layers;
    std::vector<std::vector<Edge>> edges;  // per piece the sprite was planned in
};

SpriteRaster::SpriteRaster(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                           int width, int height, int threads) {
    threads = ResolveThreads(threads);
    auto plan = std::make_unique<Plan>();
    plan->width = std::max(0, width), plan->height = std::max(0, height);
    plan->material = material;
    const size_t vertexCount = sprite.vertices.size();
    if (plan->width == 0 || plan->height == 0 || sprite.indices.size() < 3 || vertexCount == 0) {
        plan_ = std::move(plan);
        return;
    }
    std::vector<StoredPoint> fixed(vertexCount);
    constexpr size_t kVerticesPerPiece = 65536;
    ParallelFor((vertexCount + kVerticesPerPiece - 1) / kVerticesPerPiece, threads, [&](size_t piece) {
        const size_t end = std::min(vertexCount, (piece + 1) * kVerticesPerPiece);
        for (size_t i = piece * kVerticesPerPiece; i < end; ++i) {
            const Vector2 p = PixelOf(sprite, spriteToPixel, i);
            fixed[i] = {static_cast<int32_t>(RoundToInt(p.x * kSub)),
                        static_cast<int32_t>(RoundToInt(p.y * kSub))};
        }
    });
    const Texture* texture = sprite.texture.get();
    if (texture && (texture->width <= 0 || texture->height <= 0 ||
                    texture->rgba.size() != static_cast<size_t>(texture->width) * texture->height * 4))
        texture = nullptr;
    if (texture) plan->texture = sprite.texture;
    const float uTolerance = texture ? kTexelTolerance / texture->width : kAttributeTolerance;
    const float vTolerance = texture ? kTexelTolerance / texture->height : kAttributeTolerance;

    const PlanInput input{sprite,     spriteToPixel, fixed,       texture,
                          uTolerance, vTolerance,    plan->width, plan->height};
    const size_t triangles = sprite.indices.size() / 3;
    // Large sprites are planned in pieces on several threads, cut where a layer surely starts, so
    // that the layers are exactly those of one pass.
    constexpr size_t kTrianglesPerPiece = 16384;
    const size_t pieces =
        std::clamp<size_t>(triangles / kTrianglesPerPiece, 1, static_cast<size_t>(threads) * 4);
    std::vector<size_t> starts{0};
    for (size_t k = 1; k < pieces; ++k) {
        const size_t start = LayerStartFrom(input, std::max(starts.back() + 1, k * triangles / pieces),
                                            std::min(triangles, (k + 1) * triangles / pieces));
        if (start < triangles) starts.push_back(start);
    }
    starts.push_back(triangles);
    std::vector<std::vector<PlannedLayer>> layers(starts.size() - 1);
    plan->edges.resize(starts.size() - 1);
    ParallelFor(layers.size(), threads, [&](size_t k) {
        // Room for every edge: pages never written are never taken, and the edges are not copied.
        plan->edges[k].reserve(3 * (starts[k + 1] - starts[k]));
        PlanTriangles(input, starts[k], starts[k + 1], layers[k], plan->edges[k]);
        for (PlannedLayer& layer : layers[k]) layer.piece = static_cast<uint32_t>(k);
    });
    size_t layerCount = 0;
    for (const auto& piece : layers) layerCount += piece.size();
    plan->layers.reserve(layerCount);
    for (const auto& piece : layers) plan->layers.insert(plan->layers.end(), piece.begin(), piece.end());
    plan_ = std::move(plan);
}

SpriteRaster::~SpriteRaster() = default;
SpriteRaster::SpriteRaster(SpriteRaster&&) noexcept = default;
SpriteRaster& SpriteRaster::operator=(SpriteRaster&&) noexcept = default;

int SpriteRaster::width() const {
    return plan_->width;
}

int SpriteRaster::height() const {
    return plan_->height;
}

size_t SpriteRaster::LayerCount() const {
    return plan_->layers.size();
}

struct SpriteRaster::Scratch::Sums {
    Accumulator accumulator;
};

SpriteRaster::Scratch::Scratch() : sums_(std::make_unique<Sums>()) {}
SpriteRaster::Scratch::~Scratch() = default;

void SpriteRaster::Draw(uint8_t* pixels, int firstRow, int rows) const {
    Scratch scratch;
    Draw(pixels, firstRow, rows, scratch);
}

void SpriteRaster::Draw(uint8_t* pixels, int firstRow, int rows, Scratch& scratch) const {
    const Plan& plan = *plan_;
    firstRow = std::max(firstRow, 0);
    rows = std::min(rows, plan.height - firstRow);
    if (!pixels || rows <= 0 || plan.layers.empty()) return;
    const int width = plan.width;
    const Texture* texture = plan.texture.get();
    const Material& material = plan.material;
    auto pixelAt = [&](int x, int row) { return pixels + (static_cast<size_t>(row) * width + x) * 4; };
    const int64_t shift = static_cast<int64_t>(firstRow) * kSub;
    // The sums are zero between layers, so they carry over from call to call.
    Accumulator& sums = scratch.sums_->accumulator;
    sums.Target(pixels, width);
    for (const PlannedLayer& planned : plan.layers) {
        // The layer's window, within the band's rows: the rows are local to the band from here on.
        const int64_t x0 = std::max<int64_t>(0, FloorDiv(planned.minX, kSub));
        const int64_t y0 = std::max<int64_t>(firstRow, FloorDiv(planned.minY, kSub));
        const int64_t x1 = std::min<int64_t>(width, FloorDiv(planned.maxX, kSub) + 1);
        const int64_t y1 = std::min<int64_t>(firstRow + rows, FloorDiv(planned.maxY, kSub) + 1);
        if (x0 >= x1 || y0 >= y1) continue;
        sums.Start(static_cast<int>(x0), static_cast<int>(y0 - firstRow), static_cast<int>(x1 - x0),
                   static_cast<int>(y1 - y0));
        const Edge* edge = plan.edges[planned.piece].data() + planned.firstEdge;
        for (uint32_t e = 0; e < planned.edgeCount; ++e, ++edge)
            sums.AddEdge({edge->ax, edge->ay - shift}, {edge->bx, edge->by - shift});
        const Layer& layer = planned.layer;
        if (layer.kind == Layer::Kind::Flat) {
            const Rgba c = ToRgba(Shade(layer.color, material));
            auto paint = [&](int x, int y, int64_t coverage) {
                uint8_t* out = pixelAt(x, y);
                if (c.a == 255 && coverage >= kFull) {
                    out[0] = static_cast<uint8_t>(c.r), out[1] = static_cast<uint8_t>(c.g);
                    out[2] = static_cast<uint8_t>(c.b), out[3] = 255;
                    return;
                }
                Blend(out, {c.r, c.g, c.b, CoatAlpha(c.a, coverage)});
            };
            const uint8_t opaque[4] = {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                                       static_cast<uint8_t>(c.b), 255};
            sums.Resolve(paint, [&](int x0, int x1, int y, int64_t coverage) {
                if (c.a == 255 && coverage >= kFull) {
                    FillPixels(pixelAt(x0, y), x1 - x0, opaque);
                    return;
                }
                for (int x = x0; x < x1; ++x) paint(x, y, coverage);
            });
        } else if (layer.kind == Layer::Kind::Affine) {
            const AffineAttributes& f = layer.affine;
            sums.Resolve([&](int x, int y, int64_t coverage) {
                // Attributes at the pixel's centre, in the target's rows.
                const float px = x + 0.5f, py = (y + firstRow) + 0.5f;
                Color color{f.At(0, px, py), f.At(1, px, py), f.At(2, px, py), f.At(3, px, py)};
                if (layer.textured) {
                    const float u = std::clamp(f.At(4, px, py), layer.uMin, layer.uMax);
                    const float v = std::clamp(f.At(5, px, py), layer.vMin, layer.vMax);
                    const Color texel = Sample(*texture, u, v);
                    color = {color.r * texel.r, color.g * texel.g, color.b * texel.b, color.a * texel.a};
                }
                Rgba c = ToRgba(Shade(color, material));
                c.a = CoatAlpha(c.a, coverage);
                Blend(pixelAt(x, y), c);
            });
        }
    }
}

void SpriteRaster::DrawAll(Texture& target, int threads) const {
    const Plan& plan = *plan_;
    if (target.width != plan.width || target.height != plan.height ||
        target.rgba.size() != static_cast<size_t>(target.width) * target.height * 4)
        return;
    const int height = plan.height;
    // Bands of at least kMinBandRows rows, a few per thread so that uneven ones even out.
    constexpr int kMinBandRows = 32;
    const int workers = height >= 2 * kMinBandRows && plan.layers.size() > 1 ? ResolveThreads(threads) : 1;
    const int bands = std::clamp(workers * 4, 1, std::max(1, height / kMinBandRows));
    if (workers <= 1 || bands <= 1) {
        Draw(target.rgba.data(), 0, height);
        return;
    }
    ParallelFor(static_cast<size_t>(bands), workers, [&](size_t band) {
        const int row0 = BandRow(band, bands, height), row1 = BandRow(band + 1, bands, height);
        Draw(target.Pixel(0, row0), row0, row1 - row0);
    });
}

void DrawPartsInOrder(Texture& image, size_t parts,
                      const std::function<std::optional<SpriteRaster>(size_t)>& make, int threads) {
    if (image.width <= 0 || image.height <= 0 || parts == 0) return;
    threads = ResolveThreads(threads);
    constexpr int kMinBandRows = 8;
    const int bands = std::clamp(threads * 2, 1, std::max(1, image.height / kMinBandRows));
    // A pipeline on `threads` workers: parts are made in order, at most `window` of them ahead of
    // the band that has drawn the fewest; a band draws the parts made so far over its rows, in
    // painting order, one worker at a time. A worker draws when some band has a batch of parts to
    // draw (any part once nothing is left to make), else makes the next part, else waits.
    const size_t window = static_cast<size_t>(threads) * 2;
    const size_t batchParts = std::max<size_t>(1, static_cast<size_t>(threads) / 2);
    std::vector<std::optional<SpriteRaster>> rasters(parts);
    std::vector<char> made(parts, 0);
    std::vector<size_t> drawn(static_cast<size_t>(bands), 0);  // per band, the parts drawn
    std::vector<char> busy(static_cast<size_t>(bands), 0);
    size_t nextPart = 0, ready = 0, freed = 0;  // ready: parts 0 .. ready - 1 are all made
    std::mutex mutex;
    std::condition_variable changed;
    auto work = [&] {
        SpriteRaster::Scratch scratch;
        std::unique_lock lock(mutex);
        while (true) {
            // Drawing waits for a batch of parts (a band's lock and a pass over its rows each time)
            // unless nothing is left to make.
            const bool canMake = nextPart < parts && nextPart < freed + window;
            const size_t batch = canMake ? batchParts : 1;
            int band = -1;
            for (int b = 0; b < bands && band < 0; ++b)
                if (!busy[b] && drawn[b] + batch <= ready) band = b;
            if (band >= 0) {
                busy[band] = 1;
                const size_t from = drawn[band], to = ready;
                lock.unlock();
                const int row0 = BandRow(static_cast<size_t>(band), bands, image.height);
                const int row1 = BandRow(static_cast<size_t>(band) + 1, bands, image.height);
                for (size_t i = from; i < to; ++i)
                    if (rasters[i] && rasters[i]->width() == image.width &&
                        rasters[i]->height() == image.height)
                        rasters[i]->Draw(image.Pixel(0, row0), row0, row1 - row0, scratch);
                lock.lock();
                drawn[band] = to, busy[band] = 0;
                // Parts every band has drawn are done with.
                const size_t all = *std::min_element(drawn.begin(), drawn.end());
                for (; freed < all; ++freed) rasters[freed].reset();
                changed.notify_all();
                continue;
            }
            if (canMake) {
                const size_t index = nextPart++;
                lock.unlock();
                std::optional<SpriteRaster> raster;
                try {
                    raster = make(index);
                } catch (...) {
                    // Out of memory making one part: it is left out, the others still drawn.
                    raster.reset();
                }
                lock.lock();
                rasters[index] = std::move(raster);
                made[index] = 1;
                while (ready < parts && made[ready]) ++ready;
                changed.notify_all();
                continue;
            }
            if (freed == parts) return;
            changed.wait(lock);
        }
    };
    {
        std::vector<std::jthread> workers;
        for (int w = 1; w < threads; ++w) workers.emplace_back(work);
        work();
    }
}

void RasterizeSprite(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                     Texture& target, int threads) {
    if (target.width <= 0 || target.height <= 0 ||
        target.rgba.size() != static_cast<size_t>(target.width) * target.height * 4)
        return;
    SpriteRaster(sprite, spriteToPixel, material, target.width, target.height, threads)
        .DrawAll(target, threads);
}

Texture RenderSpriteToTexture(const Sprite& sprite, int width, int height, const Material& material,
                              int threads) {
    Texture texture(std::max(0, width), std::max(0, height));
    texture.name = sprite.name;
    const Rect& b = sprite.bounds;
    if (width <= 0 || height <= 0 || b.width <= 0 || b.height <= 0) return texture;
    // Sprite bounds onto the whole texture; world y up becomes rows down.
    const float sx = width / b.width, sy = height / b.height;
    const Affine2D toPixel{{sx, 0.0f, 0.0f, -sy, -b.x * sx, b.yMax() * sy}};
    RasterizeSprite(sprite, toPixel, material, texture, threads);
    return texture;
}

}  // namespace hueleaf
