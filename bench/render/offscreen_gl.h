// An offscreen 720 x 1280 window with a GL ES 3 context and a renderer that draws only offscreen,
// for the render benchmarks.
#pragma once

#include <cstdlib>
#include <memory>

#include "backends/gles3/gl_renderer.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"
#include "platform/log.h"

namespace hueleaf {

struct OffscreenGl {
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 1280;

    std::unique_ptr<SdlGlWindow> window;
    std::unique_ptr<GlRenderer> renderer;  // null when no context could be made

    explicit OffscreenGl(bool keepLayer = true) {
        Log::SetQuiet(true);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SdlWindowSettings ws;
        ws.width = kWidth;
        ws.height = kHeight;
        ws.hidden = ws.offscreen = true;
        ws.vsync = false;
        window = SdlGlWindow::Create(ws);
        RendererSettings rs;
        rs.text = std::make_shared<TextRenderer>();
        rs.presentToWindow = false;
        rs.keepLayer = keepLayer;
        if (window) renderer = GlRenderer::Create(rs);
    }
};

}  // namespace hueleaf
