// The colouring scene drawn by the real GPU renderer into an offscreen SDL window (Mesa without a
// display), 540x960: for the tests that read back the frames a gesture or a fill draws.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/gles3/gl_renderer.h"
#include "backends/sdl/sdl_gl_window.h"
#include "coloring_scene.h"

namespace hueleaf::coloring_test {

class GpuColoringScene : public ColoringScene {
  protected:
    static constexpr int kWidth = 540, kHeight = 960;

    // Opens `svg` on the GPU renderer made with `settings` and runs the scene past its set-up.
    void OpenOnGpu(const std::string& svg, RendererSettings settings = {}) {
        glWindow = SdlGlWindow::Create(
            {.width = kWidth, .height = kHeight, .hidden = true, .offscreen = true, .vsync = false});
        ASSERT_NE(glWindow, nullptr);
        gl = GlRenderer::Create(std::move(settings));
        ASSERT_NE(gl, nullptr);
        app.screenWidth = kWidth;
        app.screenHeight = kHeight;
        renderer = gl.get();
        Restart();
        Open(svg);
        Seconds(1.1f);  // the set-up is over
    }
    void TearDown() override {
        ColoringScene::TearDown();
        gl.reset();
        glWindow.reset();
    }

    std::unique_ptr<SdlGlWindow> glWindow;
    std::unique_ptr<GlRenderer> gl;
};

}  // namespace hueleaf::coloring_test
