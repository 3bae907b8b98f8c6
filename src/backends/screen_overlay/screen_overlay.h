// Overlays the game draws over its frame: the desktop ad network's adverts and banner, the desktop
// share sheet. Each is an IScreenOverlay; src/app stacks them over the game with one OverlayWindow
// (the screen size goes to every overlay, the input to the top one first) and one OverlayRenderer
// (each frame's RenderList gets the overlays' items after the scene's, bottom one first):
//
//     OverlayWindow window(sdlWindow, {&adNetwork, &shareSheet});     // bottom to top
//     OverlayRenderer renderer(glRenderer, {&adNetwork, &shareSheet});
//     Engine engine(engineSettings, &window, &renderer);
//
// An overlay that takes the input while it shows removes every event the game would read as input
// (TakeInput below); window events (resize, background, quit) always pass on. The helpers here draw
// plain panels, labels and pictures in screen pixels and turn presses into taps on buttons.
// Main thread only.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/render.h"
#include "platform/window.h"

namespace hueleaf {

class IScreenOverlay {
  public:
    virtual ~IScreenOverlay() = default;
    // The screen the overlay covers, in pixels, and its dpi; before every frame's input.
    virtual void SetScreen(int widthPx, int heightPx, float dpi) = 0;
    // Sees this frame's window events first; removes those it takes.
    virtual void FilterInput(std::vector<InputEvent>& events) = 0;
    // Whether AppendOverlay would add anything now.
    virtual bool HasAnythingToDraw() const = 0;
    // Adds the overlay's items to the UI items of `list`, over what is there.
    virtual void AppendOverlay(RenderList& list) const = 0;
};

namespace overlay {

// A plain rectangle.
UiDraw Box(Rect rect, Color color);
// A text centred vertically in `rect`.
UiDraw Label(Rect rect, std::string text, float fontSize, Color color, bool bold = false,
             TextAlign align = TextAlign::Center);
// A sprite fitted into `rect`, keeping its proportions.
UiDraw Picture(Rect rect, std::shared_ptr<const Sprite> sprite);

// Whether the game would read this event as input (pointer, touch, wheel, key).
bool IsInput(InputEvent::Type type);

// Removes every input event from `events`, handing each to `take` in order; window events stay.
template <class Take>
void TakeInput(std::vector<InputEvent>& events, Take&& take) {
    std::vector<InputEvent> kept;
    for (const InputEvent& e : events) {
        if (IsInput(e.type))
            take(e);
        else
            kept.push_back(e);
    }
    events.swap(kept);
}

// The number of code points in a UTF-8 text (for sizing labels before they are measured).
size_t CodePoints(const std::string& text);

}  // namespace overlay

// Taps on an overlay's buttons: a press (mouse or finger) that goes down and comes up on the same
// button presses it. Feed it every input event the overlay takes.
class OverlayTaps {
  public:
    // The index into `buttons` of the button this event completes a tap on, or -1.
    int Feed(const InputEvent& event, std::span<const Rect> buttons);
    void Reset() { down_ = -1; }

  private:
    int down_ = -1;  // the button the current press started on
};

// Wraps the game's window: reports the screen to every overlay and lets them take the input, the
// top one first. The overlays are not owned and must outlive the wrapper.
class OverlayWindow final : public IWindow {
  public:
    OverlayWindow(IWindow& inner, std::vector<IScreenOverlay*> overlays)  // bottom to top
        : inner_(inner), overlays_(std::move(overlays)) {}
    void PollEvents(std::vector<InputEvent>& out) override;
    int Width() const override { return inner_.Width(); }
    int Height() const override { return inner_.Height(); }
    float Dpi() const override { return inner_.Dpi(); }
    void Present() override { inner_.Present(); }
    void SetTitle(const std::string& title) override { inner_.SetTitle(title); }

  private:
    IWindow& inner_;
    std::vector<IScreenOverlay*> overlays_;
    std::vector<InputEvent> scratch_;
};

// Wraps the game's renderer: draws the overlays over each frame, the bottom one first.
class OverlayRenderer final : public IRenderer {
  public:
    OverlayRenderer(IRenderer& inner, std::vector<IScreenOverlay*> overlays)  // bottom to top
        : inner_(inner), overlays_(std::move(overlays)) {}
    bool Render(const RenderList& list) override;
    void Invalidate() override { inner_.Invalidate(); }
    void ContextLost() override { inner_.ContextLost(); }
    bool ContextRestored() override { return inner_.ContextRestored(); }
    Frame ReadFrame() override { return inner_.ReadFrame(); }
    GpuObjectCounts GpuObjects() const override { return inner_.GpuObjects(); }
    Vector2 MeasureText(const std::string& text, float fontSize, bool bold) override {
        return inner_.MeasureText(text, fontSize, bold);
    }

  private:
    IRenderer& inner_;
    std::vector<IScreenOverlay*> overlays_;
    RenderList withOverlays_;
};

}  // namespace hueleaf
