#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/log.h"
#include "render_fixture.h"

namespace hueleaf::testing {
namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST_F(RenderTest, NothingIsDrawnBeforeTheFirstFrameOrForAFrameTooLarge) {
    EXPECT_EQ(renderer->ReadFrame().width, 0);
    RenderList huge = List();
    huge.width = 1 << 20;
    Log::ScopedCapture log;
    renderer->Render(huge);
    EXPECT_TRUE(log.Contains("larger than the GPU"));
    EXPECT_EQ(renderer->ReadFrame().width, 0);
}

TEST_F(RenderTest, SpritesDrawInListOrderWithTheirMaterialsAndCamera) {
    RenderList list = List();
    // Red on the left half, a blue square drawn over its middle, a white part whose
    // SolidTint paints it green, and a renderer colour halving a white square.
    list.sprites.push_back(Draw(Quad({-50, -50, 50, 100}, Color{1, 0, 0})));
    list.sprites.push_back(Draw(Quad({-30, -10, 20, 20}, Color{0, 0, 1})));
    list.sprites.push_back(
        Draw(Quad({10, 10, 20, 20}, Color::White()), 0, MaterialMode::SolidTint, Color{0, 1, 0}));
    SpriteDraw half = Draw(Quad({10, -30, 20, 20}, Color::White()));
    half.color = Color{0.5f, 0.5f, 0.5f, 1};
    list.sprites.push_back(half);
    const Frame f = RenderAndRead(list);
    ASSERT_EQ(f.width, kSize);

    EXPECT_TRUE(Near(At(f, -40, 30), kRed)) << At(f, -40, 30);
    EXPECT_TRUE(Near(At(f, -20, 0), kBlue)) << At(f, -20, 0);
    EXPECT_TRUE(Near(At(f, 20, 20), kGreen)) << At(f, 20, 20);
    EXPECT_TRUE(Near(At(f, 20, -20), Rgba{128, 128, 128, 255})) << At(f, 20, -20);
    EXPECT_TRUE(Near(At(f, 40, 40), kBlack)) << At(f, 40, 40);

    // Moving the camera right by 20 units moves the picture left by 20 pixels.
    list.camera.position = {20, 0};
    const Frame moved = RenderAndRead(list);
    EXPECT_TRUE(Near(At(moved, 0, 20), kGreen)) << At(moved, 0, 20);
    // Halving the orthographic size doubles everything around the centre.
    list.camera.position = {};
    list.camera.orthographicSize = kSize / 4.0f;
    const Frame zoomed = RenderAndRead(list);
    EXPECT_TRUE(Near(At(zoomed, 45, 45), kGreen)) << At(zoomed, 45, 45);
}

TEST_F(RenderTest, WorldTransformPlacesTheSpriteAndRotates) {
    RenderList list = List();
    SpriteDraw d = Draw(Quad({0, 0, 20, 10}, Color{0, 1, 0}));
    d.world.m = {0, 1, -1, 0, -10, 5};  // quarter turn counter-clockwise, then moved to (-10, 5)
    list.sprites.push_back(d);
    const Frame f = RenderAndRead(list);
    EXPECT_TRUE(Near(At(f, -15, 20), kGreen)) << At(f, -15, 20);  // (5, 15) after the turn
    EXPECT_TRUE(Near(At(f, 5, 7), kBlack)) << At(f, 5, 7);        // where it was unturned
}

TEST_F(RenderTest, GradientTextureShowsAcrossTheSpriteAndTintMultiplies) {
    // A gradient tile (batched through the atlas) and a texture too wide for the atlas (drawn alone).
    for (const int width : {2, 1500}) {
        auto gradient = std::make_shared<Texture>(width, 1);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = gradient->Pixel(x, 0);
            const bool red = x < width / 2;
            p[0] = red ? 255 : 0;
            p[2] = red ? 0 : 255;
            p[3] = 255;
        }
        auto sprite = Quad({-40, -10, 80, 20}, Color::White());
        for (auto& v : sprite->vertices) {
            v.textured = 1;
            v.uv = {v.position.x < 0 ? 0.25f : 0.75f, 0.5f};
        }
        sprite->texture = gradient;
        RenderList list = List();
        list.sprites.push_back(Draw(sprite));
        Frame f = RenderAndRead(list);
        const Rgba left = At(f, -39, 0), middle = At(f, 0, 0), right = At(f, 39, 0);
        EXPECT_TRUE(Near(left, kRed, 8)) << width << " " << left;
        EXPECT_TRUE(Near(right, kBlue, 8)) << width << " " << right;
        if (width == 2) {  // the tile's two texels blend across the middle
            EXPECT_TRUE(middle.r > 90 && middle.r < 165 && middle.b > 90 && middle.b < 165) << middle;
        }

        // The highlight look of an uncoloured gradient part: SolidTint ignores the gradient.
        list.sprites[0].material = {"gray", MaterialMode::SolidTint, Color{0.5f, 0.5f, 0.5f}};
        f = RenderAndRead(list);
        EXPECT_TRUE(Near(At(f, -39, 0), Rgba{128, 128, 128, 255})) << width << " " << At(f, -39, 0);
        EXPECT_TRUE(Near(At(f, 39, 0), Rgba{128, 128, 128, 255})) << width << " " << At(f, 39, 0);
    }
}

TEST_F(RenderTest, AGrowingGradientAtlasKeepsWhereEveryTexelIsSampled) {
    // A gradient that varies along both axes, so that a sample taken anywhere else shows.
    auto pattern = std::make_shared<Texture>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = pattern->Pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(y * 4);
            p[2] = static_cast<uint8_t>((x * 7 + y * 3) % 256), p[3] = 255;
        }
    auto textured = [](std::shared_ptr<Texture> texture, Rect rect) {
        auto sprite = Quad(rect, Color::White());
        for (auto& v : sprite->vertices) {
            v.textured = 1;
            v.uv = {v.position.x < rect.center().x ? 0.1f : 0.9f,
                    v.position.y < rect.center().y ? 0.85f : 0.2f};
        }
        sprite->texture = std::move(texture);
        return sprite;
    };
    RenderList list = List();
    list.sprites.push_back(Draw(textured(pattern, {-45, -45, 90, 90})));
    const Frame before = RenderAndRead(list);

    // Tiles that take more rows than the atlas's texture first holds: it grows under the first.
    RenderList more = list;
    for (int i = 0; i < 8; ++i) {
        auto wide = std::make_shared<Texture>(1000, 200);
        std::fill(wide->rgba.begin(), wide->rgba.end(), static_cast<uint8_t>(40 + i));
        more.sprites.push_back(Draw(textured(wide, {-50.0f + i, -50, 1, 1}), i + 1));
    }
    renderer->Render(more);
    EXPECT_EQ(renderer->Stats().drawCalls, 1);  // all of them from the atlas, in one batch
    renderer->Invalidate();
    const Frame after = RenderAndRead(list);
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    EXPECT_TRUE(after.rgba == before.rgba);
}

TEST_F(RenderTest, OneSpriteDrawnTwiceInAFrameKeepsBothLooks) {
    // A sprite's batch slot holds one state per frame: the second draw must keep its own.
    auto square = Quad({-10, -10, 20, 20}, Color::White());
    RenderList list = List();
    SpriteDraw left = Draw(square, 0, MaterialMode::SolidTint, Color{1, 0, 0});
    left.world.m[4] = -25;
    SpriteDraw right = Draw(square, 1, MaterialMode::SolidTint, Color{0, 0, 1});
    right.world.m[4] = 25;
    list.sprites = {left, right};
    const Frame f = RenderAndRead(list);
    EXPECT_TRUE(Near(At(f, -25, 0), kRed)) << At(f, -25, 0);
    EXPECT_TRUE(Near(At(f, 25, 0), kBlue)) << At(f, 25, 0);
}

// Two parts as the colouring scene draws them mid-reveal: each part (order s) under its coloured
// copy (s + 1, only inside masks), each copy under its own circle mask with range (s, s + 2].
TEST_F(RenderTest, MaskedCopyShowsOnlyInsideItsOwnMask) {
    RenderList list = List();
    auto left = Quad({-50, -50, 50, 100}, Color::White());
    auto right = Quad({0, -50, 50, 100}, Color::White());
    list.sprites.push_back(Draw(left, 4));
    SpriteDraw leftCopy = Draw(Quad({-50, -50, 50, 100}, Color{1, 0, 0}), 5);
    leftCopy.maskInteraction = MaskInteraction::VisibleInsideMask;
    list.sprites.push_back(leftCopy);
    list.sprites.push_back(Draw(right, 7));
    // The right copy reaches over the left part too: only its own mask may show it.
    SpriteDraw rightCopy = Draw(Quad({-50, -50, 100, 100}, Color{0, 0, 1}), 8);
    rightCopy.maskInteraction = MaskInteraction::VisibleInsideMask;
    list.sprites.push_back(rightCopy);

    MaskDraw leftMask{Disc({-25, 0}, 10, Color::White()), {}, true, 6, 5};
    MaskDraw rightMask{Disc({25, 0}, 10, Color::White()), {}, true, 9, 8};
    // A mask over the left part acting on the right copy's order.
    MaskDraw strayMask{Disc({-25, 30}, 8, Color::White()), {}, true, 9, 8};
    list.masks = {leftMask, rightMask, strayMask};
    const Frame f = RenderAndRead(list);

    EXPECT_TRUE(Near(At(f, -25, 0), kRed)) << At(f, -25, 0);        // inside the left mask
    EXPECT_TRUE(Near(At(f, -25, -15), kWhite)) << At(f, -25, -15);  // left part, outside masks
    EXPECT_TRUE(Near(At(f, 25, 0), kBlue)) << At(f, 25, 0);
    EXPECT_TRUE(Near(At(f, 25, 15), kWhite)) << At(f, 25, 15);
    EXPECT_TRUE(Near(At(f, -25, 30), kBlue)) << At(f, -25, 30);  // the stray mask shows the blue copy
    EXPECT_TRUE(Near(At(f, -5, 0), kWhite)) << At(f, -5, 0);     // between the masks: plain parts

    // A mask without a custom range acts on every masked sprite.
    list.masks = {MaskDraw{Disc({0, 0}, 10, Color::White()), {}, false, 0, 0}};
    const Frame g = RenderAndRead(list);
    EXPECT_TRUE(Near(At(g, 0, 0), kBlue)) << At(g, 0, 0);  // the later copy is on top
    EXPECT_TRUE(Near(At(g, -25, 0), kWhite)) << At(g, -25, 0);

    // No masks: masked copies are not drawn at all.
    list.masks.clear();
    const Frame h = RenderAndRead(list);
    EXPECT_TRUE(Near(At(h, 0, 0), kWhite)) << At(h, 0, 0);
}

TEST_F(RenderTest, ManyRevealsAtOnceKeepEachMaskToItsCopy) {
    // More mask sets than stencil values: the renderer must clear and reuse them correctly. Disc
    // masks do without the stencil, each copy clipped to its own circle.
    for (const MaskShape shape : {MaskShape::Sprite, MaskShape::Disc}) {
        RenderList list = List();
        constexpr int kParts = 300;
        for (int i = 0; i < kParts; ++i) {
            const float x = -45.0f + static_cast<float>(i % 10) * 10.0f;
            const int s = 4 + 3 * i;
            list.sprites.push_back(Draw(Quad({-50, -50, 100, 100}, Color::White()), s));
            const Color c = i == kParts - 1 ? Color{0, 0, 1} : Color{1, 0, 0};
            SpriteDraw copy = Draw(Quad({-50, -50, 100, 100}, c), s + 1);
            copy.maskInteraction = MaskInteraction::VisibleInsideMask;
            list.sprites.push_back(copy);
            // Only the last part's mask is placed where the check looks.
            const Vector2 centre = i == kParts - 1 ? Vector2{0, 40} : Vector2{x, -40};
            list.masks.push_back(
                MaskDraw{Disc(centre, 3, Color::White(), 12), {}, true, s + 2, s + 1, shape});
        }
        const Frame f = RenderAndRead(list);
        if (shape == MaskShape::Sprite) {
            EXPECT_GT(renderer->Stats().stencilClears, 0);
        } else {
            EXPECT_EQ(renderer->Stats().masksDrawn, 0);
            EXPECT_EQ(renderer->Stats().circleClipped, kParts);
        }
        EXPECT_TRUE(Near(At(f, 0, 40), kBlue)) << At(f, 0, 40);
        // Every other part's copy is hidden below later full-size white parts, except the last.
        EXPECT_TRUE(Near(At(f, -45, -40), kWhite)) << At(f, -45, -40);
    }
}

TEST_F(RenderTest, StillSpritesUploadNoVerticesAfterTheFirstFrame) {
    RenderList list = List();
    auto a = Quad({-40, -40, 20, 20}, Color{1, 0, 0});
    auto b = Disc({20, 20}, 10, Color{0, 0, 1});
    list.sprites = {Draw(a), Draw(b)};
    renderer->Render(list);
    EXPECT_EQ(renderer->Stats().verticesUploaded, a->vertices.size() + b->vertices.size());

    // Material and colour changes reuse the buffers; the kept layer redraws the changed sprite alone.
    list.sprites[0].material = {"white", MaterialMode::SolidTint, Color::White()};
    renderer->Render(list);
    EXPECT_EQ(renderer->Stats().verticesUploaded, 0u);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 1);
    EXPECT_FALSE(renderer->Stats().layerWhole);

    // A new mesh (new id) is uploaded, the other one is not.
    auto c = Quad({-40, 20, 20, 20}, Color{0, 1, 0});
    list.sprites[1] = Draw(c);
    const Frame f = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().verticesUploaded, c->vertices.size());
    EXPECT_TRUE(Near(At(f, -30, 30), kGreen)) << At(f, -30, 30);

    // Buffers of sprites nobody holds any more are released.
    b.reset();
    for (int i = 0; i < 130; ++i) renderer->Render(list);
    EXPECT_EQ(renderer->Stats().meshesCached, 2u);  // a and c

    // Sprites that trade places keep their buffers and each still draws its own mesh.
    std::swap(list.sprites[0], list.sprites[1]);
    const Frame swapped = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().verticesUploaded, 0u);
    EXPECT_TRUE(Near(At(swapped, -30, 30), kGreen)) << At(swapped, -30, 30);
    EXPECT_TRUE(Near(At(swapped, -30, -30), kWhite)) << At(swapped, -30, -30);  // a, now SolidTint white

    // A sprite dropped from the end of a shorter list is let go as well.
    list.sprites.pop_back();
    a.reset();
    for (int i = 0; i < 130; ++i) renderer->Render(list);
    EXPECT_EQ(renderer->Stats().meshesCached, 1u);  // c
}

TEST_F(RenderTest, TensOfThousandsOfSpritesAndAMeshOfManyVerticesDrawInBatches) {
    // Below, a mesh of 90,000 vertices (more than 16-bit indices reach) covering the lower half in
    // blue; over the upper half 70,000 small sprites, more than 65,536, so the last ones' slots
    // need a vertex's third slot byte. Sprite i covers cell i % 100 (10 x 5 units) in a tint of its
    // own: the cells show sprites 69,900..69,999, drawn from the states of their own slots.
    RenderList list = List();
    auto mesh = std::make_shared<Sprite>();
    constexpr int kSide = 300;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            mesh->vertices.push_back({{-50.0f + 100.0f * x / (kSide - 1), -50.0f + 50.0f * y / (kSide - 1)},
                                      Color{0, 0, 1},
                                      {},
                                      0});
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const auto at = static_cast<uint32_t>(y * kSide + x);
            mesh->indices.insert(mesh->indices.end(),
                                 {at, at + 1, at + kSide + 1, at, at + kSide + 1, at + kSide});
        }
    mesh->bounds = {-50, -50, 100, 50};
    list.sprites.push_back(Draw(mesh));
    constexpr int kSprites = 70000;
    std::vector<std::shared_ptr<Sprite>> cells;
    auto tintOf = [](int i) {
        return Color{static_cast<float>(i % 100) / 99.0f, i >= kSprites - 100 ? 1.0f : 0.0f, 0};
    };
    for (int i = 0; i < kSprites; ++i) {
        cells.push_back(Quad({0, 0, 10, 5}, Color::White()));
        SpriteDraw draw = Draw(cells.back(), 0, MaterialMode::SolidTint, tintOf(i));
        draw.world = Affine2D::Translation(-50.0f + 10.0f * static_cast<float>(i % 10),
                                           5.0f * static_cast<float>(i / 10 % 10));
        list.sprites.push_back(draw);
    }
    const Frame f = RenderAndRead(list);
    EXPECT_LT(renderer->Stats().drawCalls, 1000);
    // 318,802 triangles: the pacer set fences to keep the GPU's queue short (one after the mesh's
    // draw, more after steps of the small sprites' batches).
    EXPECT_GE(renderer->Stats().gpuSteps, 2u);
    for (int cell = 0; cell < 100; ++cell) {
        const float x = -45.0f + 10.0f * static_cast<float>(cell % 10),
                    y = 2.5f + 5.0f * static_cast<float>(cell / 10);
        const Color c = tintOf(kSprites - 100 + cell);
        const Rgba want{static_cast<int>(std::lround(c.r * 255)), 255, 0, 255};
        EXPECT_TRUE(Near(At(f, x, y), want)) << "cell " << cell << ": " << At(f, x, y);
    }
    for (const float x : {-45.0f, 0.0f, 45.0f})
        for (const float y : {-45.0f, -2.0f})  // vertex rows 30 and 287: indices below and above 65,536
            EXPECT_TRUE(Near(At(f, x, y), kBlue)) << x << ", " << y << ": " << At(f, x, y);
    // A small frame waits for nothing.
    RenderList small = List();
    small.sprites.push_back(Draw(Quad({-10, -10, 20, 20}, Color{1, 0, 0})));
    renderer->Render(small);
    EXPECT_EQ(renderer->Stats().gpuSteps, 0u);
}

TEST_F(RenderTest, SpritesOutsideTheViewAreNotDrawn) {
    RenderList list = List();
    list.sprites.push_back(Draw(Quad({-10, -10, 20, 20}, Color{1, 0, 0})));  // in the middle
    list.sprites.push_back(Draw(Quad({40, -10, 30, 20}, Color{0, 1, 0})));   // across the right edge
    list.sprites.push_back(Draw(Quad({60, 20, 10, 10}, Color{0, 0, 1})));    // right of the view
    SpriteDraw turned = Draw(Quad({0, 0, 10, 10}, Color::White()));          // turned into the corner
    turned.world = Compose(Affine2D::Translation(-50, 40), Affine2D::RotationAbout({0, 0}, 45));
    list.sprites.push_back(turned);
    // A part above the view with its reveal's copy inside a disc: neither is drawn.
    auto part = Quad({-10, 60, 20, 20}, Color::White());
    list.sprites.push_back(Draw(part, 1));
    SpriteDraw copy = Draw(part, 2, MaterialMode::SolidTint, Color{0, 0, 1});
    copy.maskInteraction = MaskInteraction::VisibleInsideMask;
    list.sprites.push_back(copy);
    MaskDraw disc;
    disc.sprite = Quad({-10, 60, 20, 20}, Color::White());
    disc.shape = MaskShape::Disc;
    disc.customRange = true;
    disc.backSortingOrder = 2;
    disc.frontSortingOrder = 3;
    list.masks.push_back(disc);

    const Frame f = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().spritesDrawn, 3);
    EXPECT_EQ(renderer->Stats().spritesCulled, 3);
    EXPECT_TRUE(Near(At(f, 0, 0), kRed)) << At(f, 0, 0);
    EXPECT_TRUE(Near(At(f, 48, 0), kGreen)) << At(f, 48, 0);
    EXPECT_TRUE(Near(At(f, -50, 47), kWhite)) << At(f, -50, 47);

    // Panned right and up, the sprites beyond the edges come into view and draw as before.
    list.camera.position = {30, 40};
    const Frame panned = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().spritesCulled, 1);  // the turned one, now left of the view
    EXPECT_TRUE(Near(At(panned, 35, -15), kBlue)) << At(panned, 35, -15);
    EXPECT_TRUE(Near(At(panned, -30, 30), kBlue)) << At(panned, -30, 30);  // the copy over its part
    EXPECT_TRUE(Near(At(panned, 20, -40), kGreen)) << At(panned, 20, -40);
}

TEST_F(RenderTest, AFrameThatShowsTheLastOneAgainIsNotDrawn) {
    RenderList list = List();
    auto a = Quad({-40, -40, 20, 20}, Color{1, 0, 0});
    list.sprites = {Draw(a)};
    UiDraw label;
    label.kind = UiDraw::Kind::Text;
    label.text = {{10, 10, 200, 40}, "Готово", 24};
    list.ui = {label};
    ASSERT_TRUE(renderer->Render(list));
    const Frame first = renderer->ReadFrame();

    EXPECT_FALSE(renderer->Render(list));
    EXPECT_TRUE(renderer->Stats().unchanged);
    EXPECT_EQ(renderer->Stats().drawCalls, 0);
    EXPECT_EQ(renderer->ReadFrame().rgba, first.rgba);

    // Any change that shows is drawn: a colour, a moved camera, a text, the frame's size.
    struct Change {
        const char* what;
        std::function<void(RenderList&)> apply;
    };
    const Change changes[] = {
        {"sprite colour",
         [](RenderList& l) {
             l.sprites[0].color = Color{0, 1, 0};
         }},
        {"material tint",
         [](RenderList& l) {
             l.sprites[0].material.tint = Color{0, 0, 1};
         }},
        {"camera", [](RenderList& l) { l.camera.position.x += 1; }},
        {"text", [](RenderList& l) { l.ui[0].text.text = "Ещё"; }},
        {"size", [](RenderList& l) { l.width -= 2; }},
    };
    for (const Change& c : changes) {
        RenderList changed = list;
        c.apply(changed);
        EXPECT_TRUE(renderer->Render(changed)) << c.what;
        EXPECT_FALSE(renderer->Render(changed)) << c.what;
        EXPECT_TRUE(renderer->Render(list)) << c.what;
    }
    EXPECT_EQ(renderer->ReadFrame().rgba, first.rgba);

    // A window that lost its contents gets the frame again.
    renderer->Invalidate();
    EXPECT_TRUE(renderer->Render(list));
    EXPECT_EQ(renderer->ReadFrame().rgba, first.rgba);
}

// A part's mesh and gradient, which only the renderer reads, go from the CPU once batched (the
// arrays of a plain one, the texels of a textured one); every way the sprite is drawn after that
// (batched in a new chunk, a second time in one frame, inside a stencil mask, as a UI image) must
// give the frames a sprite keeping them gives.
TEST_F(RenderTest, AGpuOnlySpriteFreesItsCopiesOnceBatchedAndDrawsAsBefore) {
    struct Case {
        int segments;
        bool textured;
    };
    // A fan of few vertices (16-bit indices kept), one of more than 16 bits can index, a gradient.
    for (const Case c : {Case{96, false}, Case{70000, false}, Case{96, true}}) {
        SCOPED_TRACE(c.segments + (c.textured ? 1 : 0));
        auto kept = Disc({0, 0}, 30, Color{0.2f, 0.6f, 0.9f}, c.segments);
        if (c.textured) {
            auto gradient = std::make_shared<Texture>(7, 5);
            for (size_t k = 0; k < gradient->rgba.size(); ++k)
                gradient->rgba[k] = static_cast<uint8_t>(k * 37 + 11);
            for (auto& v : kept->vertices) {
                v.textured = 1;
                v.uv = {(v.position.x + 30.0f) / 60.0f, (30.0f - v.position.y) / 60.0f};
            }
            kept->texture = gradient;
        }
        auto freed = std::make_shared<Sprite>(*kept);
        freed->id = NextGraphicsId();
        freed->gpuOnly = true;
        if (c.textured) {
            auto own = std::make_shared<Texture>(*kept->texture);
            own->id = NextGraphicsId();
            freed->texture = own;
        }
        const auto frames = [&](GlRenderer& r, const std::shared_ptr<const Sprite>& sprite) {
            std::vector<Frame> out;
            auto render = [&](const RenderList& list) {
                r.Render(list);
                out.push_back(r.ReadFrame());
            };
            RenderList list = List();
            list.sprites = {Draw(sprite)};
            render(list);
            if (sprite == freed) {
                // A textured mesh keeps its arrays: the batch holds its coordinates in the atlas.
                EXPECT_EQ(freed->meshReleased, !c.textured);
                EXPECT_EQ(freed->vertices.empty(), !c.textured);
                EXPECT_EQ(freed->indices.empty(), !c.textured);
                if (c.textured) {
                    EXPECT_TRUE(freed->texture->pixelsReleased);
                    EXPECT_TRUE(freed->texture->rgba.empty());
                }
            }
            // Another sprite before it: a new chunk of the two.
            list.sprites.insert(list.sprites.begin(), Draw(Quad({-45, -45, 20, 20}, Color{1, 0, 0})));
            render(list);
            // The same sprite again, moved: not batchable twice in a frame, drawn on its own.
            SpriteDraw again = Draw(sprite, 1, MaterialMode::SolidTint, Color{0, 1, 0});
            again.world.m[4] = 12.5f;
            again.world.m[5] = -7.25f;
            list.sprites.push_back(again);
            render(list);
            // Inside a mask that is not a disc: the stencil.
            SpriteDraw masked = Draw(sprite, 2, MaterialMode::VertexColors, Color{1, 1, 1, 0.5f});
            masked.maskInteraction = MaskInteraction::VisibleInsideMask;
            masked.world.m[4] = -9.0f;
            list.sprites.push_back(masked);
            list.masks = {MaskDraw{Quad({-20, -5, 30, 25}, Color::White()), {}, false, 0, 0}};
            render(list);
            // As a UI image.
            UiDraw icon;
            icon.image.rect = {60, 60, 35, 30};
            icon.image.sprite = sprite;
            list.ui = {icon};
            render(list);
            return out;
        };
        const std::vector<Frame> expected = frames(*renderer, kept);
        auto other = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
        ASSERT_NE(other, nullptr);
        Log::ScopedCapture log;
        const std::vector<Frame> got = frames(*other, freed);
        EXPECT_FALSE(log.Contains("left"));
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rgba, expected[i].rgba) << "frame " << i;
        EXPECT_EQ(kept->vertices.size(), static_cast<size_t>(c.segments) + 1);
    }
}

TEST_F(RenderTest, BrokenMeshIsLoggedAndSkipped) {
    auto broken = Quad({-10, -10, 20, 20}, Color{1, 0, 0});
    broken->indices = {0, 1, 7};
    RenderList list = List();
    list.sprites.push_back(Draw(broken));
    Log::ScopedCapture log;
    const Frame f = RenderAndRead(list);
    EXPECT_TRUE(log.Contains("indices outside its vertices"));
    EXPECT_TRUE(Near(At(f, 0, 0), kBlack));
}

TEST_F(RenderTest, UiImagesDrawInScreenPixelsOverTheWorld) {
    RenderList list = List();
    list.sprites.push_back(Draw(Quad({-50, -50, 100, 100}, Color{1, 0, 0})));
    UiDraw bar;  // a strip along the bottom of the screen
    bar.image.rect = {0, 0, 100, 10};
    bar.image.color = Color{0, 0, 1};
    UiDraw fill;  // a quarter of a radial fill: the top-right quarter of its rect
    fill.image.rect = {20, 40, 60, 40};
    fill.image.color = Color{0, 1, 0};
    fill.image.radialFill = true;
    fill.image.fillAmount = 0.25f;
    UiDraw icon;  // a sprite keeping its aspect, turned a quarter
    icon.image.rect = {80, 80, 20, 10};
    icon.image.sprite = Quad({0, 0, 4, 2}, Color::White());
    icon.image.rotationDegrees = 90;
    UiDraw away = bar;  // scrolled out of the frame: not drawn
    away.image.rect.x = -200;
    list.ui = {bar, fill, icon, away};
    const Frame f = RenderAndRead(list);
    EXPECT_EQ(renderer->Stats().uiDrawn, 3);

    EXPECT_TRUE(Near(AtScreen(f, 50, 5), kBlue)) << AtScreen(f, 50, 5);
    EXPECT_TRUE(Near(AtScreen(f, 50, 15), kRed)) << AtScreen(f, 50, 15);
    EXPECT_TRUE(Near(AtScreen(f, 65, 70), kGreen)) << AtScreen(f, 65, 70);
    EXPECT_TRUE(Near(AtScreen(f, 35, 70), kRed)) << AtScreen(f, 35, 70);  // top-left quarter: not filled
    EXPECT_TRUE(Near(AtScreen(f, 65, 50), kRed)) << AtScreen(f, 65, 50);  // bottom-right: not filled
    // Turned about its centre (90, 85): 10 wide and 20 tall.
    EXPECT_TRUE(Near(AtScreen(f, 90, 93), kWhite)) << AtScreen(f, 90, 93);
    EXPECT_TRUE(Near(AtScreen(f, 82, 85), kRed)) << AtScreen(f, 82, 85);
}

TEST_F(RenderTest, TexturesLetGoOfAreFreedAfterAFewDozenUploadsNotOnlyEveryFewSeconds) {
    // A scrolled grid: each frame draws a new thumbnail and drops the last one.
    size_t most = 0;
    for (int frame = 0; frame < 100; ++frame) {
        auto texture = std::make_shared<Texture>(8, 8);
        std::fill(texture->rgba.begin(), texture->rgba.end(), uint8_t{200});
        RenderList list = List();
        UiDraw thumbnail;
        thumbnail.image.rect = {10, 10, 40, 40};
        thumbnail.image.sprite = Sprite::FromTexture(texture, {0, 0}, 1.0f, "thumbnail");
        list.ui = {thumbnail};
        renderer->Render(list);
        most = std::max(most, renderer->GpuObjects().textures);
    }
    EXPECT_LE(most, 33u) << "gone textures stay on the GPU until a sweep";
}

// A scroll view's content: rows clipped to the viewport (x 10..90, y 30..70) are drawn only inside
// it, an unclipped item after them is drawn whole, and a clip wholly off the frame draws nothing.
// The last item is clipped, so a scissor left on would also cut the frame's resolve and leave the
// previous frame's pixels outside the viewport. Probes keep 2 pixels from the clip's edges:
// llvmpipe's scissor lets half a pixel's samples through on its left and bottom edges.
TEST_F(RenderTest, ClippedUiDrawsOnlyInsideItsClipRect) {
    RenderList before = List();
    before.camera.background = Color{1, 1, 1};
    RenderAndRead(before);

    RenderList list = List();
    const Rect viewport{10, 30, 80, 40};
    auto row = [&](Rect rect, Color color, Rect clip) {
        UiDraw d;
        d.image.rect = rect;
        d.image.color = color;
        d.clipped = true;
        d.clipRect = clip;
        return d;
    };
    UiDraw label;  // not under the mask
    label.image.rect = {0, 0, 100, 10};
    label.image.color = Color{0, 1, 0};
    list.ui = {row({0, 50, 100, 40}, Color{1, 0, 0}, viewport),             // sticks out above and sideways
               row({0, 0, 100, 20}, Color{1, 0, 0}, {-300, -300, 50, 50}),  // clip off the frame
               label, row({0, 20, 100, 30}, Color{0, 0, 1}, viewport)};     // sticks out below
    const Frame f = RenderAndRead(list);

    struct Case {
        float x, y;
        Rgba expected;
    } cases[] = {
        {50, 60, kRed},   {12, 68, kRed},   {50, 75, kBlack}, {5, 60, kBlack},  {95, 60, kBlack},
        {50, 40, kBlue},  {88, 32, kBlue},  {50, 25, kBlack}, {50, 5, kGreen},  {5, 5, kGreen},
        {50, 15, kBlack}, {50, 95, kBlack}, {8, 45, kBlack},  {92, 45, kBlack},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(AtScreen(f, c.x, c.y), c.expected))
            << c.x << "," << c.y << ": " << AtScreen(f, c.x, c.y);
}

// Ink pixels (alpha-weighted white on black) inside the frame.
int Ink(const Frame& f) {
    int ink = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) ink += f.Pixel(x, y)[0] > 128 ? 1 : 0;
    return ink;
}

TEST_F(RenderTest, RussianTextShowsItsLettersAndIsRenderedOnce) {
    auto text = [&](const std::string& s) {
        RenderList list = List();
        UiDraw t;
        t.kind = UiDraw::Kind::Text;
        t.text = {{0, 30, 100, 40}, s, 20, Color::White()};
        list.ui.push_back(t);
        return RenderAndRead(list);
    };
    const Frame russian = text("Ждём");
    EXPECT_EQ(renderer->Stats().textsRendered, 1);
    EXPECT_GT(Ink(russian), 40);
    // Glyphs the font lacks come out as identical boxes; real letters differ from each other.
    const Frame missing = text("\uE000\uE000\uE000\uE000");
    const Frame other = text("Плюс");
    EXPECT_NE(russian.rgba, missing.rgba);
    EXPECT_NE(russian.rgba, other.rgba);
    const Frame again = text("Ждём");
    EXPECT_EQ(renderer->Stats().textsRendered, 0);
    EXPECT_EQ(again.rgba, russian.rgba);

    const Vector2 size = renderer->MeasureText("Ждём", 20, false);
    EXPECT_GT(size.x, 30);
    EXPECT_LT(size.x, 80);
    EXPECT_GT(size.y, 18);
    EXPECT_GT(renderer->MeasureText("Ждём", 20, true).x, size.x);
}

TEST_F(RenderTest, TextAlignsInsideItsRect) {
    RenderList list = List();
    for (TextAlign align : {TextAlign::Left, TextAlign::Right}) {
        UiDraw t;
        t.kind = UiDraw::Kind::Text;
        t.text = {{0, 0, 100, 100}, "Ш", 20, Color::White(), align};
        list.ui = {t};
        const Frame f = RenderAndRead(list);
        int inkLeft = 0, inkRight = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) (x < 50 ? inkLeft : inkRight) += f.Pixel(x, y)[0] > 128;
        if (align == TextAlign::Left) {
            EXPECT_GT(inkLeft, 0);
            EXPECT_EQ(inkRight, 0);
        } else {
            EXPECT_EQ(inkLeft, 0);
            EXPECT_GT(inkRight, 0);
        }
    }
}

}  // namespace
}  // namespace hueleaf::testing

namespace hueleaf {
namespace {

TEST(RenderText, UnreadableFontFileIsLoggedAndDrawsNothing) {
    FontSettings settings;
    settings.regularFile = "/nonexistent/font.ttf";
    TextRenderer text(settings);
    Log::ScopedCapture log;
    EXPECT_EQ(text.Render("Привет", 20, false, TextAlign::Center).width, 0);
    EXPECT_EQ(text.Measure("Привет", 20, false).x, 0.0f);
    EXPECT_TRUE(log.Contains("cannot open /nonexistent/font.ttf"));
}

}  // namespace
}  // namespace hueleaf
