// A lost GL context: the window's context is deleted and a new one made on the same window, as a
// GPU reset, a paused Android app or a browser's lost WebGL context leave the renderer. The frames
// after it must be the frames before it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/log.h"
#include "render_fixture.h"

namespace hueleaf::testing {
namespace {

// A gradient of its own, `width` x `height` texels of distinct colours.
std::shared_ptr<Texture> Gradient(int width, int height, int seed) {
    auto texture = std::make_shared<Texture>(width, height);
    for (size_t k = 0; k < texture->rgba.size(); ++k)
        texture->rgba[k] = static_cast<uint8_t>(k * 37 + static_cast<size_t>(seed) * 11);
    for (size_t k = 3; k < texture->rgba.size(); k += 4) texture->rgba[k] = 255;
    return texture;
}

// A disc whose colours come from `texture` across its bounds.
std::shared_ptr<Sprite> TexturedDisc(Vector2 centre, float radius, std::shared_ptr<const Texture> texture) {
    auto s = Disc(centre, radius, Color::White());
    for (SpriteVertex& v : s->vertices) {
        v.textured = 1;
        v.uv = {(v.position.x - centre.x + radius) / (2 * radius),
                (centre.y + radius - v.position.y) / (2 * radius)};
    }
    s->texture = std::move(texture);
    return s;
}

class ContextLossTest : public RenderTest {
  protected:
    // A picture of every kind of thing the renderer keeps on the GPU: plain meshes, a gradient,
    // gpuOnly parts (one that gives up its arrays, one its texels), a sprite inside a stencil
    // mask, another clipped to a disc, a UI image, a plain UI rectangle and a text.
    RenderList Picture() {
        RenderList list = List();
        list.camera.background = Color{0.1f, 0.15f, 0.2f};
        list.sprites.push_back(Draw(Quad({-48, -48, 60, 40}, Color{0.9f, 0.3f, 0.1f})));
        list.sprites.push_back(Draw(TexturedDisc({20, 20}, 22, Gradient(9, 7, 1)), 1));
        auto part = Disc({-20, 15}, 18, Color{0.2f, 0.7f, 0.4f}, 40);
        part->gpuOnly = true;
        list.sprites.push_back(Draw(part, 2));
        auto texturedPart = TexturedDisc({25, -25}, 15, Gradient(6, 6, 2));
        texturedPart->gpuOnly = true;
        list.sprites.push_back(Draw(texturedPart, 3));
        SpriteDraw masked = Draw(Quad({-10, -40, 40, 30}, Color{0.8f, 0.8f, 0.2f}), 4);
        masked.maskInteraction = MaskInteraction::VisibleInsideMask;
        list.sprites.push_back(masked);
        list.masks = {MaskDraw{Quad({-5, -35, 20, 20}, Color::White()), {}, true, 4, 4}};
        SpriteDraw revealed = Draw(Disc({-30, -20}, 12, Color{0.5f, 0.2f, 0.9f}), 5);
        revealed.maskInteraction = MaskInteraction::VisibleInsideMask;
        list.sprites.push_back(revealed);
        list.masks.push_back(MaskDraw{Disc({-33, -20}, 8, Color::White()), {}, true, 5, 5, MaskShape::Disc});
        UiDraw icon;
        icon.image.rect = {62, 62, 30, 30};
        icon.image.sprite = Sprite::FromTexture(Gradient(5, 4, 3), {0.5f, 0.5f}, 1.0f, "icon");
        UiDraw bar;
        bar.image.rect = {4, 4, 50, 8};
        bar.image.color = Color{1, 1, 1, 0.6f};
        UiDraw label;
        label.kind = UiDraw::Kind::Text;
        label.text.rect = {0, 70, 100, 30};
        label.text.text = "Проба";
        label.text.fontSize = 20;
        label.text.color = Color::White();
        list.ui = {icon, bar, label};
        return list;
    }

    // The renderer told of the window's context events, as the game loop tells it.
    void HandOver(const std::vector<InputEvent>& events) {
        for (const InputEvent& e : events) {
            if (e.type == InputEvent::Type::GraphicsLost) renderer->ContextLost();
            if (e.type == InputEvent::Type::GraphicsRestored) {
                ASSERT_TRUE(renderer->ContextRestored());
            }
        }
    }
};

TEST_F(ContextLossTest, AFrameAfterANewContextShowsWhatTheLastOneBeforeShowed) {
    const RenderList list = Picture();
    const Frame before = RenderAndRead(list);
    ASSERT_EQ(before.width, kSize);
    // The parts gave up what the GPU holds; the loss takes that too.
    ASSERT_TRUE(list.sprites[2].sprite->meshReleased);
    ASSERT_TRUE(list.sprites[3].sprite->texture->pixelsReleased);

    window->LoseContext();
    std::vector<InputEvent> events;
    window->PollEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::Type::GraphicsLost);
    HandOver(events);
    EXPECT_TRUE(renderer->IsContextLost());
    // Nothing is current: a frame now draws nothing and calls no GL.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_FALSE(renderer->Render(list));
    EXPECT_EQ(renderer->ReadFrame().width, 0);
    EXPECT_EQ(renderer->GpuObjects().meshes, 0u);
    EXPECT_EQ(renderer->GpuObjects().texts, 0u);
    {
        // No context to restore into yet: said so, and still lost.
        Log::ScopedCapture log;
        EXPECT_FALSE(renderer->ContextRestored());
        EXPECT_TRUE(log.Contains("no current OpenGL ES context"));
        EXPECT_TRUE(renderer->IsContextLost());
        EXPECT_FALSE(renderer->Render(list));
    }

    ASSERT_TRUE(window->RestoreContext());
    events.clear();
    window->PollEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEvent::Type::GraphicsRestored);
    HandOver(events);
    EXPECT_FALSE(renderer->IsContextLost());
    // The same list, nothing told to redraw: drawn anew, every cache filled again.
    EXPECT_TRUE(renderer->Render(list));
    EXPECT_EQ(renderer->Stats().textsRendered, 1);
    EXPECT_GT(renderer->Stats().verticesUploaded, 0u);
    const Frame after = renderer->ReadFrame();
    ASSERT_EQ(after.width, before.width);
    EXPECT_EQ(after.rgba, before.rgba);
    EXPECT_TRUE(list.sprites[2].sprite->meshReleased);  // released again once uploaded again

    // The frames after keep drawing as a renderer that never lost its context draws them.
    const auto moved = [](RenderList l) {
        l.camera.position = {7, -3};  // the layer moves by whole pixels
        l.sprites[2].material = {"", MaterialMode::SolidTint, Color{1, 0, 1}};
        return l;
    };
    const Frame movedAfter = RenderAndRead(moved(list));
    EXPECT_FALSE(renderer->Stats().layerWhole);
    auto fresh = GlRenderer::Create({.text = std::make_shared<TextRenderer>()});
    ASSERT_NE(fresh, nullptr);
    const RenderList freshList = Picture();
    fresh->Render(freshList);
    fresh->Render(moved(freshList));
    EXPECT_EQ(movedAfter.rgba, fresh->ReadFrame().rgba);
}

TEST_F(ContextLossTest, ALossWhileAZoomShowsTheLayerScaledRecoversTheSameFrames) {
    const RenderList list = Picture();
    RenderList zoomed = list;
    zoomed.camera.orthographicSize = 35;
    zoomed.camera.position = {4.3f, -2.7f};
    renderer->Render(list);
    const Frame scaled = RenderAndRead(zoomed);
    ASSERT_TRUE(renderer->Stats().layerScaled);

    window->LoseContext();
    renderer->ContextLost();
    EXPECT_FALSE(renderer->Render(zoomed));
    ASSERT_TRUE(window->RestoreContext());
    ASSERT_TRUE(renderer->ContextRestored());
    // The layer is drawn again under the camera it was drawn under, and shown scaled as before.
    const Frame again = RenderAndRead(zoomed);
    EXPECT_TRUE(renderer->Stats().layerScaled);
    EXPECT_EQ(again.rgba, scaled.rgba);

    // Held still, the zoom settles crisp as it would have without the loss.
    Frame settled;
    for (int call = 0; call < RendererSettings{}.settleFrames + 1; ++call) settled = RenderAndRead(zoomed);
    EXPECT_FALSE(renderer->Stats().layerScaled);
    auto fresh = GlRenderer::Create({.settleFrames = 0, .text = std::make_shared<TextRenderer>()});
    ASSERT_NE(fresh, nullptr);
    RenderList freshZoomed = Picture();
    fresh->Render(freshZoomed);
    freshZoomed.camera = zoomed.camera;
    fresh->Render(freshZoomed);
    EXPECT_EQ(settled.rgba, fresh->ReadFrame().rgba);
}

TEST_F(ContextLossTest, ADeviceResetMakesANewContextAndTheRendererDrawsInIt) {
    const RenderList list = Picture();
    const Frame before = RenderAndRead(list);
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    std::vector<InputEvent> events;
    window->Translate(reset, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEvent::Type::GraphicsLost);
    EXPECT_EQ(events[1].type, InputEvent::Type::GraphicsRestored);
    EXPECT_TRUE(window->HasContext());
    HandOver(events);
    EXPECT_EQ(RenderAndRead(list).rgba, before.rgba);

    // Without keeping what gpuOnly parts release, the loss leaves them nothing to draw from: they
    // are left out, logged, and the rest draws.
    auto forgetful =
        GlRenderer::Create({.keepForContextLoss = false, .text = std::make_shared<TextRenderer>()});
    ASSERT_NE(forgetful, nullptr);
    const RenderList other = Picture();
    forgetful->Render(other);
    forgetful->ContextLost();
    renderer->ContextLost();
    ASSERT_TRUE(window->RestoreContext());
    ASSERT_TRUE(forgetful->ContextRestored());
    Log::ScopedCapture log;
    EXPECT_TRUE(forgetful->Render(other));
    EXPECT_TRUE(log.Contains("has no mesh left"));
}

}  // namespace
}  // namespace hueleaf::testing
