/*
 * Builds flat triangle meshes centred on the origin: vertices are pushed first, then indices that
 * refer to them by push order. Discs and rings take points at equal angles, counter-clockwise from
 * the +x axis, and a modulo joins the last point back to the first. Texture coordinates are worked
 * out from positions, with v running downwards, so the bounds of a sprite cover 0 to 1 on both
 * axes. Each call returns a new sprite of its own.
 */
#include "scenes/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hueleaf::shapes {

namespace {

// Maps the square of half-side `radius` about the origin to 0..1, with v flipped because y points
// up. For radius 10, (10, 0) gets uv (1, 0.5) and (0, 10) gets (0.5, 0). `radius` is a divisor, so
// it must be above zero.
SpriteVertex White(float x, float y, float radius) {
    SpriteVertex v;
    v.position = {x, y};
    v.color = Color::White();
    v.uv = {0.5f + x / (2.0f * radius), 0.5f - y / (2.0f * radius)};
    return v;
}

// `radius` must be the one the vertices were given in White(), or the bounds and the texture
// coordinates would describe different squares.
std::shared_ptr<Sprite> Finish(std::shared_ptr<Sprite> sprite, float radius, const char* name) {
    sprite->name = name;
    sprite->bounds = {-radius, -radius, 2.0f * radius, 2.0f * radius};
    sprite->pivot = {0.5f, 0.5f};
    return sprite;
}

// Point 0 lies at (r, 0); with 48 segments, point 12 is a quarter turn on, at (0, r).
Vector2 OnCircle(int i, int segments, float r) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
    return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace

std::shared_ptr<Sprite> Disc(float radius, int segments) {
    auto sprite = std::make_shared<Sprite>();
    sprite->vertices.push_back(White(0.0f, 0.0f, radius));
    for (int i = 0; i < segments; ++i) {
        const Vector2 p = OnCircle(i, segments, radius);
        sprite->vertices.push_back(White(p.x, p.y, radius));
    }
    // A fan about vertex 0, the centre. With 4 segments the triangles are (0,1,2), (0,2,3),
    // (0,3,4) and (0,4,1), the modulo closing the last one.
    for (int i = 0; i < segments; ++i) {
        sprite->indices.push_back(0);
        sprite->indices.push_back(1 + static_cast<uint32_t>(i));
        sprite->indices.push_back(1 + static_cast<uint32_t>((i + 1) % segments));
    }
    return Finish(std::move(sprite), radius, "Disc");
}

std::shared_ptr<Sprite> Ring(float innerRadius, float outerRadius, float frameRadius, int segments) {
    // The default frame of 0 gives way to the outer radius. Texture coordinates span the frame,
    // not the ring: an outer radius of 8 in a frame of 10 reaches u = 0.9.
    const float frame = std::max(frameRadius, outerRadius);
    auto sprite = std::make_shared<Sprite>();
    for (int i = 0; i < segments; ++i) {
        const Vector2 outer = OnCircle(i, segments, outerRadius);
        const Vector2 inner = OnCircle(i, segments, innerRadius);
        sprite->vertices.push_back(White(outer.x, outer.y, frame));
        sprite->vertices.push_back(White(inner.x, inner.y, frame));
    }
    // Outer points have even indices and inner points the odd ones after them. Segment 0 becomes
    // (0,2,1) and (1,2,3), both counter-clockwise as in Disc(); the last segment wraps to the pair
    // 0 and 1.
    for (int i = 0; i < segments; ++i) {
        const auto o0 = static_cast<uint32_t>(2 * i), i0 = o0 + 1;
        const auto o1 = static_cast<uint32_t>(2 * ((i + 1) % segments)), i1 = o1 + 1;
        sprite->indices.insert(sprite->indices.end(), {o0, o1, i0, i0, o1, i1});
    }
    return Finish(std::move(sprite), frame, "Ring");
}

std::shared_ptr<Sprite> RoundedRect(Vector2 size, float radius, int cornerSegments) {
    const float w = std::max(size.x, 0.0f), h = std::max(size.y, 0.0f);
    // A 100 x 40 rectangle asked for radius 30 gets 20. Negative sizes were raised to 0 first
    // because std::clamp needs an upper limit no lower than the lower one.
    const float r = std::clamp(radius, 0.0f, 0.5f * std::min(w, h));
    // `steps` is a divisor below, so it is at least 1, which cuts each corner with one straight
    // edge.
    const int steps = std::max(cornerSegments, 1);
    auto sprite = std::make_shared<Sprite>();
    auto vertex = [&](float x, float y) {
        SpriteVertex v;
        v.position = {x, y};
        v.color = Color::White();
        v.uv = {w > 0.0f ? 0.5f + x / w : 0.5f, h > 0.0f ? 0.5f - y / h : 0.5f};
        sprite->vertices.push_back(v);
    };
    vertex(0.0f, 0.0f);  // the fan's centre: the outline is convex
    // The corners counter-clockwise from the top right, each a quarter turn about its centre.
    const Vector2 centres[4] = {{0.5f * w - r, 0.5f * h - r},
                                {-0.5f * w + r, 0.5f * h - r},
                                {-0.5f * w + r, -0.5f * h + r},
                                {0.5f * w - r, -0.5f * h + r}};
    // Both ends of each quarter turn are included, so 12 steps give 13 points per corner. The
    // straight sides need no points of their own: they join one corner's last point to the next
    // corner's first.
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= steps; ++i) {
            const float a = 0.5f * std::numbers::pi_v<float> *
                            (static_cast<float>(corner) + static_cast<float>(i) / static_cast<float>(steps));
            vertex(centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a));
        }
    // Leaves out the centre: 12 steps make 53 vertices and an outline of 52, whose last triangle
    // is (0, 52, 1).
    const auto outline = static_cast<uint32_t>(sprite->vertices.size() - 1);
    for (uint32_t i = 0; i < outline; ++i)
        sprite->indices.insert(sprite->indices.end(), {0, 1 + i, 1 + (i + 1) % outline});
    sprite->name = "RoundedRect";
    sprite->bounds = {-0.5f * w, -0.5f * h, w, h};
    sprite->pivot = {0.5f, 0.5f};
    return sprite;
}

}  // namespace hueleaf::shapes
