// The menu's windows drawn by the GPU renderer offscreen and read back: the dimmed menu around a
// white panel, the icon on its badge, the offered picture in its frame. With HUELEAF_SHOT_DIR set,
// each frame is also written there as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "backends/gles3/gl_renderer.h"
#include "backends/sdl/sdl_gl_window.h"
#include "backends/sdl/text_renderer.h"
#include "menu_windows_fixture.h"

namespace hueleaf::menu_test {
namespace {

struct Rgb {
    int r, g, b;
};

class MenuWindowsRender : public MenuWindowsTest {
  protected:
    static constexpr int kWidth = 720, kHeight = 1280;

    void SetUp() override {
        MenuWindowsTest::SetUp();
        SdlWindowSettings ws;
        ws.width = kWidth;
        ws.height = kHeight;
        ws.hidden = true;
        ws.offscreen = true;
        ws.vsync = false;
        gl_window = SdlGlWindow::Create(ws);
        ASSERT_NE(gl_window, nullptr);
        gl = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
        ASSERT_NE(gl, nullptr);
        app.screenWidth = kWidth;
        app.screenHeight = kHeight;
        screen = gl_window.get();
        renderer = gl.get();
    }
    void TearDown() override {
        MenuWindowsTest::TearDown();
        gl.reset();
        gl_window.reset();
    }

    // The frame with `w` open (its pop-in over), written to HUELEAF_SHOT_DIR when that is set.
    Frame Shot(Window* w, const char* name) {
        Seconds(0.4f);
        Frame f = gl->ReadFrame();
        if (const char* dir = std::getenv("HUELEAF_SHOT_DIR")) {
            EXPECT_TRUE(Files::WriteAtomic(std::string(dir) + "/" + name + ".png", EncodePng(f)));
        }
        w->Close();
        Frames(1);
        return f;
    }
    // The pixel at a point of the 720 x 1280 canvas (origin bottom-left).
    static Rgb At(const Frame& f, Vector2 canvas) {
        const uint8_t* p = f.Pixel(static_cast<int>(canvas.x), f.height - 1 - static_cast<int>(canvas.y));
        return {p[0], p[1], p[2]};
    }
    static bool White(Rgb p) { return p.r > 245 && p.g > 245 && p.b > 245; }
    static bool Dimmed(Rgb p) { return p.r < 140 && p.g < 140 && p.b < 140; }

    std::unique_ptr<SdlGlWindow> gl_window;
    std::unique_ptr<GlRenderer> gl;
};

TEST_F(MenuWindowsRender, EachWindowIsAWhitePanelOverTheDimmedMenu) {
    Build();
    // The offered pictures get a white image of the bundled catalog: outlines on white.
    const std::optional<std::vector<uint8_t>> cat =
        Files::ReadBytes(std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings/png_white/cat.png");
    ASSERT_TRUE(cat.has_value());
    for (const char* id : {"tulip", "lily", "orchid"})
        ASSERT_TRUE(Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + id, *cat));
    // The menu under the windows: a light green page.
    GameObject* page = GameObject::CreateUI("Page", &canvas->transform());
    page->rectTransform()->anchorMin = {0.0f, 0.0f};
    page->rectTransform()->anchorMax = {1.0f, 1.0f};
    page->rectTransform()->sizeDelta = {0.0f, 0.0f};
    page->AddComponent<Image>()->color = Color{0.85f, 0.95f, 0.80f, 1.0f};
    page->transform().SetAsFirstSibling();
    Seconds(0.6f);  // a video is ready
    const Rgb menuCorner = At(gl->ReadFrame(), {10.0f, 10.0f});
    ASSERT_GT(menuCorner.g, 230);
    windows.unlockImage->Open(ItemById("orchid"));
    const Frame unlock = Shot(windows.unlockImage, "window_unlock_image");
    windows.bonus->Open();
    const Frame bonus = Shot(windows.bonus, "window_bonus");
    windows.terms->Open();
    const Frame terms = Shot(windows.terms, "window_terms");
    windows.settings->Open();
    const Frame settings = Shot(windows.settings, "window_settings");
    windows.settings->Open();
    windows.settings->_SetWindowClearActive_(true);
    const Frame clear = Shot(windows.settings, "window_settings_clear");

    for (const Frame* f : {&unlock, &bonus, &terms, &settings, &clear}) {
        ASSERT_EQ(f->width, kWidth);
        for (const Vector2 corner : {Vector2{10.0f, 10.0f}, Vector2{kWidth - 10.0f, kHeight - 10.0f}}) {
            const Rgb p = At(*f, corner);
            EXPECT_TRUE(Dimmed(p));
            EXPECT_GT(p.g, 40) << "the menu still shows through";
        }
    }
    for (const Frame* f : {&unlock, &bonus, &terms, &settings})
        EXPECT_TRUE(White(At(*f, {kWidth / 2.0f - 280.0f, kHeight / 2.0f}))) << "the panel's left edge";
    // The offered pictures' white images in their pale frames, above the middle: white with
    // dark outlines inside, the pale frame around.
    for (const Frame* f : {&unlock, &bonus}) {
        const Vector2 centre{kWidth / 2.0f, kHeight / 2.0f + 80.0f};
        int white = 0, dark = 0;
        for (int y = -100; y <= 100; y += 4)
            for (int x = -100; x <= 100; x += 4) {
                const Rgb p = At(*f, {centre.x + x, centre.y + y});
                white += White(p);
                dark += p.r + p.g + p.b < 200;
            }
        EXPECT_GT(white, 51 * 51 / 2);
        EXPECT_GT(dark, 20);
        const Rgb frame = At(*f, {centre.x - 143.0f, centre.y});
        EXPECT_FALSE(White(frame));
        EXPECT_FALSE(Dimmed(frame));
    }
}

}  // namespace
}  // namespace hueleaf::menu_test
