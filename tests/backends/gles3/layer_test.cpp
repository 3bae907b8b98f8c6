// The kept layer against the whole redraw: a sequence of frames drawn by two renderers, one
// keeping the world's layer and one drawing every frame from scratch, must give the same pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "render_fixture.h"

namespace hueleaf::testing {
namespace {

// The pixels away from edges where frame `a` differs from `b` by more than `tolerance` in some
// channel. A pixel lies away from edges when its 3 x 3 neighbourhood in `b` is of one colour: an
// edge's antialiased pixels may take a sample more or less from rounding.
int DifferingPixels(const Frame& a, const Frame& b, int tolerance = 1) {
    if (a.width != b.width || a.height != b.height) return -1;
    const auto channel = [](const Frame& f, int x, int y, int k) {
        return static_cast<int>(f.Pixel(x, y)[k]);
    };
    int differing = 0;
    for (int y = 1; y + 1 < a.height; ++y) {
        for (int x = 1; x + 1 < a.width; ++x) {
            bool differs = false, flat = true;
            for (int k = 0; k < 4; ++k) {
                differs = differs || std::abs(channel(a, x, y, k) - channel(b, x, y, k)) > tolerance;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        flat = flat && std::abs(channel(b, x + dx, y + dy, k) - channel(b, x, y, k)) <= 2;
            }
            if (differs && flat) ++differing;
        }
    }
    return differing;
}

class LayerTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The tests of the crisp layer draw every camera move at once, as a settled layer does.
        RendererSettings crisp;
        crisp.text = std::make_shared<TextRenderer>();
        crisp.settleFrames = 0;
        renderer = GlRenderer::Create(crisp);
        ASSERT_NE(renderer, nullptr);
        RendererSettings whole;
        whole.text = std::make_shared<TextRenderer>();
        whole.keepLayer = false;
        redrawn = GlRenderer::Create(whole);
        ASSERT_NE(redrawn, nullptr);
    }

    // A picture of 100 small parts in rows (quads and discs over them), with ids as the engine gives.
    static RenderList Picture() {
        RenderList list = List();
        list.camera.background = Color{0.96f, 0.95f, 0.93f, 1.0f};
        uint64_t id = 1;
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 10; ++column) {
                const float x = -50.0f + 10.0f * column, y = -50.0f + 10.0f * row;
                const Color c{0.1f * column, 0.1f * row, 0.5f, 1.0f};
                SpriteDraw part = Draw((row + column) % 3 == 0 ? Disc({x + 5, y + 5}, 6.5f, c, 24)
                                                               : Quad({x + 1, y + 1, 8.3f, 8.3f}, c));
                part.objectId = id++;
                list.sprites.push_back(part);
            }
        }
        UiDraw button;
        button.image.rect = {4, 4, 30, 12};
        button.image.color = Color{1, 1, 1, 0.8f};
        list.ui.push_back(button);
        UiDraw label;
        label.kind = UiDraw::Kind::Text;
        label.text = {{20, 70, 60, 20}, "Готово", 16, Color::White()};
        list.ui.push_back(label);
        return list;
    }

    std::unique_ptr<GlRenderer> redrawn;
};

TEST_F(LayerTest, KeptLayerDrawsTheFramesAWholeRedrawDraws) {
    RenderList list = Picture();
    const size_t revealed = 44;  // the part the reveal colours
    auto mask = Quad({-1, -1, 2, 2}, Color::White());
    const Vector2 tap{-7.5f, -7.0f};
    struct Step {
        std::string what;
        std::function<void(RenderList&, int)> apply;
        bool whole;            // the layer is redrawn whole
        bool shifted = false;  // the layer is moved by whole pixels
    };
    auto grow = [&](RenderList& l, int frame) {
        if (l.masks.empty()) {
            SpriteDraw copy = l.sprites[revealed];
            copy.objectId = 1000;
            copy.sortingOrder = 1;
            copy.material = {"revealed", MaterialMode::SolidTint, Color{0.9f, 0.2f, 0.1f, 1}};
            copy.maskInteraction = MaskInteraction::VisibleInsideMask;
            l.sprites.push_back(copy);
            MaskDraw disc;
            disc.sprite = mask;
            disc.shape = MaskShape::Disc;
            disc.customRange = true;
            disc.backSortingOrder = 1;
            disc.frontSortingOrder = 2;
            l.masks.push_back(disc);
        }
        const float r = 1.5f * static_cast<float>(frame);
        l.masks[0].world = Affine2D::ScaleOffset(r, r, tap.x, tap.y);
    };
    std::vector<Step> steps = {
        {"first frame", [](RenderList&, int) {}, true},
        {"the UI alone",
         [](RenderList& l, int) {
             l.ui[0].image.color = Color{0, 0, 0, 0.5f};
         },
         false},
        {"the UI moves off the world it covered",
         [](RenderList& l, int) {
             l.ui[0].image.rect.x += 40;
             l.ui[1].text.text = "Ещё";
         },
         false},
    };
    for (int frame = 1; frame <= 6; ++frame) steps.push_back({"reveal growing", grow, false});
    steps.push_back(
        {"reveal ends",
         [&](RenderList& l, int) {
             l.sprites.pop_back();
             l.masks.clear();
             l.sprites[revealed].material = {"done", MaterialMode::SolidTint, Color{0.9f, 0.2f, 0.1f, 1}};
         },
         false});
    steps.push_back({"a part changes colour",
                     [](RenderList& l, int) {
                         l.sprites[12].color = Color{1, 1, 0, 1};
                     },
                     false});
    steps.push_back({"a part moves",
                     [](RenderList& l, int) { l.sprites[57].world = Affine2D::Translation(3, -2); }, false});
    steps.push_back({"the camera pans",
                     [](RenderList& l, int) {
                         l.camera.position = {6, -4};
                     },
                     false, true});
    steps.push_back({"the camera pans while a part changes",
                     [](RenderList& l, int) {
                         l.camera.position = {-3, -4};
                         l.sprites[33].color = Color{0, 1, 1, 1};
                     },
                     false, true});
    steps.push_back({"the camera pans by half a pixel",
                     [](RenderList& l, int) {
                         l.camera.position = {-3.5f, -4};
                     },
                     true});
    steps.push_back({"a part changes after the pan",
                     [](RenderList& l, int) {
                         l.sprites[80].color = Color{0, 0, 0, 1};
                     },
                     false});
    steps.push_back({"the camera zooms", [](RenderList& l, int) { l.camera.orthographicSize = 30; }, true});
    steps.push_back({"half the parts change",
                     [](RenderList& l, int) {
                         for (size_t i = 0; i < 60; ++i) l.sprites[i].color = Color{0.5f, 0.5f, 0.5f, 1};
                     },
                     true});

    int frame = 0;
    for (const Step& step : steps) {
        step.apply(list, ++frame);
        ASSERT_TRUE(renderer->Render(list)) << step.what;
        ASSERT_TRUE(redrawn->Render(list)) << step.what;
        EXPECT_EQ(renderer->Stats().layerWhole, step.whole) << step.what;
        EXPECT_EQ(renderer->Stats().layerShifted, step.shifted) << step.what;
        if (!step.whole) {
            EXPECT_LT(renderer->Stats().layerPixels, kSize * kSize / 4) << step.what;
        }
        const Frame kept = renderer->ReadFrame(), fresh = redrawn->ReadFrame();
        EXPECT_EQ(DifferingPixels(kept, fresh), 0) << step.what;
    }
}

// Sprites that come or go are told from the kept ones by their renderers' ids: the layer is redrawn
// in their box alone, unless the kept sprites changed their order or an id names two sprites.
TEST_F(LayerTest, SpritesComingOrGoingRedrawTheirBoxUnlessTheKeptOnesCannotBeMatched) {
    struct Case {
        std::string what;
        std::function<void(RenderList&)> apply;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"a sprite inserted among the kept ones",
         [](RenderList& l) {
             SpriteDraw extra = Draw(Quad({-3, -3, 4, 4}, Color{0.2f, 0.8f, 0.2f, 1}));
             extra.objectId = 5000;
             l.sprites.insert(l.sprites.begin() + 55, extra);
         },
         false},
        {"a sprite removed", [](RenderList& l) { l.sprites.erase(l.sprites.begin() + 31); }, false},
        {"a sprite added while two kept ones swap places",
         [](RenderList& l) {
             std::swap(l.sprites[10], l.sprites[90]);
             l.sprites.push_back(Draw(Quad({20, 20, 3, 3}, Color{0, 0, 1, 1})));
             l.sprites.back().objectId = 5001;
         },
         true},
        {"a sprite added under an id the list already has",
         [](RenderList& l) {
             l.sprites.push_back(Draw(Quad({20, 20, 3, 3}, Color{0, 0, 1, 1})));
             l.sprites.back().objectId = l.sprites[3].objectId;
         },
         true},
    };
    for (const Case& c : cases) {
        RenderList list = Picture();
        ASSERT_TRUE(renderer->Render(list)) << c.what;
        c.apply(list);
        ASSERT_TRUE(renderer->Render(list)) << c.what;
        ASSERT_TRUE(redrawn->Render(list)) << c.what;
        EXPECT_EQ(renderer->Stats().layerWhole, c.whole) << c.what;
        EXPECT_EQ(DifferingPixels(renderer->ReadFrame(), redrawn->ReadFrame()), 0) << c.what;
        renderer->Invalidate();
    }
}

// A camera zooming in culls by the view it had when it last left that view or halved its width:
// the parts drawn besides lie outside the view, and each frame shows the pixels a renderer drawing
// it first shows.
TEST_F(LayerTest, AZoomingCameraDrawsTheFramesAFirstFrameDraws) {
    RenderList list = Picture();
    struct Zoom {
        float size;
        Vector2 at;
        bool culledAsFirst;  // the renderer culls by this frame's own view
    };
    const Zoom zooms[] = {{50, {0, 0}, true},   {40, {5, 4}, false},   {30, {12, 9}, false},
                          {22, {18, 14}, true}, {16, {22, 18}, false}, {16, {-20, -20}, true}};
    for (const Zoom& z : zooms) {
        list.camera.orthographicSize = z.size;
        list.camera.position = z.at;
        ASSERT_TRUE(renderer->Render(list)) << z.size;
        std::unique_ptr<GlRenderer> first = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->Render(list)) << z.size;
        const int culled = renderer->Stats().spritesCulled, culledFirst = first->Stats().spritesCulled;
        if (z.culledAsFirst)
            EXPECT_EQ(culled, culledFirst) << z.size;
        else
            EXPECT_LT(culled, culledFirst) << z.size;
        EXPECT_EQ(renderer->ReadFrame().rgba, first->ReadFrame().rgba) << z.size;
    }
}

// While the camera zooms or pans by part of a pixel, frames show the layer scaled from the view it
// was drawn in: two triangles and the UI, the parts where a redraw has them (but for their blurred
// edges and what changed meanwhile). Once the camera holds still for the settle, the layer is
// redrawn whole and the frame is the one a renderer drawing it first shows.
TEST_F(LayerTest, AMovingCameraShowsTheLayerScaledUntilItSettlesCrisp) {
    RendererSettings settings;
    settings.text = std::make_shared<TextRenderer>();
    settings.settleFrames = 3;
    std::unique_ptr<GlRenderer> moving = GlRenderer::Create(settings);
    ASSERT_NE(moving, nullptr);
    RenderList list = Picture();
    list.ui.pop_back();  // the text's glyph edges would count as differences
    ASSERT_TRUE(moving->Render(list));
    EXPECT_FALSE(moving->Stats().layerScaled);
    const Color changed{1, 1, 0, 1};
    struct Move {
        std::string what;
        float size;
        Vector2 at;
        bool partChanges = false;  // part 12 takes `changed` in this frame
    };
    const Move moves[] = {{"zooms in about a point", 40, {5, 4}},
                          {"zooms out, leaving a border", 70, {5, 4}},
                          {"pans by half a pixel while a part changes", 70, {5.5f, 4}, true},
                          {"zooms in past the first view", 30, {-10, 8}}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        list.camera.orthographicSize = m.size;
        list.camera.position = m.at;
        if (m.partChanges) list.sprites[12].color = changed;
        ASSERT_TRUE(moving->Render(list));
        ASSERT_TRUE(redrawn->Render(list));
        const RenderStats& stats = moving->Stats();
        EXPECT_TRUE(stats.layerScaled);
        EXPECT_FALSE(stats.layerWhole);
        EXPECT_EQ(stats.spritesDrawn, 0);
        EXPECT_EQ(stats.triangles, 4u);  // the layer's quad and the button's
        const Frame scaled = moving->ReadFrame(), fresh = redrawn->ReadFrame();
        // Inside the parts and the background the colours are a redraw's, within filtering.
        EXPECT_LT(DifferingPixels(scaled, fresh, 12), kSize * kSize / 25);
    }
    // Zoomed out to 70 from 50, the layer covers the middle 71 % of the frame: the corner is the
    // background.
    list.camera.orthographicSize = 70;
    list.camera.position = {0, 0};
    ASSERT_TRUE(moving->Render(list));
    const Rgba corner = Pixel(moving->ReadFrame(), 2, 50);
    EXPECT_EQ(corner.r, 245);
    EXPECT_EQ(corner.g, 242);
    // Held still: scaled until the settle, then crisp.
    for (int call = 1; call <= settings.settleFrames; ++call) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(moving->Render(list));  // drawn, so the engine keeps stepping frames
        EXPECT_EQ(moving->Stats().layerScaled, call < settings.settleFrames);
        EXPECT_EQ(moving->Stats().layerWhole, call == settings.settleFrames);
    }
    std::unique_ptr<GlRenderer> first = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Render(list));
    EXPECT_EQ(moving->ReadFrame().rgba, first->ReadFrame().rgba);
    EXPECT_FALSE(moving->Render(list));  // still now: nothing to draw
}

// Scaling stands for the same world only, and for a layer at most twice as large or small as it was
// drawn: a moving camera over sprites that are mostly others (a new scene or picture) redraws, so
// does a zoom beyond that scale, and a pan by whole pixels moves the crisp layer.
TEST_F(LayerTest, AMovingCameraRedrawsForAnotherWorldAFarZoomOrAPanByWholePixels) {
    RendererSettings settings;
    settings.text = std::make_shared<TextRenderer>();
    settings.settleFrames = 3;
    struct Case {
        std::string what;
        std::function<void(RenderList&)> apply;
        bool scaled;
    };
    const std::vector<Case> cases = {
        {"a zoom over other sprites",
         [](RenderList& l) {
             l.camera.orthographicSize = 40;
             for (SpriteDraw& d : l.sprites) d.objectId += 10000;
         },
         false},
        {"a zoom as a reveal's copy comes",
         [](RenderList& l) {
             l.camera.orthographicSize = 40;
             SpriteDraw copy = l.sprites[44];
             copy.objectId = 5000;
             l.sprites.insert(l.sprites.begin() + 45, copy);
         },
         true},
        {"a pan by whole pixels",
         [](RenderList& l) {
             l.camera.position = {3, -2};
         },
         false},
        {"a zoom to twice the size", [](RenderList& l) { l.camera.orthographicSize = 25; }, true},
        {"a zoom past twice the size", [](RenderList& l) { l.camera.orthographicSize = 24; }, false},
        {"a zoom past half the size", [](RenderList& l) { l.camera.orthographicSize = 101; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<GlRenderer> moving = GlRenderer::Create(settings);
        ASSERT_NE(moving, nullptr);
        RenderList list = Picture();
        ASSERT_TRUE(moving->Render(list));
        c.apply(list);
        ASSERT_TRUE(moving->Render(list));
        EXPECT_EQ(moving->Stats().layerScaled, c.scaled);
        if (!c.scaled) {
            ASSERT_TRUE(redrawn->Render(list));
            EXPECT_EQ(DifferingPixels(moving->ReadFrame(), redrawn->ReadFrame()), 0);
        }
    }
}

}  // namespace
}  // namespace hueleaf::testing
