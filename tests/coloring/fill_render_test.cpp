// The colouring scene's auto-fill drawn by the GPU renderer offscreen: while the reveals of every
// part grow, frames are drawn from the kept pictures rather than the parts; once they are over, the
// frame read back is the one a full redraw of the same scene shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "gpu_coloring_scene.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf::coloring_test {
namespace {

class ColoringFillRender : public GpuColoringScene {
  protected:
    void SetUp() override {
        GpuColoringScene::SetUp();
        OpenOnGpu(GenerateBenchmarkDrawing(160, 7, 6));
    }
};

TEST_F(ColoringFillRender, AnAutoFillRedrawsThePartsInNoFrameAndSettlesOnAFullRedraw) {
    SVGController* svg = SVGController::Current();
    ASSERT_NE(svg, nullptr);
    gl->Invalidate();
    Frames(1);
    const size_t wholeTriangles = gl->Stats().triangles;
    svg->_FillNextForce_();
    int drawn = 0;
    // The reveals take 0.9 s; a frame drawing the parts draws the triangles of them all.
    for (int frame = 0; frame < 70; ++frame) {
        Frames(1);
        if (gl->Stats().unchanged) continue;
        ++drawn;
        EXPECT_FALSE(gl->Stats().layerWhole) << frame;
        // The slot picture, then the after picture's bands.
        if (frame > 10) {
            EXPECT_LT(gl->Stats().triangles * 4, wholeTriangles) << frame;
        }
    }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(FindObjectOfType<MaskObject>(), nullptr);  // every reveal is over
    Seconds(0.5f);
    const Frame settled = gl->ReadFrame();
    gl->Invalidate();
    ASSERT_TRUE(gl->Render(engine->renderList()));
    EXPECT_TRUE(gl->Stats().layerWhole);
    const Frame redrawn = gl->ReadFrame();
    ASSERT_EQ(settled.rgba.size(), redrawn.rgba.size());
    // The UI drawn over the kept layer may round a step apart from one drawn over the world.
    int largest = 0;
    for (size_t k = 0; k < settled.rgba.size(); ++k)
        largest = std::max(largest,
                           std::abs(static_cast<int>(settled.rgba[k]) - static_cast<int>(redrawn.rgba[k])));
    EXPECT_LE(largest, 1);
}

}  // namespace
}  // namespace hueleaf::coloring_test
