// The 2D affine transform shared by the engine (transforms, cameras, colliders, the UI), the
// vector library (SVG transforms, gradients, strokes) and the renderer (world and screen to clip
// space), with its operations: composition, inversion, the usual constructions and the mapping
// of points and rectangles.
//
// This is the only place these operations are written, so a transform composed or inverted by the
// engine, the vector library or the renderer gives the same bits for the same inputs; the
// arithmetic order below is part of that (the vector tests compare rendered pixels). The inverse
// is computed in double precision and rounded once to floats.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/graphics.h"
#include "platform/types.h"

namespace hueleaf {

// A 2D affine transform, column-major like GL: (x, y) -> (m[0]x + m[2]y + m[4], m[1]x + m[3]y + m[5]).
// The default is the identity.
struct Affine2D {
    std::array<float, 6> m{1, 0, 0, 1, 0, 0};

    static constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

    static constexpr Affine2D Identity() { return {}; }
    // Maps every point to the origin.
    static constexpr Affine2D Zero() { return {{0, 0, 0, 0, 0, 0}}; }
    static constexpr Affine2D Translation(float x, float y) { return {{1, 0, 0, 1, x, y}}; }
    static constexpr Affine2D Scaling(float x, float y) { return {{x, 0, 0, y, 0, 0}}; }
    // Scales by (sx, sy), then moves by (ox, oy).
    static constexpr Affine2D ScaleOffset(float sx, float sy, float ox, float oy) {
        return {{sx, 0, 0, sy, ox, oy}};
    }
    // Maps the rectangle `from` onto the rectangle `to` (neither of zero size).
    static constexpr Affine2D RectToRect(const Rect& from, const Rect& to) {
        const float sx = to.width / from.width, sy = to.height / from.height;
        return ScaleOffset(sx, sy, to.x - from.x * sx, to.y - from.y * sy);
    }

    // Translation, then rotation (degrees, counter-clockwise), then scale: T * R * S, that is a
    // point is scaled first, turned, then moved.
    static Affine2D TRS(Vector2 t, float degrees, Vector2 s) {
        const auto [cosine, sine] = CosSin(degrees);
        return {{cosine * s.x, sine * s.x, -sine * s.y, cosine * s.y, t.x, t.y}};
    }
    // A turn by `degrees` (counter-clockwise) about `centre`.
    static Affine2D RotationAbout(Vector2 centre, float degrees) {
        const auto [cosine, sine] = CosSin(degrees);
        return {{cosine, sine, -sine, cosine, centre.x - cosine * centre.x + sine * centre.y,
                 centre.y - sine * centre.x - cosine * centre.y}};
    }

    constexpr Vector2 Apply(Vector2 p) const {
        return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
    }

    // Bounds of the rectangle's four corners mapped through this transform.
    Rect MapRect(const Rect& r) const {
        const Vector2 p[4] = {Apply({r.xMin(), r.yMin()}), Apply({r.xMax(), r.yMin()}),
                              Apply({r.xMax(), r.yMax()}), Apply({r.xMin(), r.yMax()})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vector2& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The inverse transform; none when this one is singular (|determinant| below 1e-30) or not finite.
    std::optional<Affine2D> Inverse() const {
        const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
        if (std::fabs(det) < 1e-30 || !std::isfinite(det)) return std::nullopt;
        const double i0 = m[3] / det, i1 = -m[1] / det, i2 = -m[2] / det, i3 = m[0] / det;
        const double i4 = -(i0 * m[4] + i2 * m[5]), i5 = -(i1 * m[4] + i3 * m[5]);
        return Affine2D{{static_cast<float>(i0), static_cast<float>(i1), static_cast<float>(i2),
                         static_cast<float>(i3), static_cast<float>(i4), static_cast<float>(i5)}};
    }

    constexpr bool operator==(const Affine2D&) const = default;

  private:
    // Cosine and sine of an angle in degrees; exactly (1, 0) for no turn.
    static std::array<float, 2> CosSin(float degrees) {
        if (degrees == 0.0f) return {1.0f, 0.0f};
        return {std::cos(degrees * kDegreesToRadians), std::sin(degrees * kDegreesToRadians)};
    }
};

// `a` after `b`: the transform that applies b, then a.
constexpr Affine2D Compose(const Affine2D& a, const Affine2D& b) {
    const auto& x = a.m;
    const auto& y = b.m;
    return {{x[0] * y[0] + x[2] * y[1], x[1] * y[0] + x[3] * y[1], x[0] * y[2] + x[2] * y[3],
             x[1] * y[2] + x[3] * y[3], x[0] * y[4] + x[2] * y[5] + x[4], x[1] * y[4] + x[3] * y[5] + x[5]}};
}

// A direction turned by `degrees`, counter-clockwise.
inline Vector2 RotateVector(Vector2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float rad = degrees * Affine2D::kDegreesToRadians;
    const float c = std::cos(rad), s = std::sin(rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

}  // namespace hueleaf
