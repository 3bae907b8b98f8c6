// Shared value types: colours and vectors, 32-bit floats throughout.
#pragma once

#include <cmath>
#include <functional>

namespace hueleaf {

// Plain value arithmetic with no shared state: of the arithmetic operators, only += and -= change
// their left operand, the rest return new values. The vectors compare component by component with
// exact float equality, whereas a colour's == accepts a tiny distance. Containers keyed by colour
// therefore take ColorExactHash and ColorExactEqual together, since both work from the exact
// components and ignore that tolerance.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Needs no square root, so it can stay constexpr and suits comparing lengths: (3, 4) gives 25
    // here and 5 from Magnitude.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Explicit, so a Vector2 does not turn into a Vector3 unnoticed; z is 0 unless given.
    constexpr explicit Vector3(Vector2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 XY() const { return {x, y}; }

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
};

// A colour as four floats in 0..1. Two comparisons exist:
//  - Equals / operator==: approximate, squared distance of the four components below 1e-10
//    (computed in 32-bit floats);
//  - ExactlyEquals: component-wise exact match, used for list lookups (contains, index of).
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // 1e-10 as a 32-bit float.
    static constexpr float kEqualityThreshold = 9.99999944e-11f;

    constexpr float SqrDistance(const Color& o) const {
        const float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
        return dr * dr + dg * dg + db * db + da * da;
    }
    // The test is strict: a difference of 8e-6 in one component gives 6.4e-11 and matches, 1.6e-5
    // gives 2.56e-10 and does not. Two such matches in a row can thus join colours that differ
    // from each other, so this cannot serve as a hash container's key equality.
    constexpr bool Equals(const Color& o) const { return SqrDistance(o) < kEqualityThreshold; }
    constexpr bool ExactlyEquals(const Color& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator==(const Color& o) const { return Equals(o); }
    constexpr bool operator!=(const Color& o) const { return !Equals(o); }
};

// Hash and equality for containers keyed by exact colour match.
struct ColorExactHash {
    // Floats that compare equal hash alike, 0.0 and -0.0 included, so this agrees with
    // ExactlyEquals. Multiplying by 31 before each addition makes the component order count.
    size_t operator()(const Color& c) const noexcept {
        size_t h = std::hash<float>{}(c.r);
        h = h * 31 + std::hash<float>{}(c.g);
        h = h * 31 + std::hash<float>{}(c.b);
        h = h * 31 + std::hash<float>{}(c.a);
        return h;
    }
};
struct ColorExactEqual {
    bool operator()(const Color& x, const Color& y) const noexcept { return x.ExactlyEquals(y); }
};

}  // namespace hueleaf
