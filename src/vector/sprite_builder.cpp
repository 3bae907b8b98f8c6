// Vector sprites: geometries in drawing units become one mesh in world units, with solid fills as
// vertex colours and gradient fills through a gradient atlas.
//
// The atlas holds one tile per gradient-filled geometry: the gradient evaluated over the
// geometry's bounds, `gradientResolution` texels along the longer side (fewer for a small geometry
// when `gradientTexelsPerUnit` is set), with a one-texel border.
// Geometries whose tiles would hold the same texels (the same gradient over bounds it maps the
// same way, as objectBoundingBox gradients on shapes of one size) share one. The atlas has a size
// cap: past it every tile is drawn at a lower resolution, with a log line.
// Vertices map into their tile linearly, so any gradient kind (linear, radial, with spread
// methods and transforms) is drawn by plain bilinear texture sampling.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <span>
#include <string>

#include "platform/log.h"
#include "vector/svg_syntax.h"
#include "vector/vector.h"

namespace hueleaf {

namespace {

// Texels the gradient atlas of one sprite may hold (64 MB).
constexpr double kMaxAtlasTexels = 4096.0 * 4096.0;

// Clamps before rounding, so out-of-range colours saturate instead of wrapping round in the byte.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Folds an offset into 0..1. OffsetAt relies on the result not being negative, because -1 is its
// mark for a degenerate gradient.
float Spread(float t, GradientSpread spread) {
    switch (spread) {
        case GradientSpread::Pad:
            return std::clamp(t, 0.0f, 1.0f);
        case GradientSpread::Repeat:
            // Subtracting the floor also works below zero: -0.25 becomes 0.75.
            return t - std::floor(t);
        case GradientSpread::Reflect: {
            // The pattern has period 2 and its second half runs backwards: 1.25 gives 0.75, and
            // -0.25 gives 1.75 and then 0.25.
            const float m = t - 2.0f * std::floor(t * 0.5f);  // 0..2
            return m > 1.0f ? 2.0f - m : m;
        }
    }
    return std::clamp(t, 0.0f, 1.0f);
}

// Evaluates a gradient with its inverse transform computed once.
class GradientSampler {
  public:
    // Keeps a reference to the gradient, which must outlive the sampler. A transform without an
    // inverse is remembered as invalid and paints the last stop's colour.
    explicit GradientSampler(const GradientFill& g) : g_(g) {
        auto inverse = g.transform.Inverse();
        valid_ = inverse.has_value();
        if (inverse) inverse_ = *inverse;
    }

    Color At(Vector2 drawingPoint) const {
        if (g_.stops.empty()) return Color::White();
        const float t = OffsetAt(drawingPoint);
        if (t == kOutside) return Color{0, 0, 0, 0};
        return WithOpacity(t < 0 ? g_.stops.back().color : StopColor(t));
    }

    // Fills a table of 8-bit colours over offsets 0..1, for fast texel writes.
    void FillTable(std::array<std::array<uint8_t, 4>, 256>& table) {
        for (int i = 0; i < 256; ++i) {
            const Color c = WithOpacity(g_.stops.empty() ? Color::White() : StopColor(i / 255.0f));
            table[i] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        }
        if (!g_.stops.empty())
            lastStop_ = {ToByte(g_.stops.back().color.r), ToByte(g_.stops.back().color.g),
                         ToByte(g_.stops.back().color.b), ToByte(g_.stops.back().color.a * g_.opacity)};
    }
    const std::array<uint8_t, 4>& TexelAt(Vector2 drawingPoint,
                                          const std::array<std::array<uint8_t, 4>, 256>& table) const {
        if (g_.stops.empty()) return table[0];
        const float t = OffsetAt(drawingPoint);
        if (t == kOutside) return kTransparent;
        if (t < 0) return lastStop_;
        return table[static_cast<int>(t * 255.0f + 0.5f)];
    }

  private:
    // What OffsetAt gives where no circle of a radial gradient passes (behind a focus on the
    // circle's edge): nothing is painted there.
    static constexpr float kOutside = -2.0f;
    static constexpr std::array<uint8_t, 4> kTransparent{0, 0, 0, 0};

    // The offset (0..1, spread applied) at a point; -1 where the gradient is degenerate and the
    // last stop's colour paints everything; kOutside where no circle of it passes.
    float OffsetAt(Vector2 drawingPoint) const {
        if (!valid_) return -1.0f;
        const Vector2 p = inverse_.Apply(drawingPoint);
        float t = 0.0f;
        if (g_.kind == GradientKind::Linear) {
            const Vector2 d = g_.end - g_.start;
            const float len2 = d.SqrMagnitude();
            if (len2 <= 0.0f) return -1.0f;
            t = ((p.x - g_.start.x) * d.x + (p.y - g_.start.y) * d.y) / len2;
        } else {
            if (g_.radius <= 0.0f) return -1.0f;
            // The circle through p in the family from the focus (t = 0) to the outer circle (t = 1).
            const Vector2 pf = p - g_.focus;
            const Vector2 cf = g_.center - g_.focus;
            const double a =
                static_cast<double>(cf.SqrMagnitude()) - static_cast<double>(g_.radius) * g_.radius;
            const double b = static_cast<double>(pf.x) * cf.x + static_cast<double>(pf.y) * cf.y;
            const double c = pf.SqrMagnitude();
            // The largest t with a circle of radius t * r through p (none: nothing painted).
            if (std::fabs(a) <= 1e-5 * static_cast<double>(g_.radius) * g_.radius) {
                // The focus on the circle: one circle through each point in front of it.
                if (b <= 0.0) return kOutside;
                t = static_cast<float>(c / (2.0 * b));
            } else if (a < 0) {
                const double disc = std::max(0.0, b * b - a * c);
                t = static_cast<float>((b - std::sqrt(disc)) / a);
            } else {
                const double disc = b * b - a * c;
                if (disc < 0) return kOutside;
                const double larger = (b + std::sqrt(disc)) / a;
                if (larger < 0) return kOutside;
                t = static_cast<float>(larger);
            }
        }
        if (!std::isfinite(t)) t = 0.0f;
        return Spread(t, g_.spread);
    }

    Color WithOpacity(Color c) const {
        c.a *= g_.opacity;
        return c;
    }

    // Needs at least one stop, and offsets in ascending order. Two stops at the same offset make a
    // hard step: t exactly there takes the first colour, just above it the second.
    Color StopColor(float t) const {
        const auto& stops = g_.stops;
        if (t <= stops.front().offset) return stops.front().color;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].offset) {
                const GradientStop& a = stops[i - 1];
                const GradientStop& b = stops[i];
                const float span = b.offset - a.offset;
                const float f = span > 0 ? (t - a.offset) / span : 1.0f;
                return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                        a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
            }
        }
        return stops.back().color;
    }

    const GradientFill& g_;
    Affine2D inverse_;
    bool valid_ = false;
    std::array<uint8_t, 4> lastStop_{255, 255, 255, 255};  // the colour of degenerate gradients
};

struct Tile {
    const Geometry* geometry;
    int x = 0, y = 0;           // top-left of the bordered tile in the atlas
    int width = 0, height = 0;  // inner size (without the border)
    int same = -1;              // the earlier tile whose texels it shares, if any
};

// What a tile's texels depend on: the gradient and the map from the tile's unit square into
// gradient space, rounded to 1/4096 of the gradient's length (far below a texel, above the float
// rounding of shapes' positions).
std::vector<float> TileKey(const Tile& t) {
    const GradientFill& g = t.geometry->gradient;
    const Rect& b = t.geometry->unclippedBounds;
    const float length =
        g.kind == GradientKind::Linear ? Vector2::Distance(g.start, g.end) : std::fabs(g.radius);
    const float unit = length > 0 && std::isfinite(length) ? length / 4096.0f : 1.0f / 4096.0f;
    auto q = [unit](float v) { return std::round(v / unit); };
    std::vector<float> key = {static_cast<float>(g.kind), static_cast<float>(g.spread), g.opacity,
                              static_cast<float>(t.width), static_cast<float>(t.height)};
    for (const GradientStop& s : g.stops)
        key.insert(key.end(), {s.offset, s.color.r, s.color.g, s.color.b, s.color.a});
    key.insert(key.end(), {q(g.start.x), q(g.start.y), q(g.end.x), q(g.end.y), q(g.center.x), q(g.center.y),
                           q(g.focus.x), q(g.focus.y), q(g.radius)});
    const std::optional<Affine2D> inverse = g.transform.Inverse();
    if (!inverse) {
        key.insert(key.end(), g.transform.m.begin(), g.transform.m.end());
        key.insert(key.end(), {b.x, b.y, b.width, b.height});
        return key;
    }
    const Vector2 o = inverse->Apply({b.x, b.y});
    const Vector2 u = inverse->Apply({b.x + b.width, b.y}) - o, v = inverse->Apply({b.x, b.y + b.height}) - o;
    key.insert(key.end(), {q(o.x), q(o.y), q(u.x), q(u.y), q(v.x), q(v.y)});
    return key;
}

// Tile sizes at `resolution` texels along a tile's longer side, or `perUnit` texels per drawing
// unit of it when that is fewer (and above 0), never under 16; the tiles that share texels
// marked. Returns the texels the atlas needs and its widest tile.
std::pair<double, int> SizeTiles(std::vector<Tile>& tiles, int resolution, float perUnit) {
    double area = 0;
    int widest = 0;
    std::map<std::vector<float>, int> seen;
    for (size_t i = 0; i < tiles.size(); ++i) {
        Tile& t = tiles[i];
        const Rect& b = t.geometry->unclippedBounds;
        const float longer = std::max(b.width, b.height);
        int texels = resolution;
        if (perUnit > 0.0f && longer > 0.0f) {
            const double wanted = std::ceil(static_cast<double>(longer) * perUnit);
            texels = std::min(resolution,
                              std::max(std::min(16, resolution), static_cast<int>(std::min(wanted, 4096.0))));
        }
        t.width = longer > 0 ? std::max(2, static_cast<int>(std::lround(texels * b.width / longer))) : 2;
        t.height = longer > 0 ? std::max(2, static_cast<int>(std::lround(texels * b.height / longer))) : 2;
        const auto [it, added] = seen.emplace(TileKey(t), static_cast<int>(i));
        t.same = added ? -1 : it->second;
        if (!added) continue;
        area += static_cast<double>(t.width + 2) * (t.height + 2);
        widest = std::max(widest, t.width + 2);
    }
    return {area, widest};
}

// Lays the tiles out in rows and renders them. Returns null when there are none.
std::shared_ptr<Texture> BuildAtlas(std::vector<Tile>& tiles, int resolution, float perUnit) {
    if (tiles.empty()) return nullptr;
    const int asked = std::clamp(resolution, 2, 2048);
    resolution = asked;
    auto [area, widest] = SizeTiles(tiles, resolution, perUnit);
    while (area > kMaxAtlasTexels && resolution > 2) {
        resolution = std::max(2, resolution / 2);
        perUnit /= 2.0f;
        std::tie(area, widest) = SizeTiles(tiles, resolution, perUnit);
    }
    if (resolution != asked) {
        Log::Warning("Vector sprite: " + std::to_string(tiles.size()) +
                     " gradient fills would outgrow the gradient atlas (" +
                     std::to_string(static_cast<long long>(kMaxAtlasTexels * 4 / 1e6)) + " MB); drawn at " +
                     std::to_string(resolution) + " texels instead of " + std::to_string(asked));
    }
    const int atlasWidth = std::max(widest, std::min(4096, static_cast<int>(std::ceil(std::sqrt(area)))));
    int x = 0, y = 0, rowHeight = 0;
    for (Tile& t : tiles) {
        if (t.same >= 0) continue;
        if (x + t.width + 2 > atlasWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        t.x = x;
        t.y = y;
        x += t.width + 2;
        rowHeight = std::max(rowHeight, t.height + 2);
    }
    auto atlas = std::make_shared<Texture>(atlasWidth, y + rowHeight);
    atlas->name = "GradientAtlas";
    std::array<std::array<uint8_t, 4>, 256> table;
    for (Tile& t : tiles) {
        if (t.same >= 0) {
            t.x = tiles[t.same].x;
            t.y = tiles[t.same].y;
            continue;
        }
        const Rect& b = t.geometry->unclippedBounds;
        GradientSampler sampler(t.geometry->gradient);
        sampler.FillTable(table);
        const float sx = b.width / t.width, sy = b.height / t.height;
        for (int j = -1; j <= t.height; ++j) {
            uint8_t* px = atlas->Pixel(t.x, t.y + 1 + j);
            for (int i = -1; i <= t.width; ++i, px += 4) {
                const auto& c = sampler.TexelAt({b.x + (i + 0.5f) * sx, b.y + (j + 0.5f) * sy}, table);
                px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = c[3];
            }
        }
    }
    return atlas;
}

// Build asks this when collecting tiles and again when mapping vertices. Both passes must agree,
// or tileIndex would point at another geometry's tile.
bool UsesAtlas(const Geometry& g) {
    return g.hasGradient && !g.gradient.stops.empty();
}

std::shared_ptr<Sprite> Build(std::span<const Geometry* const> geometries, const SpriteSettings& settings) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = settings.name;
    const float pixelsPerUnit = settings.svgPixelsPerUnit > 0 ? settings.svgPixelsPerUnit : 1.0f;
    sprite->pixelsPerUnit = pixelsPerUnit;

    // Mesh bounds in drawing units.
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    size_t vertexCount = 0, indexCount = 0;
    std::vector<Tile> tiles;
    for (const Geometry* g : geometries) {
        vertexCount += g->vertices.size();
        indexCount += g->indices.size();
        if (g->vertices.empty()) continue;
        if (UsesAtlas(*g)) tiles.push_back({g});
        if (!any) {
            x0 = x1 = g->vertices[0].x, y0 = y1 = g->vertices[0].y;
            any = true;
        }
        for (const Vector2& v : g->vertices)
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    if (!any) return sprite;
    const float w = x1 - x0, h = y1 - y0;
    const bool flip = settings.flipYAxis;
    // The pivot in drawing units; "bottom" is the side that ends up lowest in world space.
    const float bottom = flip ? y1 : y0, top = flip ? y0 : y1;
    Vector2 pivot;
    switch (settings.alignment) {
        case SpriteAlignment::Center:
            pivot = {x0 + w * 0.5f, y0 + h * 0.5f};
            break;
        case SpriteAlignment::BottomLeft:
            pivot = {x0, bottom};
            break;
        case SpriteAlignment::TopLeft:
            pivot = {x0, top};
            break;
        case SpriteAlignment::Custom:
            pivot = {x0 + settings.customPivot.x * w, bottom + (top - bottom) * settings.customPivot.y};
            break;
    }
    const float ySign = flip ? -1.0f : 1.0f;
    auto toWorld = [&](Vector2 p) {
        return Vector2{(p.x - pivot.x) / pixelsPerUnit, ySign * (p.y - pivot.y) / pixelsPerUnit};
    };
    const Vector2 worldMin = toWorld({x0, bottom});
    sprite->bounds = {worldMin.x, worldMin.y, w / pixelsPerUnit, h / pixelsPerUnit};
    sprite->pivot = {w > 0 ? (pivot.x - x0) / w : 0.5f, h > 0 ? (pivot.y - bottom) / (top - bottom) : 0.5f};

    std::shared_ptr<Texture> atlas =
        BuildAtlas(tiles, settings.gradientResolution, settings.gradientTexelsPerUnit);
    // Reserved, not resized: a large mesh is written once, not zeroed first.
    sprite->vertices.reserve(vertexCount);
    sprite->indices.reserve(indexCount);
    size_t tileIndex = 0;
    for (const Geometry* g : geometries) {
        if (g->vertices.empty()) continue;
        const auto base = static_cast<uint32_t>(sprite->vertices.size());
        if (UsesAtlas(*g)) {
            const Tile& t = tiles[tileIndex++];
            const Rect& b = g->unclippedBounds;
            const float aw = static_cast<float>(atlas->width), ah = static_cast<float>(atlas->height);
            for (const Vector2& v : g->vertices) {
                const float u = b.width > 0 ? (v.x - b.x) / b.width : 0.5f;
                const float vv = b.height > 0 ? (v.y - b.y) / b.height : 0.5f;
                sprite->vertices.push_back({toWorld(v),
                                            g->color,
                                            {(t.x + 1 + u * t.width) / aw, (t.y + 1 + vv * t.height) / ah},
                                            1.0f});
            }
        } else {
            for (const Vector2& v : g->vertices) sprite->vertices.push_back({toWorld(v), g->color, {}, 0.0f});
        }
        for (uint32_t i : g->indices) sprite->indices.push_back(base + i);
    }
    sprite->texture = std::move(atlas);
    return sprite;
}

}  // namespace

Color GradientFill::ColorAt(Vector2 drawingPoint) const {
    // Inverts the transform on each call, so this suits single points rather than filling images.
    return GradientSampler(*this).At(drawingPoint);
}

std::shared_ptr<Sprite> BuildSprite(const std::vector<Geometry>& geometries, const SpriteSettings& settings) {
    std::vector<const Geometry*> list;
    list.reserve(geometries.size());
    // The pointers refer to the caller's vector, which outlives the call.
    for (const Geometry& g : geometries) list.push_back(&g);
    return Build(list, settings);
}

std::shared_ptr<Sprite> BuildSprite(const Geometry& geometry, const SpriteSettings& settings) {
    const Geometry* one = &geometry;
    return Build(std::span<const Geometry* const>(&one, 1), settings);
}

}  // namespace hueleaf
