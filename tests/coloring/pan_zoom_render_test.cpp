// The colouring scene's pinch and wheel zoom drawn by the GPU renderer offscreen: while the camera
// zooms, frames show the kept layer scaled; once it has settled, the frame read back is the one a
// full redraw of the same scene shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "backends/sdl/text_renderer.h"
#include "coloring/pan_zoom.h"
#include "gpu_coloring_scene.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringPanZoomRender : public GpuColoringScene {
  protected:
    void SetUp() override {
        GpuColoringScene::SetUp();
        OpenOnGpu(Fixture("taps.svg"), {.text = std::make_shared<TextRenderer>()});
    }
};

TEST_F(ColoringPanZoomRender, AZoomShowsTheLayerScaledAndSettlesOnTheFrameOfAFullRedraw) {
    const Vector2 a{170, 500}, b{370, 520};
    struct Gesture {
        std::string what;
        std::function<void(ScriptedWindow&, int)> frame;  // the gesture's input in its frame k
        int frames;
    };
    const Gesture gestures[] = {
        {"a pinch",
         [&](ScriptedWindow& w, int k) {
             const Vector2 spread{6.0f * static_cast<float>(k), 2.0f * static_cast<float>(k)};
             if (k == 0) {
                 w.TouchDown(1, a);
                 w.TouchDown(2, b);
             } else if (k < 8) {
                 w.TouchMove(1, a - spread);
                 w.TouchMove(2, b + spread);
             } else {
                 w.TouchUp(1, a - spread);
                 w.TouchUp(2, b + spread);
             }
         },
         9},
        {"two wheel notches", [](ScriptedWindow& w, int) { w.Wheel(-1.0f); }, 2},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        Camera& camera = *Camera::main();
        const float sizeBefore = camera.orthographicSize;
        int scaled = 0;
        for (int k = 0; k < g.frames; ++k) {
            g.frame(window, k);
            Frames(1);
            if (gl->Stats().layerScaled) {
                ++scaled;
                EXPECT_EQ(gl->Stats().spritesDrawn, 0);
            }
        }
        EXPECT_NE(camera.orthographicSize, sizeBefore);
        EXPECT_GE(scaled, g.frames - 2);  // every frame of the zoom but its press and release
        // Held still, the layer is redrawn crisp within the settle's calls.
        int still = 0;
        do {
            Frames(1);
        } while (!gl->Stats().layerWhole && ++still <= RendererSettings{}.settleFrames);
        EXPECT_TRUE(gl->Stats().layerWhole);
        EXPECT_FALSE(gl->Stats().layerScaled);
        const Frame settled = gl->ReadFrame();
        // The picture's meshes live in this renderer's buffers alone: the full redraw is its own.
        gl->Invalidate();
        ASSERT_TRUE(gl->Render(engine->renderList()));
        EXPECT_TRUE(gl->Stats().layerWhole);
        EXPECT_EQ(settled.rgba, gl->ReadFrame().rgba);
    }
}

}  // namespace
}  // namespace hueleaf::coloring_test
