// The desktop window: SDL2 with an OpenGL ES 3.0 context, and its events as InputEvents.
//
// Usage:
//     auto window = SdlGlWindow::Create({});           // null when no window or context can be made
//     auto renderer = GlRenderer::Create();            // draws into the window's current context
//     window->PollEvents(events); renderer->Render(list); window->Present();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

struct SDL_Window;
union SDL_Event;

namespace hueleaf {

struct SdlWindowSettings {
    int width = 720;  // window size in screen points; default portrait 720 x 1280
    int height = 1280;
    bool resizable = true;   // the player may resize the window
    bool hidden = false;     // no visible window (headless runs and tests)
    bool offscreen = false;  // use SDL's offscreen video driver (EGL without a display)
    bool vsync = true;       // wait for the display's refresh when presenting
    // Shrink the size, keeping its shape, to fit the display's usable area (the default size on a
    // screen smaller than it); a size the player asked for is kept as it is.
    bool fitDisplay = false;
    bool fullscreen = false;  // cover the whole display (F11 switches it while the game runs)
    // The smallest size the player may make the window, in screen points: below it the menu's and
    // the windows' texts would no longer be legible.
    int minimumWidth = 360;
    int minimumHeight = 480;
    std::string title = "Hueleaf";
};

// `width` x `height` scaled down, keeping its shape, to fit within `areaWidth` x `areaHeight`
// (unchanged when it fits, or when the area is unknown: 0 or less).
std::pair<int, int> FitWindowToArea(int width, int height, int areaWidth, int areaHeight);

class SdlGlWindow final : public IWindow {
  public:
    // Opens the window and makes its GL ES 3 context current. Logs and returns null on failure.
    static std::unique_ptr<SdlGlWindow> Create(const SdlWindowSettings& settings);
    ~SdlGlWindow() override;
    SdlGlWindow(const SdlGlWindow&) = delete;
    SdlGlWindow& operator=(const SdlGlWindow&) = delete;

    void PollEvents(std::vector<InputEvent>& out) override;
    bool HasPendingEvents() override;
    int Width() const override;
    int Height() const override;
    float Dpi() const override;
    void Present() override;
    void SetTitle(const std::string& title) override;
    void ReplaceGraphicsContext() override { RestoreContext(); }

    // The icon the desktop shows for the window: `rgba` holds width x height pixels, rows top to
    // bottom.
    void SetIcon(int width, int height, const std::vector<uint8_t>& rgba);
    // Fullscreen on the whole display, or back to the window; F11 switches it too.
    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const;
    // The window's size in screen points when it is not fullscreen (to be restored next time).
    std::pair<int, int> WindowedSize() const;

    // Turns one SDL event into InputEvents (none for events the game does not read).
    // Public so that tests can feed synthetic SDL events.
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // The GL context. A device reset (SDL_RENDER_DEVICE_RESET), or a context found unusable when
    // the application comes back to the foreground (Android's EGL context goes with a pause),
    // makes a new one: the events polled then are GraphicsLost and GraphicsRestored, in that
    // order, before the event that told.
    //
    // Deletes the context, as a lost one is gone: GraphicsLost is the next event polled. Until
    // RestoreContext nothing is current and Present shows nothing.
    void LoseContext();
    // Makes a new context on the window current (the old one deleted first, if any), and queues
    // GraphicsRestored. False, logged, when none can be made.
    bool RestoreContext();
    bool HasContext() const { return context_ != nullptr; }

  private:
    SdlGlWindow() = default;
    Vector2 FromWindowPoint(float x, float y) const;  // window points, origin top-left -> pixels, bottom-left
    // Makes the window's context and makes it current; false (logged) when it cannot.
    bool CreateContext();
    // Loses the context and makes a new one, the events in `out`.
    void ReplaceContext(std::vector<InputEvent>& out);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool vsync_ = true;
    std::vector<InputEvent> pending_;         // the context's events, delivered first by the next poll
    bool minimized_ = false;                  // a Background was sent and no Foreground yet
    std::pair<int, int> windowedSize_{0, 0};  // points, the last size seen while not fullscreen
};

}  // namespace hueleaf
