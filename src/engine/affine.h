// Small 2D affine helpers shared by the transform, camera and collider code.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace hueleaf::affine {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// a after b: first b, then a.
inline Affine2D Compose(const Affine2D& a, const Affine2D& b) {
    Affine2D r;
    r.m[0] = a.m[0] * b.m[0] + a.m[2] * b.m[1];
    r.m[1] = a.m[1] * b.m[0] + a.m[3] * b.m[1];
    r.m[2] = a.m[0] * b.m[2] + a.m[2] * b.m[3];
    r.m[3] = a.m[1] * b.m[2] + a.m[3] * b.m[3];
    r.m[4] = a.m[0] * b.m[4] + a.m[2] * b.m[5] + a.m[4];
    r.m[5] = a.m[1] * b.m[4] + a.m[3] * b.m[5] + a.m[5];
    return r;
}

// Translation, then rotation (degrees, counter-clockwise), then scale: T * R * S.
inline Affine2D TRS(Vector2 t, float degrees, Vector2 s) {
    Affine2D r;
    float c = 1.0f, sn = 0.0f;
    if (degrees != 0.0f) {
        c = std::cos(degrees * kDegToRad);
        sn = std::sin(degrees * kDegToRad);
    }
    r.m = {c * s.x, sn * s.x, -sn * s.y, c * s.y, t.x, t.y};
    return r;
}

// The inverse; the identity (with a zero scale the point maps to the origin) when singular.
inline Affine2D Inverse(const Affine2D& a) {
    const float det = a.m[0] * a.m[3] - a.m[2] * a.m[1];
    Affine2D r;
    if (det == 0.0f) {
        r.m = {0, 0, 0, 0, 0, 0};
        return r;
    }
    const float inv = 1.0f / det;
    r.m[0] = a.m[3] * inv;
    r.m[1] = -a.m[1] * inv;
    r.m[2] = -a.m[2] * inv;
    r.m[3] = a.m[0] * inv;
    r.m[4] = -(r.m[0] * a.m[4] + r.m[2] * a.m[5]);
    r.m[5] = -(r.m[1] * a.m[4] + r.m[3] * a.m[5]);
    return r;
}

// Turns a direction by `degrees`.
inline Vector2 Rotate(Vector2 v, float degrees) {
    if (degrees == 0.0f) return v;
    const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Bounds of a rectangle's four corners mapped through `a`.
inline Rect MapRect(const Affine2D& a, const Rect& r) {
    const Vector2 p[4] = {a.Apply({r.xMin(), r.yMin()}), a.Apply({r.xMax(), r.yMin()}),
                          a.Apply({r.xMax(), r.yMax()}), a.Apply({r.xMin(), r.yMax()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vector2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace hueleaf::affine
