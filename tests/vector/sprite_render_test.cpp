// Vector sprites and the CPU renderer: pivots and bounds, exact coverage, blending, gradients.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <stdexcept>

#include "platform/job_system.h"
#include "platform/log.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// Follows small drawings from SVG text to pixels: import, tessellation, sprite, texture.
// Tessellate() covers the first two steps and yields one Geometry for each filled shape in these
// drawings; BuildSprite joins them into one mesh around a pivot, and RenderSpriteToTexture
// stretches the sprite's bounds over a target of the requested size. The sprite's y axis points
// up, yet row 0 of the texture is the top of the drawing, so the pixel checks can use drawing
// coordinates wherever the bounds start at (0, 0) and the scale is 1.
std::vector<Geometry> Tessellate(const std::string& body, const std::string& viewBox = "0 0 400 400") {
    const SvgImportResult r =
        ImportSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">" + body + "</svg>");
    EXPECT_TRUE(r.ok) << r.error;
    return TessellateScene(r.scene);
}

// All four channels must match exactly, so a blended edge pixel counts as none of the expected
// colours.
int CountPixels(const Texture& t, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    int n = 0;
    for (size_t i = 0; i + 3 < t.rgba.size(); i += 4)
        if (t.rgba[i] == r && t.rgba[i + 1] == g && t.rgba[i + 2] == b && t.rgba[i + 3] == a) ++n;
    return n;
}

// The area the pixels' alpha adds up to, in pixels.
double CoveredPixels(const Texture& t) {
    double sum = 0;
    for (size_t i = 3; i < t.rgba.size(); i += 4) sum += t.rgba[i] / 255.0;
    return sum;
}

// Widened to int so that a failure prints numbers instead of characters and two channels can be
// subtracted.
std::array<int, 4> PixelAt(const Texture& t, int x, int y) {
    const uint8_t* p = t.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(VectorSprite, PivotAtBoundsCentreWithYFlipped) {
    const auto g = Tessellate("<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"#ff0000\"/>");
    ASSERT_EQ(g.size(), 1u);
    const auto sprite = BuildSprite(g[0]);
    // The rect's centre (60, 45) becomes the origin, so x runs from -50 to 50 and y from -25 to
    // 25.
    EXPECT_EQ(sprite->bounds, (Rect{-50, -25, 100, 50}));
    EXPECT_EQ(sprite->pivot, (Vector2{0.5f, 0.5f}));
    // The drawing's top-left corner (10, 20) is the sprite's upper left: world y up.
    bool found = false;
    // For the corner (10, 20), x is 10 - 60 = -50 and the flipped y is 45 - 20 = 25.
    for (const SpriteVertex& v : sprite->vertices) found = found || v.position == Vector2{-50, 25};
    EXPECT_TRUE(found);
    EXPECT_EQ(sprite->vertices[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(sprite->texture, nullptr);  // solid fills need no atlas

    SpriteSettings bottomLeft;
    bottomLeft.alignment = SpriteAlignment::BottomLeft;
    EXPECT_EQ(BuildSprite(g, bottomLeft)->bounds, (Rect{0, 0, 100, 50}));
    SpriteSettings custom;
    custom.alignment = SpriteAlignment::Custom;
    custom.customPivot = {1.0f, 1.0f};
    custom.svgPixelsPerUnit = 2.0f;
    // Pivot (1, 1) puts the origin at the upper right corner, and two drawing units make one world
    // unit: 100 x 50 becomes 50 x 25, lying wholly at negative coordinates.
    EXPECT_EQ(BuildSprite(g, custom)->bounds, (Rect{-50, -25, 50, 25}));
    // No geometry still gives a sprite to dereference, only an empty one.
    EXPECT_TRUE(BuildSprite(std::vector<Geometry>{})->vertices.empty());
}

TEST(VectorRender, SquareCoversExactlyItsPixels) {
    // A 100 x 100 square at scale 1 covers exactly 10,000 pixels where its edges fall on pixel
    // edges, and its area in partly covered pixels where they do not.
    struct Case {
        const char* body;
        int width, height, expected;
    };
    const Case cases[] = {
        {"<rect width=\"100\" height=\"100\" fill=\"#0000ff\"/>", 100, 100, 10000},
        {"<rect x=\"0.3\" y=\"0.7\" width=\"100\" height=\"100\" fill=\"#0000ff\"/>", 100, 100, 10000},
        {"<rect width=\"100\" height=\"100\" fill=\"#0000ff\"/>", 50, 50, 2500},
        {"<rect width=\"100\" height=\"100\" fill=\"#0000ff\" transform=\"rotate(45 50 50)\"/>", 141, 141,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto sprite = BuildSprite(Tessellate(c.body));
        const Texture t = RenderSpriteToTexture(*sprite, c.width, c.height);
        ASSERT_EQ(t.width, c.width);
        ASSERT_EQ(t.rgba.size(), static_cast<size_t>(c.width * c.height * 4));
        const int blue = CountPixels(t, 0, 0, 255, 255);
        if (c.expected >= 0) {
            EXPECT_EQ(blue, c.expected);
            EXPECT_EQ(CountPixels(t, 0, 0, 0, 0), c.width * c.height - c.expected);
        } else {
            EXPECT_NEAR(CoveredPixels(t), 10000 * std::pow(141 / (100 * std::sqrt(2.0)), 2),
                        1.0);  // a diamond: its area, edges antialiased
            EXPECT_GT(blue, 9500);
        }
    }
    // A square inside a larger drawing: exactly its own pixels.
    const auto g = Tessellate(R"svg(<rect width="300" height="200" fill="#ffffff"/>
                                 <rect x="50" y="40" width="100" height="100" fill="#ff0000"/>)svg");
    const auto whole = BuildSprite(g);
    const Texture t = RenderSpriteToTexture(*whole, 300, 200);
    EXPECT_EQ(CountPixels(t, 255, 0, 0, 255), 10000);
    EXPECT_EQ(CountPixels(t, 255, 255, 255, 255), 60000 - 10000);
    EXPECT_EQ(PixelAt(t, 50, 40), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(t, 49, 40), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(t, 149, 139), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(t, 150, 139), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(VectorRender, TranslucentFillsBlendOnceAndStack) {
    // Shared triangle edges are never drawn twice: a half-transparent shape is uniform.
    const auto g = Tessellate(R"svg(<circle cx="50" cy="50" r="50" fill="#ff0000" fill-opacity="0.5"/>
                                 <rect x="0" y="0" width="50" height="100" fill="#0000ff" fill-opacity="0.5"/>)svg",
                              "0 0 100 100");
    ASSERT_EQ(g.size(), 2u);
    const Texture circle = RenderSpriteToTexture(*BuildSprite(g[0]), 100, 100);
    int over = 0;
    for (size_t i = 3; i < circle.rgba.size(); i += 4) over += circle.rgba[i] > 128;
    EXPECT_EQ(over, 0);
    EXPECT_NEAR(CoveredPixels(circle) * 255 / 128, 7854, 10);  // pi r^2 at half alpha
    EXPECT_EQ(PixelAt(circle, 50, 50)[3], 128);
    // Blue at half over red at half, over nothing: alpha 1 - 0.5 * 0.5, two thirds blue.
    const Texture both = RenderSpriteToTexture(*BuildSprite(g), 100, 100);
    const auto p = PixelAt(both, 25, 50);
    EXPECT_EQ(p[3], 192);
    EXPECT_EQ(p[0], 85);
    EXPECT_EQ(p[2], 170);
}

TEST(VectorRender, GradientsAndMaterials) {
    const auto g = Tessellate(R"svg(
        <defs>
          <linearGradient id="lin"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient>
          <radialGradient id="rad"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#000000"/></radialGradient>
        </defs>
        <rect width="200" height="100" fill="url(#lin)"/>
        <circle cx="300" cy="50" r="50" fill="url(#rad)"/>
        <rect y="150" width="100" height="100" fill="#00ff00"/>)svg");
    ASSERT_EQ(g.size(), 3u);
    const auto sprite = BuildSprite(g);
    ASSERT_NE(sprite->texture, nullptr);
    // Only the longer side is checked, so the test does not depend on how the atlas arranges its
    // gradients.
    EXPECT_GE(std::max(sprite->texture->width, sprite->texture->height), 128);
    int textured = 0;
    // The flag is set per vertex, which lets solid and gradient shapes share one mesh. Here the
    // vertices of the first two shapes carry it and those of the green rect do not.
    for (const SpriteVertex& v : sprite->vertices) textured += v.textured == 1.0f;
    EXPECT_EQ(textured, static_cast<int>(g[0].vertices.size() + g[1].vertices.size()));

    const Texture t = RenderSpriteToTexture(*sprite, 350, 250);  // bounds: 350 x 250 from (0, 0)
    // Colours are sampled at pixel centres and through an atlas, so gradient pixels may be off by
    // up to 6 of 255.
    auto near = [](std::array<int, 4> p, std::array<int, 4> q) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(p[i] - q[i]) > 6) return false;
        return true;
    };
    EXPECT_TRUE(near(PixelAt(t, 1, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(near(PixelAt(t, 100, 50), {128, 0, 128, 255}));
    EXPECT_TRUE(near(PixelAt(t, 198, 50), {0, 0, 255, 255}));
    EXPECT_TRUE(near(PixelAt(t, 300, 50), {255, 255, 255, 255}));
    // Row 25 is about half the radius of 50 above the centre, so white to black has reached mid
    // grey.
    EXPECT_TRUE(near(PixelAt(t, 300, 25), {128, 128, 128, 255}));
    EXPECT_EQ(PixelAt(t, 50, 200), (std::array<int, 4>{0, 255, 0, 255}));
    // The same pixels on every run.
    EXPECT_EQ(RenderSpriteToTexture(*BuildSprite(g), 350, 250).rgba, t.rgba);

    // Whitened as the thumbnails do it: an empty gradient with a white colour draws white.
    std::vector<Geometry> white = g;
    for (Geometry& geometry : white) {
        geometry.gradient = GradientFill{};
        geometry.color = Color::White();
    }
    const Texture w = RenderSpriteToTexture(*BuildSprite(white), 350, 250);
    EXPECT_EQ(PixelAt(w, 100, 50), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(w, 300, 50), (std::array<int, 4>{255, 255, 255, 255}));

    // A solid tint replaces the colours and keeps the coverage.
    Material tint;
    tint.mode = MaterialMode::SolidTint;
    tint.tint = {1, 1, 0, 1};
    const Texture tinted = RenderSpriteToTexture(*sprite, 350, 250, tint);
    EXPECT_EQ(PixelAt(tinted, 100, 50), (std::array<int, 4>{255, 255, 0, 255}));
    // This point is right of the green rect and below the circle. No shape covers it, so the tint
    // must leave it transparent.
    EXPECT_EQ(PixelAt(tinted, 150, 150), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(VectorRender, DegenerateTargetsAndSprites) {
    const auto sprite = BuildSprite(Tessellate("<rect width=\"10\" height=\"4\"/>"));
    EXPECT_EQ(RenderSpriteToTexture(*sprite, 0, 5).rgba.size(), 0u);
    // Integer division makes this 2 x 0: the sprite is 4 units high, and a fifth of that leaves no
    // row.
    EXPECT_EQ(RenderSpriteToTexture(*sprite, 10 / 5, 4 / 5).rgba.size(), 0u);  // a fifth of under 5 units
    // A sprite without vertices still yields a texture of the full size, all transparent.
    EXPECT_EQ(RenderSpriteToTexture(Sprite{}, 8, 8).rgba, std::vector<uint8_t>(8 * 8 * 4, 0));
    // Bad indices and a broken target are ignored, not followed.
    Sprite broken = *sprite;
    // Three more indices add one triangle whose first corner lies far beyond the vertex list.
    broken.indices.push_back(100000);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    Texture small(4, 4);
    // A 4 x 4 target needs 64 bytes and has 3, so drawing by its width and height alone would
    // write past the end.
    small.rgba.resize(3);
    RasterizeSprite(broken, Affine2D{}, Material{}, small);
    EXPECT_EQ(RenderSpriteToTexture(broken, 10, 4).width, 10);
}

// `count` rectangles of `size` units in rows, all filled with the gradient `paint` (defined as
// `gradient`).
std::vector<Geometry> GradientRectangles(int count, int size, const std::string& gradient) {
    std::string body = "<defs>" + gradient + "</defs>";
    const int perRow = 200;
    for (int i = 0; i < count; ++i)
        body += "<rect x=\"" + std::to_string(i % perRow * (size + 2)) + "\" y=\"" +
                std::to_string(i / perRow * (size + 2)) + "\" width=\"" + std::to_string(size) +
                "\" height=\"" + std::to_string(size) + "\" fill=\"url(#g)\"/>";
    return Tessellate(body, "0 0 " + std::to_string(perRow * (size + 2)) + " " +
                                std::to_string((count / perRow + 1) * (size + 2)));
}

TEST(VectorSprite, IdenticalGradientsShareOneAtlasTile) {
    // Bounding-box gradients on shapes of one size draw the same texels: one tile for all.
    const std::string boxGradient =
        "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
        "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>";
    const auto shared = GradientRectangles(1000, 10, boxGradient);
    ASSERT_EQ(shared.size(), 1000u);
    const auto sprite = BuildSprite(shared);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_LE(sprite->texture->width * sprite->texture->height, 130 * 130);
    // Each rectangle still draws the whole gradient: red at its left, blue at its right.
    const Texture t = RenderSpriteToTexture(*sprite, static_cast<int>(sprite->bounds.width),
                                            static_cast<int>(sprite->bounds.height));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{12 * 57, 12 * 3}}) {
        const auto left = PixelAt(t, x, y + 5), right = PixelAt(t, x + 9, y + 5);
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 55);
        EXPECT_LT(right[0], 55);
        EXPECT_GT(right[2], 200);
    }
    // A gradient across the whole drawing (user space) differs from one rectangle to the next.
    const std::string spanning =
        "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"2400\">"
        "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" "
        "stop-color=\"#0000ff\"/></linearGradient>";
    EXPECT_GT(BuildSprite(GradientRectangles(10, 10, spanning))->texture->height, 130);
}

TEST(VectorSprite, GradientTilesFollowTheShapeSizeWhenTexelsPerUnitAreSet) {
    // Shapes of 5, 40 x 20 and 300 x 150 units with user-space gradients (no tile shared): at one
    // texel per unit their tiles are 16 (the floor) and 40 x 20 texels and, capped, 128 x 64.
    const std::string body =
        "<defs><linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"400\">"
        "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
        "</linearGradient></defs>"
        "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\" fill=\"url(#g)\"/>"
        "<rect x=\"0\" y=\"10\" width=\"40\" height=\"20\" fill=\"url(#g)\"/>"
        "<rect x=\"0\" y=\"40\" width=\"300\" height=\"150\" fill=\"url(#g)\"/>";
    const auto g = Tessellate(body);
    ASSERT_EQ(g.size(), 3u);
    SpriteSettings settings;
    settings.gradientTexelsPerUnit = 1.0f;
    const auto sprite = BuildSprite(g, settings);
    ASSERT_NE(sprite->texture, nullptr);
    // Each shape's texels, from the span of its vertices' coordinates in the atlas.
    auto tileTexels = [](const Sprite& sprite, const std::vector<Geometry>& geometries) {
        std::vector<std::pair<int, int>> sizes;
        size_t first = 0;
        for (const Geometry& geometry : geometries) {
            float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
            for (size_t i = first; i < first + geometry.vertices.size(); ++i) {
                const Vector2 uv = sprite.vertices[i].uv;
                u0 = std::min(u0, uv.x), u1 = std::max(u1, uv.x), v0 = std::min(v0, uv.y),
                v1 = std::max(v1, uv.y);
            }
            first += geometry.vertices.size();
            sizes.emplace_back(static_cast<int>(std::lround((u1 - u0) * sprite.texture->width)),
                               static_cast<int>(std::lround((v1 - v0) * sprite.texture->height)));
        }
        return sizes;
    };
    using Sizes = std::vector<std::pair<int, int>>;
    EXPECT_EQ(tileTexels(*sprite, g), (Sizes{{16, 16}, {40, 20}, {128, 64}}));
    // Without the setting every tile has 128 texels along its longer side.
    const auto fine = BuildSprite(g);
    EXPECT_EQ(tileTexels(*fine, g), (Sizes{{128, 128}, {128, 64}, {128, 64}}));
    // The coarser tiles draw the same gradient: red to blue across user space, within a level or two.
    const Texture coarse = RenderSpriteToTexture(*sprite, 300, 190),
                  full = RenderSpriteToTexture(*fine, 300, 190);
    for (const auto& [x, y] :
         {std::pair{2, 2}, std::pair{20, 20}, std::pair{39, 25}, std::pair{150, 100}, std::pair{299, 189}}) {
        const auto a = PixelAt(coarse, x, y), b = PixelAt(full, x, y);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 2) << x << "," << y << " channel " << c;
    }
    // A radial gradient on a circle of 120 units at three quarters of a texel per unit (90 texels,
    // the colouring scene's setting), seen at 4 pixels per unit (closer than the scene's closest
    // zoom): within a level or two of its 128 texels all over, away from the edge. (At half a texel
    // per unit it strays by 4 levels.)
    const auto bubble = Tessellate(
        "<defs><radialGradient id=\"r\" cx=\"0.35\" cy=\"0.35\" r=\"0.65\"><stop offset=\"0\" "
        "stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"#3a0ca3\"/></radialGradient></defs>"
        "<circle cx=\"60\" cy=\"60\" r=\"60\" fill=\"url(#r)\"/>",
        "0 0 120 120");
    settings.gradientTexelsPerUnit = 0.75f;
    const Texture coarser = RenderSpriteToTexture(*BuildSprite(bubble, settings), 480, 480),
                  most = RenderSpriteToTexture(*BuildSprite(bubble), 480, 480);
    int worst = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) {
            if (std::hypot(x + 0.5 - 240, y + 0.5 - 240) > 230) continue;
            const auto a = PixelAt(coarser, x, y), b = PixelAt(most, x, y);
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
        }
    EXPECT_LE(worst, 2);
}

TEST(VectorSprite, GradientAtlasIsCappedWithALogLine) {
    const std::string spanning =
        "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" x2=\"800\" y2=\"300\">"
        "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" "
        "stop-color=\"#0000ff\"/></linearGradient>";
    const auto rectangles = GradientRectangles(20000, 2, spanning);
    ASSERT_EQ(rectangles.size(), 20000u);
    Log::ScopedCapture log;
    const auto sprite = BuildSprite(rectangles);
    ASSERT_NE(sprite->texture, nullptr);
    // At 128 texels a tile, 20,000 tiles would take 1.4 GB.
    EXPECT_LE(static_cast<double>(sprite->texture->width) * sprite->texture->height, 4096.0 * 4096.0);
    EXPECT_EQ(log.Count("gradient atlas"), 1);
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

// A sprite of triangles in pixel units (the identity maps sprite units to pixels).
Sprite TriangleSprite(const std::vector<Vector2>& corners, Color color) {
    Sprite s;
    for (const Vector2& p : corners) s.vertices.push_back({p, color, {}, 0.0f});
    for (uint32_t i = 0; i < corners.size(); ++i) s.indices.push_back(i);
    return s;
}

// The share of pixel (px, py) inside the triangle, from 64 x 64 samples.
double SampledCoverage(const Vector2 t[3], int px, int py) {
    int inside = 0;
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double x = px + (i + 0.5) / 64, y = py + (j + 0.5) / 64;
            double s[3];
            for (int e = 0; e < 3; ++e) {
                const Vector2 a = t[e], b = t[(e + 1) % 3];
                s[e] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            }
            inside += (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
        }
    return inside / 4096.0;
}

TEST(VectorRender, EachPixelTakesTheAreaItHasOfATriangle) {
    std::mt19937 rng(5);
    auto coordinate = [&] { return static_cast<float>(rng() % 24000) / 1000.0f - 2.0f; };
    for (int iteration = 0; iteration < 40; ++iteration) {
        SCOPED_TRACE(iteration);
        const Vector2 t[3] = {
            {coordinate(), coordinate()}, {coordinate(), coordinate()}, {coordinate(), coordinate()}};
        Texture target(20, 20);
        RasterizeSprite(TriangleSprite({t[0], t[1], t[2]}, Color::White()), Affine2D{}, Material{}, target);
        int worst = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                worst =
                    std::max(worst, std::abs(target.Pixel(x, y)[3] -
                                             static_cast<int>(std::lround(SampledCoverage(t, x, y) * 255))));
        EXPECT_LE(worst, 4);
    }
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

TEST(VectorRender, HairlinesKeepTheirCoverageUnbroken) {
    // Lines a quarter and a tenth of a pixel wide, level and slanted, inside a transparent frame
    // that fixes the sprite's bounds to the 200 x 100 pixel grid.
    for (const char* width : {"0.25", "0.1"}) {
        SCOPED_TRACE(width);
        const float w = std::strtof(width, nullptr);
        const auto g = Tessellate(
            std::string("<rect width=\"200\" height=\"100\" fill=\"#fff\" fill-opacity=\"0\"/>"
                        "<path d=\"M10 20.3 H190\" stroke=\"#000\" stroke-width=\"") +
                width + "\"/><path d=\"M10 40 L190 90\" stroke=\"#000\" stroke-width=\"" + width + "\"/>",
            "0 0 200 100");
        const Texture t = RenderSpriteToTexture(*BuildSprite(g), 200, 100);
        for (int x = 12; x < 188; ++x) {
            // Each column's alpha adds up to the line's width (the slanted one's cut is wider).
            double level = 0, slanted = 0;
            for (int y = 0; y < 30; ++y) level += t.Pixel(x, y)[3] / 255.0;
            for (int y = 30; y < 100; ++y) slanted += t.Pixel(x, y)[3] / 255.0;
            EXPECT_NEAR(level, w, 0.02) << x;
            EXPECT_NEAR(slanted, w * std::hypot(180.0, 50.0) / 180.0, 0.02) << x;
        }
    }
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

TEST(VectorRender, BandsOfRowsGetExactlyThePixelsOfTheWholeTarget) {
    // Overlapping translucent shapes, gradients and a stroke over an opaque background: layers
    // that blend, coats that add up, edges that cross band borders.
    const auto g = Tessellate(
        "<defs><linearGradient id=\"l\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" "
        "stop-color=\"#f00\"/>"
        "<stop offset=\"1\" stop-color=\"#00f\" stop-opacity=\"0.5\"/></linearGradient>"
        "<radialGradient id=\"r\"><stop offset=\"0\" stop-color=\"#ff0\"/><stop offset=\"1\" "
        "stop-color=\"#0f0\"/>"
        "</radialGradient></defs>"
        "<rect x=\"3\" y=\"2\" width=\"390\" height=\"380\" fill=\"#345\"/>"
        "<circle cx=\"120\" cy=\"130\" r=\"90.3\" fill=\"url(#l)\"/>"
        "<ellipse cx=\"250\" cy=\"240\" rx=\"120\" ry=\"70.7\" fill=\"url(#r)\" transform=\"rotate(21 250 "
        "240)\"/>"
        "<path d=\"M20 300 C120 100 260 420 380 60 L390 390 Z\" fill=\"#c80\" fill-opacity=\"0.4\"/>"
        "<path d=\"M40 350 C140 150 280 470 370 80\" fill=\"none\" stroke=\"#000\" stroke-width=\"3.3\"/>");
    const auto sprite = BuildSprite(g);
    const int width = 317, height = 283;  // not the drawing's size: every edge lands off the grid
    const Texture whole = RenderSpriteToTexture(*sprite, width, height, {});
    const Rect& b = sprite->bounds;
    const float sx = width / b.width, sy = height / b.height;
    const SpriteRaster raster(*sprite, {{sx, 0.0f, 0.0f, -sy, -b.x * sx, b.yMax() * sy}}, {}, width, height);
    ASSERT_GT(raster.LayerCount(), 3u);
    for (int rows : {1, 7, 64, height}) {
        SCOPED_TRACE(rows);
        Texture banded(width, height);
        // Bands drawn bottom first: their order does not matter either.
        for (int first = (height - 1) / rows * rows; first >= 0; first -= rows)
            raster.Draw(banded.Pixel(0, first), first, std::min(rows, height - first));
        EXPECT_TRUE(banded.rgba == whole.rgba);
    }
    for (int workers : {1, 4, JobSystem::WorkersForThisProcess()}) {
        JobSystem jobs(workers);
        Texture t(width, height);
        raster.DrawAll(t, &jobs);
        EXPECT_TRUE(t.rgba == whole.rgba) << workers;
        EXPECT_TRUE(RenderSpriteToTexture(*sprite, width, height, {}, &jobs).rgba == whole.rgba) << workers;
    }
    // Rows outside the grid are cut off; a target of another size is left alone.
    Texture other(width + 1, height);
    raster.DrawAll(other);
    EXPECT_EQ(CoveredPixels(other), 0.0);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4 * 2, 0);
    raster.Draw(row.data(), height - 1, 5);
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + width * 4, whole.Pixel(0, height - 1)));
    EXPECT_TRUE(std::all_of(row.begin() + width * 4, row.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace hueleaf

namespace hueleaf {
namespace {

TEST(VectorRender, PartsDrawnInOrderWhileMadeAreThePartsDrawnOneAfterAnother) {
    // Translucent overlapping discs, one sprite each: the order they are drawn in shows.
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int i = 0; i < 23; ++i) {
        const std::string color = i % 3 == 0 ? "#c03" : i % 3 == 1 ? "#0a6" : "#36f";
        sprites.push_back(
            BuildSprite(Tessellate("<rect width=\"400\" height=\"400\" fill-opacity=\"0\"/>"
                                   "<circle cx=\"" +
                                   std::to_string(40 + 14 * i) + "\" cy=\"" + std::to_string(60 + 11 * i) +
                                   "\" r=\"70\" fill=\"" + color + "\" fill-opacity=\"0.6\"/>")));
    }
    const int size = 157;
    auto raster = [&](size_t i) {
        const Rect& b = sprites[i]->bounds;
        const float s = size / b.width;
        return SpriteRaster(*sprites[i], {{s, 0.0f, 0.0f, -s, -b.x * s, b.yMax() * s}}, {}, size, size);
    };
    Texture expected(size, size);
    for (size_t i = 0; i < sprites.size(); ++i)
        if (i != 5 && i != 9) raster(i).DrawAll(expected);
    for (int workers : {0, 2, JobSystem::WorkersForThisProcess()}) {
        JobSystem jobs(workers);
        Texture t(size, size);
        DrawPartsInOrder(
            t, sprites.size(),
            [&](size_t i) -> std::optional<SpriteRaster> {
                if (i == 5) throw std::runtime_error("no memory left");                // left out
                if (i == 9) return SpriteRaster(*sprites[i], {}, {}, size + 1, size);  // another size
                return raster(i);
            },
            &jobs);
        EXPECT_TRUE(t.rgba == expected.rgba) << workers;
    }
}

}  // namespace
}  // namespace hueleaf
