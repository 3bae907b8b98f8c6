// Shared set-up for render tests: a hidden offscreen window with a GL ES 3 context, a renderer,
// small meshes and frame reading helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "backends/gles3/gl_renderer.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"

namespace hueleaf::testing {

inline std::shared_ptr<Sprite> Quad(Rect r, Color c) {
    auto s = std::make_shared<Sprite>();
    s->name = "quad";
    s->vertices = {{{r.x, r.y}, c, {0, 1}, 0},
                   {{r.xMax(), r.y}, c, {1, 1}, 0},
                   {{r.xMax(), r.yMax()}, c, {1, 0}, 0},
                   {{r.x, r.yMax()}, c, {0, 0}, 0}};
    s->indices = {0, 1, 2, 0, 2, 3};
    s->bounds = r;
    return s;
}

inline std::shared_ptr<Sprite> Disc(Vector2 centre, float radius, Color c, int segments = 48) {
    auto s = std::make_shared<Sprite>();
    s->name = "disc";
    s->vertices.push_back({centre, c, {}, 0});
    for (int i = 0; i < segments; ++i) {
        const float a =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        s->vertices.push_back({{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}, c, {}, 0});
        s->indices.insert(s->indices.end(),
                          {0, static_cast<uint32_t>(1 + i), static_cast<uint32_t>(1 + (i + 1) % segments)});
    }
    s->bounds = {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius};
    return s;
}

inline SpriteDraw Draw(std::shared_ptr<const Sprite> sprite, int order = 0,
                       MaterialMode mode = MaterialMode::VertexColors, Color tint = Color::White()) {
    SpriteDraw d;
    d.sprite = std::move(sprite);
    d.sortingOrder = order;
    d.material.mode = mode;
    d.material.tint = tint;
    return d;
}

struct Rgba {
    int r, g, b, a;
};

class RenderTest : public ::testing::Test {
  protected:
    static constexpr int kSize = 100;  // the frame is kSize x kSize pixels, one world unit per pixel

    void SetUp() override {
        SdlWindowSettings ws;
        ws.width = kSize;
        ws.height = kSize;
        ws.hidden = true;
        ws.offscreen = true;
        ws.vsync = false;
        window = SdlGlWindow::Create(ws);
        ASSERT_NE(window, nullptr);
        renderer = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
        ASSERT_NE(renderer, nullptr);
    }

    // An empty list whose camera maps world (x, y) in -50..50 onto the frame's pixels.
    static RenderList List() {
        RenderList list;
        list.width = kSize;
        list.height = kSize;
        list.camera.orthographicSize = kSize / 2.0f;
        list.camera.background = Color::Black();
        return list;
    }

    Frame RenderAndRead(const RenderList& list) {
        renderer->Render(list);
        return renderer->ReadFrame();
    }

    // The pixel at world point (x, y) under List()'s camera.
    static Rgba At(const Frame& f, float x, float y) {
        return Pixel(f, static_cast<int>(std::floor(x + kSize / 2.0f)),
                     static_cast<int>(std::floor(kSize / 2.0f - y)));
    }
    // The pixel at screen point (x, y), origin bottom-left (the UI's coordinates).
    static Rgba AtScreen(const Frame& f, float x, float y) {
        return Pixel(f, static_cast<int>(x), f.height - 1 - static_cast<int>(y));
    }
    static Rgba Pixel(const Frame& f, int px, int py) {
        const uint8_t* p = f.Pixel(px, py);
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<SdlGlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

inline bool Near(Rgba p, Rgba q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

}  // namespace hueleaf::testing
