/*
 * Cuts a run of sprite triangles into layers in drawing order and gathers each layer's bounds and
 * edges in fixed-point units. Each drawable triangle either joins the open layer or closes it and
 * opens the next, while its own edges wait one step so that a shared edge can cancel. FlatColorOf
 * and LayerStartFrom find triangles where planning can begin afresh, so separate runs give the
 * same layers as one pass. Their tests for validity, texture and colour therefore have to agree
 * with those in PlanTriangles.
 */
#include "vector/raster_plan.h"

#include <algorithm>
#include <cmath>

namespace hueleaf::raster {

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
        // The layer's first edge seeds the bounds, which still hold the previous layer's values
        // until then.
        if (edges.size() == open.firstEdge) open.minX = open.maxX = from.x, open.minY = open.maxY = from.y;
        edges.push_back({static_cast<int32_t>(from.x), static_cast<int32_t>(from.y),
                         static_cast<int32_t>(to.x), static_cast<int32_t>(to.y)});
        const auto [x0, x1] = std::minmax(from.x, to.x);
        const auto [y0, y1] = std::minmax(from.y, to.y);
        open.minX = std::min(open.minX, x0), open.maxX = std::max(open.maxX, x1);
        open.minY = std::min(open.minY, y0), open.maxY = std::max(open.maxY, y1);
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
        // Held edges must go in before the count and the bounds are read, or the last triangle
        // would lose its sides.
        releaseHeld();
        open.edgeCount = static_cast<uint32_t>(edges.size() - open.firstEdge);
        // Flooring matters left of and above the target: a maxX of -1 gives column -1 and the
        // layer is dropped, where plain division would give column 0.
        const bool reaches = open.edgeCount > 0 && layer.kind != Layer::Kind::None &&
                             FloorDiv(open.maxX, kSub) >= 0 && FloorDiv(open.minX, kSub) < width &&
                             FloorDiv(open.maxY, kSub) >= 0 && FloorDiv(open.minY, kSub) < height;
        if (reaches)
            layers.push_back(open);
        else
            edges.resize(open.firstEdge);
        open.firstEdge = static_cast<uint32_t>(edges.size());
        // With no kind set, the next triangle matches neither branch below and has to open a
        // layer.
        layer.kind = Layer::Kind::None;
    };

    for (size_t t = first; t < last; ++t) {
        uint32_t i0 = sprite.indices[3 * t], i1 = sprite.indices[3 * t + 1], i2 = sprite.indices[3 * t + 2];
        // A skipped triangle does not end the open layer; the triangles on either side of it can
        // still share one.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        FixedPoint a = in.FixedOf(i0), b = in.FixedOf(i1), c = in.FixedOf(i2);
        // Coordinates stay within 2^28, so differences reach 2^29 and products 2^58, well inside
        // int64.
        const int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0) continue;
        // One winding for all triangles makes their coverage add up with one sign and makes
        // neighbours run a shared edge in opposite directions. Indices and points are swapped
        // together so that corners and attributes still match.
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
            // The fit works on unrounded float positions, so it can fail although the grid area is
            // not zero. Area 0 keeps such a fit from replacing the open layer's function.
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
                // The texture range restarts at this triangle and then widens with each one that
                // joins; drawing clamps to it, as pixel centres on the border can lie outside the
                // triangles.
                layer.uMin = layer.uMax = attributes[0].v[4];
                layer.vMin = layer.vMax = attributes[0].v[5];
            }
            for (const Attributes& at : attributes) {
                layer.uMin = std::min(layer.uMin, at.v[4]), layer.uMax = std::max(layer.uMax, at.v[4]);
                layer.vMin = std::min(layer.vMin, at.v[5]), layer.vMax = std::max(layer.vMax, at.v[5]);
            }
        }
        const FixedPoint triangleEdges[3][2] = {{a, b}, {b, c}, {c, a}};
        bool live[3] = {true, true, true};
        // A quad cut into a, b, c and a, c, d holds the edge c to a from the first triangle; the
        // second brings a to c, and both are dropped. Closing a layer empties the held set, so
        // edges never cancel across layers.
        if (heldLive[0] || heldLive[1] || heldLive[2])
            for (int e = 0; e < 3; ++e)
                for (int h = 0; h < 3; ++h)
                    if (heldLive[h] && held[h][0] == triangleEdges[e][1] &&
                        held[h][1] == triangleEdges[e][0]) {
                        heldLive[h] = false;
                        live[e] = false;
                        break;
                    }
        // What is left of the previous triangle is final now, and its slots are free for this one.
        releaseHeld();
        for (int e = 0; e < 3; ++e) {
            held[e][0] = triangleEdges[e][0];
            held[e][1] = triangleEdges[e][1];
            heldLive[e] = live[e];
        }
    }
    // The last layer, and the last triangle's held edges, are written only here.
    closeLayer();
}

const Color* FlatColorOf(const PlanInput& in, size_t t, bool& valid) {
    const Sprite& sprite = in.sprite;
    const size_t vertexCount = sprite.vertices.size();
    const uint32_t i0 = sprite.indices[3 * t], i1 = sprite.indices[3 * t + 1], i2 = sprite.indices[3 * t + 2];
    // A null result with valid set means the triangle is drawn, but with a texture or differing
    // corner colours.
    valid = false;
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) return nullptr;
    const FixedPoint a = in.FixedOf(i0), b = in.FixedOf(i1), c = in.FixedOf(i2);
    if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) == 0) return nullptr;
    valid = true;
    const SpriteVertex &v0 = sprite.vertices[i0], &v1 = sprite.vertices[i1], &v2 = sprite.vertices[i2];
    if (in.texture && (v0.textured > 0.5f || v1.textured > 0.5f || v2.textured > 0.5f)) return nullptr;
    if (!v0.color.ExactlyEquals(v1.color) || !v0.color.ExactlyEquals(v2.color)) return nullptr;
    // Points into the sprite's vertices, so it lasts only as long as they stay in place.
    return &v0.color;
}

size_t LayerStartFrom(const PlanInput& in, size_t from, size_t limit) {
    // Triangle 0 has no predecessor to compare with, so the search begins at 1 at the earliest.
    for (size_t t = std::max<size_t>(from, 1); t < limit; ++t) {
        bool valid = false;
        const Color* color = FlatColorOf(in, t, valid);
        if (!color) continue;
        // Walks back over triangles that are not drawn, even past `from`, to the last drawn one.
        // Only that one decides: if it is not flat or has the same colour, the search moves on to
        // the next t.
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

}  // namespace hueleaf::raster
