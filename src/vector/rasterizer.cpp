// The CPU sprite rasteriser: one sample per pixel centre, a top-left fill rule on 1/256-pixel
// fixed-point edges, straight-alpha source-over blending. Integer edge tests keep it exact and
// the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vector/vector.h"

namespace hueleaf {

namespace {

// Eight fractional bits make one pixel 256 units, so a position of 2.5 pixels is stored as 640.
constexpr int kSubBits = 8;
constexpr int64_t kSub = 1 << kSubBits;  // subpixels per pixel
// Pixel n has its centre at n * 256 + 128, so column 3 is sampled at 896.
constexpr int64_t kHalf = kSub / 2;

// Integer division truncates towards zero, so a negative quotient with a remainder needs one less:
// -1 / 256 is 0, but the floor is -1. Positions left of or above the target depend on this.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
// Uses ceil(a / b) = -floor(-a / b), so b must be positive here too: 1 over 256 gives 1, and -1
// over 256 gives 0.
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

struct Rgba {
    int r, g, b, a;  // 0..255
};

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 128. Values past the range are clamped,
// so 1.2 becomes 306 and then 255.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255));
}

// Source-over in straight alpha.
inline void Blend(uint8_t* d, const Rgba& s) {
    if (s.a >= 255) {
        d[0] = static_cast<uint8_t>(s.r), d[1] = static_cast<uint8_t>(s.g), d[2] = static_cast<uint8_t>(s.b);
        d[3] = 255;
        return;
    }
    // Besides saving work, this keeps the divisor outA above zero in the lines below.
    if (s.a <= 0) return;
    // Source alpha 128 over an opaque pixel gives weights 32640 and 32385, which add up to outA =
    // 65025. A source value of 200 over 100 then becomes 150.
    const int dstWeight = d[3] * (255 - s.a);  // destination alpha times (1 - source alpha), x255^2
    const int outA = s.a * 255 + dstWeight;    // output alpha, x255^2
    const int srcWeight = s.a * 255;
    d[0] = static_cast<uint8_t>((s.r * srcWeight + d[0] * dstWeight + outA / 2) / outA);
    d[1] = static_cast<uint8_t>((s.g * srcWeight + d[1] * dstWeight + outA / 2) / outA);
    d[2] = static_cast<uint8_t>((s.b * srcWeight + d[2] * dstWeight + outA / 2) / outA);
    d[3] = static_cast<uint8_t>((outA + 127) / 255);
}

// Bilinear sample of a texture at uv (0,0 = top-left corner), clamped to the edge.
Color Sample(const Texture& t, float u, float v) {
    // The half-texel shift puts texel centres on whole numbers. Width and height must be positive,
    // or the clamp bounds below would cross.
    const float x = u * t.width - 0.5f, y = v * t.height - 0.5f;
    // Floor rather than a plain cast: x = -0.5 must give texel -1 with fx 0.5, not texel 0 with a
    // negative weight.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    auto texel = [&](int px, int py, int c) {
        px = std::clamp(px, 0, t.width - 1);
        py = std::clamp(py, 0, t.height - 1);
        return t.Pixel(px, py)[c] / 255.0f;
    };
    float out[4];
    for (int c = 0; c < 4; ++c) {
        const float top = texel(ix, iy, c) * (1 - fx) + texel(ix + 1, iy, c) * fx;
        const float bottom = texel(ix, iy + 1, c) * (1 - fx) + texel(ix + 1, iy + 1, c) * fx;
        out[c] = top * (1 - fy) + bottom * fy;
    }
    return {out[0], out[1], out[2], out[3]};
}

Color Shade(Color vertex, const Material& material) {
    // A solid tint takes its colour from the material and keeps just the vertex alpha, so the
    // sprite becomes a silhouette.
    if (material.mode == MaterialMode::SolidTint)
        return {material.tint.r, material.tint.g, material.tint.b, vertex.a * material.tint.a};
    return {vertex.r * material.tint.r, vertex.g * material.tint.g, vertex.b * material.tint.b,
            vertex.a * material.tint.a};
}

Rgba ToRgba(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

struct FixedPoint {
    int64_t x, y;
};

}  // namespace

// Snaps the vertices to fixed point, then cuts each pixel row down to one column span per triangle
// and blends that span. Triangles are drawn in index order, so later ones cover earlier ones.
void RasterizeSprite(const Sprite& sprite, const Affine2D& spriteToPixel, const Material& material,
                     Texture& target) {
    if (target.width <= 0 || target.height <= 0 ||
        target.rgba.size() != static_cast<size_t>(target.width) * target.height * 4)
        return;
    const size_t vertexCount = sprite.vertices.size();
    std::vector<FixedPoint> fixed(vertexCount);
    std::vector<Vector2> pixel(vertexCount);
    // Beyond this the mesh is far off the target; clamping keeps the integer maths in range.
    constexpr float kLimit = 1 << 20;
    for (size_t i = 0; i < vertexCount; ++i) {
        Vector2 p = spriteToPixel.Apply(sprite.vertices[i].position);
        // Clamping would let a NaN through, because comparisons with it are false, and llround has
        // no defined result for it.
        if (!std::isfinite(p.x)) p.x = 0;
        if (!std::isfinite(p.y)) p.y = 0;
        p.x = std::clamp(p.x, -kLimit, kLimit);
        p.y = std::clamp(p.y, -kLimit, kLimit);
        // The float position serves colour and uv interpolation, the fixed one decides coverage.
        // Both share the index of the sprite vertex.
        pixel[i] = p;
        // Coordinates stay within 2^28, so a product of two differences stays within 2^58 and fits
        // 64 bits.
        fixed[i] = {static_cast<int64_t>(std::llround(p.x * kSub)),
                    static_cast<int64_t>(std::llround(p.y * kSub))};
    }
    const Texture* texture = sprite.texture.get();
    if (texture && (texture->width <= 0 || texture->height <= 0 ||
                    texture->rgba.size() != static_cast<size_t>(texture->width) * texture->height * 4))
        texture = nullptr;

    const size_t triangles = sprite.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        uint32_t i0 = sprite.indices[3 * t], i1 = sprite.indices[3 * t + 1], i2 = sprite.indices[3 * t + 2];
        // A bad index drops this triangle and leaves the rest of the mesh drawn.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        FixedPoint a = fixed[i0], b = fixed[i1], c = fixed[i2];
        // Twice the signed area; it is positive when the corners run clockwise on screen, with y
        // pointing down.
        int64_t area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0) continue;
        // Both windings are drawn. The indices are swapped along with the points, so that v1 and
        // p1 still belong to corner b.
        if (area < 0) {
            std::swap(i1, i2);
            std::swap(b, c);
            area = -area;
        }
        const SpriteVertex& v0 = sprite.vertices[i0];
        const SpriteVertex& v1 = sprite.vertices[i1];
        const SpriteVertex& v2 = sprite.vertices[i2];
        const bool textured = texture && (v0.textured > 0.5f || v1.textured > 0.5f || v2.textured > 0.5f);
        // Three identical vertex colours without a texture need no interpolation, so the whole
        // span can use one precomputed colour.
        const bool flat = !textured && v0.color.ExactlyEquals(v1.color) && v0.color.ExactlyEquals(v2.color);
        const Rgba flatColor = ToRgba(Shade(v0.color, material));
        if (flat && flatColor.a == 0) continue;

        const int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        const int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        // Rows whose centres may lie inside.
        const int rowBegin = static_cast<int>(std::max<int64_t>(0, CeilDiv(minY - kHalf, kSub)));
        const int rowEnd =
            static_cast<int>(std::min<int64_t>(target.height - 1, FloorDiv(maxY - kHalf, kSub)));
        const int colMin = static_cast<int>(std::max<int64_t>(0, CeilDiv(minX - kHalf, kSub)));
        const int colMax =
            static_cast<int>(std::min<int64_t>(target.width - 1, FloorDiv(maxX - kHalf, kSub)));
        // A thin triangle may miss the pixel centres: x from 130 to 380 gives colMin 1 and colMax
        // 0.
        if (rowBegin > rowEnd || colMin > colMax) continue;

        const FixedPoint edgeFrom[3] = {a, b, c};
        const FixedPoint edgeTo[3] = {b, c, a};
        for (int row = rowBegin; row <= rowEnd; ++row) {
            const int64_t py = static_cast<int64_t>(row) * kSub + kHalf;
            int64_t lo = colMin, hi = colMax;
            for (int e = 0; e < 3 && lo <= hi; ++e) {
                const int64_t dx = edgeTo[e].x - edgeFrom[e].x, dy = edgeTo[e].y - edgeFrom[e].y;
                // Top edges (horizontal, going right) and left edges (going up) own their pixels.
                const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
                // Two triangles sharing an edge walk it in opposite directions, so a centre
                // exactly on it passes in just one of them. Otherwise translucent meshes would
                // show seams or doubled pixels.
                const int64_t threshold = topLeft ? 0 : 1;
                const int64_t k = dx * (py - edgeFrom[e].y);
                // Inside: k - dy * (x - fromX) >= threshold, at x = col * kSub + kHalf.
                if (dy == 0) {
                    // Along a horizontal edge the test is the same for the whole row, so failing
                    // it empties the span.
                    if (k < threshold) lo = hi + 1;
                } else if (dy > 0) {
                    // A downward edge bounds the span on the right. For a vertical edge at 640 the
                    // threshold of 1 gives xMax 639 and last column 1.
                    const int64_t xMax = edgeFrom[e].x + FloorDiv(k - threshold, dy);
                    hi = std::min(hi, FloorDiv(xMax - kHalf, kSub));
                } else {
                    // Dividing by a negative dy turns the inequality round, giving a left bound.
                    // The same vertical edge walked upwards gives first column 2, so the pixel
                    // centred on 640 is drawn once.
                    const int64_t xMin = edgeFrom[e].x + CeilDiv(threshold - k, -dy);
                    lo = std::max(lo, CeilDiv(xMin - kHalf, kSub));
                }
            }
            if (lo > hi) continue;
            uint8_t* out = target.Pixel(static_cast<int>(lo), row);
            if (flat) {
                for (int64_t col = lo; col <= hi; ++col, out += 4) Blend(out, flatColor);
                continue;
            }
            // Barycentric interpolation of colour and uv at pixel centres.
            const Vector2 p0 = pixel[i0], p1 = pixel[i1], p2 = pixel[i2];
            const float det = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
            // The float area can vanish although the fixed-point one did not, and the weights
            // divide by it.
            if (det == 0.0f) continue;
            const float fy = row + 0.5f;
            for (int64_t col = lo; col <= hi; ++col, out += 4) {
                const float fx = col + 0.5f;
                const float w1 = ((fx - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (fy - p0.y)) / det;
                const float w2 = ((p1.x - p0.x) * (fy - p0.y) - (fx - p0.x) * (p1.y - p0.y)) / det;
                // Taking the last weight as the remainder makes the three add up to one.
                const float w0 = 1.0f - w1 - w2;
                Color color{v0.color.r * w0 + v1.color.r * w1 + v2.color.r * w2,
                            v0.color.g * w0 + v1.color.g * w1 + v2.color.g * w2,
                            v0.color.b * w0 + v1.color.b * w1 + v2.color.b * w2,
                            v0.color.a * w0 + v1.color.a * w1 + v2.color.a * w2};
                if (textured) {
                    const float u = v0.uv.x * w0 + v1.uv.x * w1 + v2.uv.x * w2;
                    const float v = v0.uv.y * w0 + v1.uv.y * w1 + v2.uv.y * w2;
                    const Color texel = Sample(*texture, u, v);
                    color = {color.r * texel.r, color.g * texel.g, color.b * texel.b, color.a * texel.a};
                }
                Blend(out, ToRgba(Shade(color, material)));
            }
        }
    }
}

Texture RenderSpriteToTexture(const Sprite& sprite, int width, int height, const Material& material) {
    Texture texture(std::max(0, width), std::max(0, height));
    texture.name = sprite.name;
    const Rect& b = sprite.bounds;
    // Empty bounds would divide by zero below, so the texture is returned undrawn.
    if (width <= 0 || height <= 0 || b.width <= 0 || b.height <= 0) return texture;
    // Sprite bounds onto the whole texture; world y up becomes rows down.
    const float sx = width / b.width, sy = height / b.height;
    // With bounds x -2..2 and y -1..1 on 100 x 50 pixels, both scales are 25: the corner (-2, 1)
    // lands on (0, 0) and (2, -1) on (100, 50). The axes scale separately, so other proportions
    // stretch the sprite.
    const Affine2D toPixel{{sx, 0.0f, 0.0f, -sy, -b.x * sx, b.yMax() * sy}};
    RasterizeSprite(sprite, toPixel, material, texture);
    return texture;
}

}  // namespace hueleaf
