// Sprite masks as the colouring scene's reveals use them: a part, its copy drawn only inside masks
// at the order above it, and disc masks growing over it. A disc mask is clipped in the shader and
// must draw what the stencil draws for the same disc's mesh, but within a pixel of the circle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace hueleaf::testing {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// The reveal's dot: a 48-sided disc of radius 0.5, scaled up.
MaskDraw DiscMask(Vector2 centre, Vector2 radii, float degrees, int back, int front,
                  MaskShape shape = MaskShape::Disc) {
    static const auto dot = Disc({0, 0}, 0.5f, Color::White());
    MaskDraw m;
    m.sprite = dot;
    m.world = Affine2D::TRS(centre, degrees, {2 * radii.x, 2 * radii.y});
    m.customRange = true;
    m.backSortingOrder = back;
    m.frontSortingOrder = front;
    m.shape = shape;
    return m;
}

// A part as the scene draws it before its reveal ends (its sprite in the white look) and its copy
// in the sprite's own colours at the order above.
void AddPart(RenderList& list, std::shared_ptr<const Sprite> sprite, int order) {
    list.sprites.push_back(Draw(sprite, order, MaterialMode::SolidTint, Color::White()));
    SpriteDraw copy = Draw(sprite, order + 1);
    copy.maskInteraction = MaskInteraction::VisibleInsideMask;
    list.sprites.push_back(copy);
}

// The world point at the centre of pixel (px, py) under the fixture's camera.
Vector2 PixelCentre(int px, int py) {
    return {static_cast<float>(px) - 49.5f, 49.5f - static_cast<float>(py)};
}

// Whether some mask's circle passes within about a pixel of pixel (px, py).
bool NearAnEdge(const std::vector<MaskDraw>& masks, int px, int py) {
    for (const MaskDraw& m : masks) {
        const Affine2D toLocal = *m.world.Inverse();
        int inside = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Vector2 c = PixelCentre(px, py);
                const Vector2 q = toLocal.Apply({c.x + 1.2f * dx, c.y + 1.2f * dy});
                inside += q.x * q.x + q.y * q.y <= 0.25f ? 1 : 0;
            }
        }
        if (inside != 0 && inside != 9) return true;
    }
    return false;
}

// The largest channel difference between two frames' pixel (px, py).
int Difference(const Frame& a, const Frame& b, int px, int py) {
    int worst = 0;
    for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(a.Pixel(px, py)[k] - b.Pixel(px, py)[k]));
    return worst;
}

struct Comparison {
    int worstAway = 0;  // the largest channel difference more than a pixel from every circle
    int worstEdge = 0;  // and within a pixel of one
    double meanEdge = 0.0;
};

Comparison Compare(const Frame& a, const Frame& b, const std::vector<MaskDraw>& masks) {
    Comparison c;
    int edgePixels = 0;
    for (int py = 0; py < a.height; ++py) {
        for (int px = 0; px < a.width; ++px) {
            const int d = Difference(a, b, px, py);
            if (NearAnEdge(masks, px, py)) {
                c.worstEdge = std::max(c.worstEdge, d);
                c.meanEdge += d;
                ++edgePixels;
            } else {
                c.worstAway = std::max(c.worstAway, d);
            }
        }
    }
    if (edgePixels > 0) c.meanEdge /= edgePixels;
    return c;
}

std::vector<MaskDraw> WithShape(std::vector<MaskDraw> masks, MaskShape shape) {
    for (MaskDraw& m : masks) m.shape = shape;
    return masks;
}

TEST_F(RenderTest, DiscMaskShowsItsCopyOnlyInsideTheCircleAsTheStencilDoes) {
    // A part in two colours (red left, green right), a later part over its lower right, and the
    // copy's mask an ellipse, turned, over both.
    auto twoTone = Quad({-40, -30, 35, 60}, Color{1, 0, 0});
    const auto green = Quad({-5, -30, 35, 60}, Color{0, 1, 0});
    for (const uint32_t i : green->indices) twoTone->indices.push_back(i + 4);
    twoTone->vertices.insert(twoTone->vertices.end(), green->vertices.begin(), green->vertices.end());
    twoTone->bounds = {-40, -30, 70, 60};
    const auto later = Quad({5, -45, 40, 40}, Color{0, 0, 1});
    const auto ownSprite = Quad({-40, -30, 70, 60}, Color{0, 0, 1});
    const MaskDraw mask = DiscMask({-2, 3}, {30, 18}, 25, 5, 6);

    struct Case {
        std::string name;
        int samples;
        std::function<void(RenderList&)> copy;  // changes the copy, list.sprites[1]
        int awayTolerance;
    };
    const std::vector<Case> cases = {
        {"the copy over its part, multisampled", 4, [](RenderList&) {}, 0},
        {"the copy over its part, one sample", 1, [](RenderList&) {}, 0},
        {"a translucent copy", 4, [](RenderList& l) { l.sprites[1].color.a = 0.5f; }, 1},
        {"a copy with a sprite of its own", 4, [&](RenderList& l) { l.sprites[1].sprite = ownSprite; }, 0},
        {"a copy moved off its part", 4, [](RenderList& l) { l.sprites[1].world.m[4] = 4; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RendererSettings settings;
        settings.text = std::make_shared<TextRenderer>();
        settings.samples = c.samples;
        std::unique_ptr<GlRenderer> gl = GlRenderer::Create(settings);
        ASSERT_NE(gl, nullptr);
        RenderList list = List();
        AddPart(list, twoTone, 4);
        c.copy(list);
        list.sprites.push_back(Draw(later, 7));
        auto render = [&](MaskShape shape) {
            list.masks = {mask};
            list.masks[0].shape = shape;
            gl->Render(list);
            return gl->ReadFrame();
        };
        const Frame stencil = render(MaskShape::Sprite);
        EXPECT_EQ(gl->Stats().masksDrawn, 1);
        const Frame circle = render(MaskShape::Disc);
        EXPECT_EQ(gl->Stats().masksDrawn, 0);
        EXPECT_EQ(gl->Stats().circleClipped, 1);
        EXPECT_EQ(gl->Stats().spritesDrawn, 3);

        const Comparison diff = Compare(stencil, circle, {mask});
        EXPECT_LE(diff.worstAway, c.awayTolerance);
        // At the edge: multisampling's four coverage steps against a smooth ramp.
        EXPECT_LE(diff.worstEdge, c.samples > 1 ? 96 : 255);
        EXPECT_LE(diff.meanEdge, c.samples > 1 ? 12.0 : 4.0);
    }

    // What shows where, with the copy over its part.
    RenderList list = List();
    AddPart(list, twoTone, 4);
    list.sprites.push_back(Draw(later, 7));
    list.masks = {mask};
    const Frame f = RenderAndRead(list);
    EXPECT_TRUE(Near(At(f, -15, 3), kRed)) << At(f, -15, 3);    // inside: the copy's colours
    EXPECT_TRUE(Near(At(f, 15, 3), kGreen)) << At(f, 15, 3);    // within the ellipse's long axis
    EXPECT_TRUE(Near(At(f, -2, 25), kWhite)) << At(f, -2, 25);  // above the short axis: the part
    EXPECT_TRUE(Near(At(f, -35, -25), kWhite)) << At(f, -35, -25);
    EXPECT_TRUE(Near(At(f, 12, -8), kBlue)) << At(f, 12, -8);  // inside, but the later part is on top
}

// Three parts side by side; masks whose ranges overlap act on two copies each, so those copies
// are drawn through the stencil, and the one copy with a single disc is clipped.
TEST_F(RenderTest, DiscMasksWithOverlappingRangesEachActOnTheirOrders) {
    const auto left = Quad({-50, -50, 33, 100}, Color{1, 0, 0});
    const auto middle = Quad({-17, -50, 34, 100}, Color{0, 1, 0});
    const auto right = Quad({17, -50, 33, 100}, Color{0, 0, 1});
    const std::vector<MaskDraw> masks = {
        DiscMask({-33, 30}, {8, 8}, 0, 5, 6),  // the left copy (order 5)
        DiscMask({-17, 0}, {8, 8}, 0, 5, 8),   // the left and the middle copies
        DiscMask({17, 0}, {8, 8}, 0, 8, 9),    // the middle copy only, over the right part too
        DiscMask({33, 30}, {8, 8}, 0, 11, 12)  // the right copy
    };
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "sorted list" : "the right part first");
        RenderList list = List();
        if (!inOrder) AddPart(list, right, 10);
        AddPart(list, left, 4);
        AddPart(list, middle, 7);
        if (inOrder) AddPart(list, right, 10);
        list.masks = masks;
        const Frame f = RenderAndRead(list);
        EXPECT_EQ(renderer->Stats().circleClipped, 1);  // the right copy
        EXPECT_EQ(renderer->Stats().masksDrawn, 4);     // two for each of the other two
        EXPECT_TRUE(Near(At(f, -33, 30), kRed)) << At(f, -33, 30);
        EXPECT_TRUE(Near(At(f, -21, 0), kRed)) << At(f, -21, 0);
        EXPECT_TRUE(Near(At(f, -13, 0), kGreen)) << At(f, -13, 0);
        EXPECT_TRUE(Near(At(f, 13, 0), kGreen)) << At(f, 13, 0);
        EXPECT_TRUE(Near(At(f, 21, 0), kWhite)) << At(f, 21, 0);  // not the right copy's mask
        EXPECT_TRUE(Near(At(f, 33, 30), kBlue)) << At(f, 33, 30);
        EXPECT_TRUE(Near(At(f, 33, -30), kWhite)) << At(f, 33, -30);
        EXPECT_TRUE(Near(At(f, 0, 30), kWhite)) << At(f, 0, 30);

        list.masks = WithShape(masks, MaskShape::Sprite);
        const Frame stencil = RenderAndRead(list);
        EXPECT_EQ(renderer->Stats().circleClipped, 0);
        EXPECT_EQ(Compare(stencil, f, masks).worstAway, 0);
    }
}

// A square mask of the sprite shape covers its corners, where a disc of its bounds would not.
TEST_F(RenderTest, MaskThatIsNotADiscStillUsesTheStencil) {
    RenderList list = List();
    const auto part = Quad({-50, -50, 100, 100}, Color{1, 0, 0});
    AddPart(list, part, 4);
    MaskDraw square{Quad({-20, -20, 40, 40}, Color::White()), {}, true, 6, 5};
    list.masks = {square};
    const Frame f = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().masksDrawn, 1);
    EXPECT_EQ(renderer->Stats().circleClipped, 0);
    EXPECT_TRUE(Near(At(f, 17, 17), kRed)) << At(f, 17, 17);  // a corner of the square
    EXPECT_TRUE(Near(At(f, 25, 0), kWhite)) << At(f, 25, 0);

    list.masks[0].shape = MaskShape::Disc;
    const Frame g = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().masksDrawn, 0);
    EXPECT_TRUE(Near(At(g, 17, 17), kWhite)) << At(g, 17, 17);
    EXPECT_TRUE(Near(At(g, 0, 18), kRed)) << At(g, 0, 18);

    // A mask squashed to nothing covers nothing, drawn either way.
    for (const MaskShape shape : {MaskShape::Sprite, MaskShape::Disc}) {
        list.masks[0].shape = shape;
        list.masks[0].world = Affine2D::Zero();
        const Frame h = RenderAndRead(list);
        EXPECT_TRUE(Near(At(h, 0, 0), kWhite)) << At(h, 0, 0);
    }
}

}  // namespace
}  // namespace hueleaf::testing
