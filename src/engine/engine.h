// The engine: owns the scene's objects and runs frames.
//
// One frame (Step), in this order:
//   1. drain the main-thread queue;
//   2. read input (the window's events and pushed ones become this frame's state; UI presses and
//      clicks are handled here; Background/Foreground become OnApplicationPause(true/false), Quit
//      requests a quit);
//   3. finish a scene load requested in an earlier frame;
//   4. Start for every enabled component not started yet, in creation order (components made
//      in steps 1-3 start here; ones made from step 4 on start in the next frame);
//   5. fixed steps: as many as the accumulated time holds (capped), each calling FixedUpdate;
//   6. Update for every enabled component, in creation order;
//   7. timed sequences whose wait is over resume;
//   8. delayed calls whose time has come run;
//   9. tweens advance;
//  10. render: the scene becomes a RenderList handed to the renderer; the window presents it;
//  11. end of frame: objects marked for destruction are destroyed (OnDisable for the enabled
//      components, then OnDestroy), children with their parents; handles to them read as gone.
// A quit requested during a frame is carried out after it: OnApplicationQuit for every live
// component, then the engine stops (Step does nothing more, Run returns).
// An exception escaping a hook, a delayed call, a tween callback or posted work is logged as an
// error and ends only that call; the frame goes on.
//
// Headless use (tests, tools):
//     Engine engine;                          // no window, NullRenderer
//     SceneManager::LoadScene(0);
//     engine.Step(1.0f / 60);                 // builds scene 0, runs one frame
//
// One Engine exists at a time; game code reaches it through the free functions and statics.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/coroutine.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/signal.h"
#include "platform/window.h"

namespace hueleaf {

struct EngineSettings {
    float fixedDeltaTime = 0.02f;          // seconds per fixed step
    int maxFixedStepsPerFrame = 8;         // catch-up cap; time beyond it is dropped
    bool simulateMouseWithTouches = true;  // the first finger drives the primary button and pointer
    float dragThreshold = 10.0f;           // pixels a press moves before it becomes a scroll drag
    int headlessWidth = 0;                 // frame size without a window, pixels; 0: Screen::Width()
    int headlessHeight = 0;                // 0: Screen::Height()
};

// Draws nothing; measures text as 0.55 * fontSize per character by fontSize.
class NullRenderer : public IRenderer {
  public:
    bool Render(const RenderList& list) override {
        ++frames;
        lastWidth = list.width;
        lastHeight = list.height;
        return true;
    }
    Frame ReadFrame() override { return Frame(); }
    Vector2 MeasureText(const std::string& text, float fontSize, bool /*bold*/) override {
        return {0.55f * fontSize * static_cast<float>(text.size()), fontSize};
    }
    int frames = 0;
    int lastWidth = 0;
    int lastHeight = 0;
};

// A window with no display: events come from a script, the size is a field.
class ScriptedWindow : public IWindow {
  public:
    int width = 1080;
    int height = 1920;
    float dpi = 160.0f;
    int presented = 0;
    std::string title;

    void Push(const InputEvent& event) { pending_.push_back(event); }
    // Helpers for the usual events (positions in pixels, origin bottom-left).
    void PointerDown(Vector2 p) { Push(Make(InputEvent::Type::PointerDown, p)); }
    void PointerMove(Vector2 p) { Push(Make(InputEvent::Type::PointerMove, p)); }
    void PointerUp(Vector2 p) { Push(Make(InputEvent::Type::PointerUp, p)); }
    void TouchDown(int id, Vector2 p) { Push(Make(InputEvent::Type::TouchDown, p, id)); }
    void TouchMove(int id, Vector2 p) { Push(Make(InputEvent::Type::TouchMove, p, id)); }
    void TouchUp(int id, Vector2 p) { Push(Make(InputEvent::Type::TouchUp, p, id)); }
    void Wheel(float notches) {
        InputEvent e = Make(InputEvent::Type::Wheel, {});
        e.wheel = notches;
        Push(e);
    }

    void PollEvents(std::vector<InputEvent>& out) override {
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    int Width() const override { return width; }
    int Height() const override { return height; }
    float Dpi() const override { return dpi; }
    void Present() override { ++presented; }
    void SetTitle(const std::string& t) override { title = t; }

    static InputEvent Make(InputEvent::Type type, Vector2 p, int touchId = 0) {
        InputEvent e;
        e.type = type;
        e.position = p;
        e.touchId = touchId;
        return e;
    }

  private:
    std::vector<InputEvent> pending_;
};

class Engine {
  public:
    // `window` and `renderer` are not owned and must outlive the engine; null renderer: a
    // NullRenderer of the engine's own. Without a window the frame size is the settings' (or the
    // Screen's).
    explicit Engine(EngineSettings settings = {}, IWindow* window = nullptr, IRenderer* renderer = nullptr);
    // Destroys every object (OnDisable, OnDestroy).
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame `dt` seconds after the previous one.
    void Step(float dt);
    // Runs `frames` frames of `dt` each.
    void StepFrames(int frames, float dt);

    struct RunOptions {
        float fixedFrameTime = 0.0f;      // > 0: every frame advances time by this (not the clock)
        bool throttle = true;             // sleep to keep Time::targetFrameRate
        int maxFrames = 0;                // > 0: quit after this many frames
        std::function<bool()> quitAfter;  // checked after each frame; true requests a quit
    };
    // Runs frames until a quit has been carried out.
    void Run(const RunOptions& options);
    void Run() { Run(RunOptions{}); }

    // Requests a quit: after the current frame (or at once between frames) every live component
    // gets OnApplicationQuit, then the engine stops. Application::Quit() and the window's Quit
    // event come here.
    void RequestQuit();
    bool quitRequested() const;
    bool hasQuit() const;

    // Queues an event for step 2 of the next frame (as if the window had sent it).
    void PushEvent(const InputEvent& event);

    // Raised after every live component got OnApplicationPause(paused): what the app must
    // finish before it may be stopped in the background (the pending writes) hooks in here.
    Signal<bool>& PauseDelivered();

    // The list built at the last render step.
    const RenderList& renderList() const;
    // The frame size in pixels (the window's, else the headless size).
    int width() const;
    int height() const;
    IRenderer& renderer() const;

    // Seconds of game time after the last frame until a frame has work to do: 0 when the next one
    // has (the last frame showed something new or had input, something animates or waits for a
    // frame, objects wait to start, go or load), else until the first timed wait, delayed call or
    // delayed destruction is due (infinity: none). Per-frame hooks that work on their own clock
    // are not seen here: a loop that idles still runs frames now and then.
    double SecondsUntilWork() const;

    // Objects alive now (including ones marked for destruction this frame).
    int objectCount() const;

    // The running engine, or null.
    static Engine* Current();

  private:
    std::unique_ptr<World> world_;
};

}  // namespace hueleaf
