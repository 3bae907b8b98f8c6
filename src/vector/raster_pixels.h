// The CPU sprite rasteriser's pixel arithmetic (rasterizer.cpp): the fixed-point grid, straight-alpha
// blending, texture sampling and the coats that coverage past one lays on.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vector/vector.h"

namespace hueleaf::raster {

constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;            // subpixels per pixel
constexpr int64_t kFull = 2 * kSub * kSub;         // a fully covered cell's coverage value
constexpr float kAttributeTolerance = 1.0f / 512;  // colour difference still one affine layer
constexpr float kTexelTolerance = 0.05f;           // texture coordinate difference, in texels

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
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
    // Floors without the library call (u and v are clamped, so x and y are well within int).
    const int tx = static_cast<int>(x), ty = static_cast<int>(y);
    const int ix = x < static_cast<float>(tx) ? tx - 1 : tx, iy = y < static_cast<float>(ty) ? ty - 1 : ty;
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
inline int CoatAlpha(int a, int64_t coverage) {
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

}  // namespace hueleaf::raster
