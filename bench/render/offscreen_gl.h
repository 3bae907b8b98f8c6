// An offscreen 720 x 1280 window with a GL ES 3 context and a renderer that draws only offscreen,
// for the render benchmarks.
#pragma once

#include <cstdlib>
#include <memory>

#include "backends/sdl_gl/gl_renderer.h"
#include "backends/sdl_gl/sdl_gl_window.h"
#include "platform/log.h"

namespace hueleaf {

struct OffscreenGl {
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 1280;

    std::unique_ptr<SdlGlWindow> window;
    std::unique_ptr<GlRenderer> renderer;  // null when no context could be made

    OffscreenGl() {
        Log::SetQuiet(true);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SdlWindowSettings ws;
        ws.width = kWidth;
        ws.height = kHeight;
        ws.hidden = ws.offscreen = true;
        ws.vsync = false;
        window = SdlGlWindow::Create(ws);
        RendererSettings rs;
        rs.presentToWindow = false;
        if (window) renderer = GlRenderer::Create(rs);
    }
};

}  // namespace hueleaf
