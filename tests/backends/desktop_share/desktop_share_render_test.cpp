// The share sheet drawn by the GPU renderer over a game frame, offscreen, and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "backends/desktop_share/desktop_share_sheet.h"
#include "backends/gles3/gl_renderer.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

// The channels are int, so a difference such as 30 - 220 in Near stays signed and std::abs gives
// the true distance.
struct Rgb {
    int r, g, b;
};

// Reads one pixel at a bottom-left based position. Rows of the frame start at the top, so y is
// flipped: with a height of 640, y = 638 reads row 1, just under the upper edge. Fractions are cut
// off, and the position must lie inside the frame because nothing is clamped here.
Rgb At(const Frame& f, Vector2 screen) {  // origin bottom-left
    const uint8_t* p = f.Pixel(static_cast<int>(screen.x), f.height - 1 - static_cast<int>(screen.y));
    return {p[0], p[1], p[2]};
}

bool Near(Rgb p, Rgb q, int tolerance = 6) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

TEST(DesktopShareRender, TheSheetShowsThePictureOverADimmedFrame) {
    constexpr int kWidth = 360, kHeight = 640;
    SdlWindowSettings ws;
    ws.width = kWidth;
    ws.height = kHeight;
    ws.hidden = true;
    ws.offscreen = true;
    ws.vsync = false;
    std::unique_ptr<SdlGlWindow> window = SdlGlWindow::Create(ws);
    ASSERT_NE(window, nullptr);
    std::unique_ptr<GlRenderer> gl = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
    ASSERT_NE(gl, nullptr);

    // A picture twice as wide as high: red on the left, blue on the right.
    Texture picture(80, 40);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* p = picture.Pixel(x, y);
            p[0] = x < 40 ? 220 : 30, p[1] = 40, p[2] = x < 40 ? 30 : 220, p[3] = 255;
        }
    ShareRequest request;
    request.text = "https://example.com/app?id=x\nИграю в Hueleaf. Вот что у меня получилось!";
    request.imagePng = EncodePng(picture);
    DesktopShareSheet sheet({}, nullptr);
    sheet.SetScreen(kWidth, kHeight, 160.0f);
    sheet.Share(request, nullptr);

    RenderList game;
    game.width = kWidth;
    game.height = kHeight;
    game.camera.background = Color::White();
    OverlayRenderer renderer(*gl, {&sheet});
    renderer.Render(game);
    const Frame f = gl->ReadFrame();
    ASSERT_EQ(f.width, kWidth);

    EXPECT_TRUE(Near(At(f, {kWidth / 2.0f, kHeight - 2.0f}), {115, 115, 115}))
        << "the game above the sheet is dimmed";
    RenderList items;
    items.width = kWidth;
    items.height = kHeight;
    sheet.AppendOverlay(items);
    const UiDraw* shown = nullptr;
    for (const UiDraw& item : items.ui)
        if (item.image.sprite) shown = &item;
    ASSERT_NE(shown, nullptr);
    // Fitted into its square: as wide as it, half as high, centred.
    const Rect square = shown->image.rect;
    const Vector2 c = square.center();
    EXPECT_TRUE(Near(At(f, {c.x - square.width * 0.25f, c.y}), {220, 40, 30}));
    EXPECT_TRUE(Near(At(f, {c.x + square.width * 0.25f, c.y}), {30, 40, 220}));
    EXPECT_TRUE(Near(At(f, {c.x, c.y + square.height * 0.4f}), {255, 255, 255}))
        << "white around the picture";
    const Rect save = sheet.TargetRect(DesktopShareTarget::SavePicture);
    EXPECT_TRUE(Near(At(f, {save.x + 3, save.y + 3}), {64, 140, 217})) << "the target's button";
    const Rect close = sheet.CloseRect();
    EXPECT_TRUE(Near(At(f, {close.x + 3, close.y + 3}), {222, 222, 219}));
    // The labels are drawn: dark letters on the close button, light ones on the target.
    int dark = 0, light = 0;
    for (int x = static_cast<int>(close.x); x < static_cast<int>(close.xMax()); ++x) {
        dark += At(f, {static_cast<float>(x), close.center().y}).r < 120;
        light += At(f, {static_cast<float>(x), save.center().y}).b > 240 &&
                 At(f, {static_cast<float>(x), save.center().y}).r > 200;
    }
    EXPECT_GT(dark, 5);
    EXPECT_GT(light, 5);
}

}  // namespace
}  // namespace hueleaf
