// The frame loop of the executable: time (the clock or a fixed step), replayed input, timed
// screenshots and the timed quit around Engine::Step.
//
// A frame run by Step(dt) after game time t is the frame at time t + dt. Replay events, the quit
// of --quit-after and screenshots all happen in the first frame whose time is at or after theirs.
//
// Paced frames idle: while nothing on screen changes and nothing is due (Engine::SecondsUntilWork,
// the wake sources, the replay, the screenshots and the quit), the loop leaves frames out, since
// each would only redo the last one. It polls the window and the main-thread queue once per frame
// length meanwhile and runs the next frame as soon as an event or posted work comes, when the
// first due time arrives, or after kIdleFrameSeconds (per-frame hooks with clocks of their own
// still advance, by the whole time that passed). On going idle it hands freed memory back to
// the system.
//
// Replayed events enter where the window's own do, through a ReplayWindow under the overlays the
// game draws over its frame (adverts, the share sheet), so they meet those overlays as the
// player's input does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/replay.h"
#include "platform/render.h"
#include "platform/window.h"

namespace hueleaf {

class Engine;
class IRenderer;

// The game's window with replayed events added after its own events of each frame. Without a
// window (headless with no GPU) it stands in for one of the given size.
class ReplayWindow final : public IWindow {
  public:
    ReplayWindow(IWindow* inner, int width, int height, float dpi)
        : inner_(inner), width_(width), height_(height), dpi_(dpi) {}
    // Delivered with the next PollEvents. A replayed GraphicsLost is a real loss: the window
    // replaces its context, and its own events follow.
    void Push(const InputEvent& event);
    // Called for each file dropped on the window (or replayed as dropped), in the frame's event
    // polling; the engine never sees those events.
    std::function<void(const std::string& path)> onFileDropped;
    // Called for the window's GraphicsLost and GraphicsRestored events, as they are polled
    // (before the frame draws); the engine gets them too.
    std::function<void(InputEvent::Type)> onGraphicsContext;

    void PollEvents(std::vector<InputEvent>& out) override;
    bool HasPendingEvents() override { return !pushed_.empty() || (inner_ && inner_->HasPendingEvents()); }
    int Width() const override { return inner_ ? inner_->Width() : width_; }
    int Height() const override { return inner_ ? inner_->Height() : height_; }
    float Dpi() const override { return inner_ ? inner_->Dpi() : dpi_; }
    void Present() override {
        if (inner_) inner_->Present();
    }
    void SetTitle(const std::string& title) override {
        if (inner_) inner_->SetTitle(title);
    }
    void ReplaceGraphicsContext() override {
        if (inner_) inner_->ReplaceGraphicsContext();
    }

  private:
    IWindow* inner_;
    int width_, height_;
    float dpi_;
    std::vector<InputEvent> pushed_;
};

class GameLoop {
  public:
    // `engine` draws with `renderer`, which screenshots read back. With `throttle` frames are paced
    // to Time::targetFrameRate. Replayed events go to `input` (null: straight to the engine).
    // The window's GPU context events polled through `input` go to `renderer` (ContextLost,
    // ContextRestored).
    GameLoop(const AppSettings& settings, Engine& engine, IRenderer& renderer, bool throttle,
             ReplayWindow* input = nullptr);
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // Runs frames until the engine has quit. False when a requested screenshot was not written.
    bool Run();

    // The same loop for a host that calls back once a display frame (the browser's
    // requestAnimationFrame): RunFrame runs the frame starting at `start` unless MayIdle says the
    // frame may be left out (nothing due, no event, no posted work: see above); Finish, after the
    // engine has quit, reports as Run does.
    void RunFrame(std::chrono::steady_clock::time_point start);
    bool MayIdle(std::chrono::steady_clock::time_point now);
    bool Finish();

    // Longest time a paced loop idles between two frames, seconds.
    static constexpr float kIdleFrameSeconds = 0.1f;
    // Adds a clock the loop must wake for: seconds until it next changes something (infinity:
    // never), asked after every frame.
    void AddWakeSource(std::function<float()> secondsToNextChange) {
        wakeSources_.push_back(std::move(secondsToNextChange));
    }
    // Called once the first frame has run, with --quit-after-first-frame (the loop then quits).
    std::function<void()> onFirstFrame;
    // Frames run so far that followed an idle wait.
    int idleWaits() const { return idleWaits_; }

    float time() const { return time_; }
    int frames() const { return frames_; }

  private:
    void TakeScreenshots();
    // Game seconds after this frame until something the loop knows of falls due.
    double SecondsUntilDue() const;
    // Waits, from `frameStart`, while the game is idle (see above).
    void WaitWhileIdle(std::chrono::steady_clock::time_point frameStart,
                       std::chrono::steady_clock::duration frameLength);
    // One frame at Time::targetFrameRate.
    std::chrono::steady_clock::duration FrameLength() const;

    AppSettings settings_;
    Engine& engine_;
    IRenderer& renderer_;
    bool throttle_;
    ReplayWindow* input_;
    Replay replay_;
    std::vector<bool> shotTaken_;
    bool ok_ = true;
    bool quitSent_ = false;
    float nextStats_ = 0.0f;  // game time of the next "Stats:" line
    std::vector<std::function<float()>> wakeSources_;
    bool busySinceTrim_ = true;  // frames with work ran since freed memory was last handed back
    int idleWaits_ = 0;
    std::chrono::steady_clock::time_point lastTrim_{};
    float time_ = 0.0f;
    int frames_ = 0;
    std::chrono::steady_clock::time_point previous_{};  // the last frame's start
    std::vector<InputEvent> due_;                       // replayed events of the frame
    int wakeFrame_ = -1;                                // the frame wake_ was found after
    std::chrono::steady_clock::time_point wake_{};      // MayIdle: the next frame's latest start
};

// When each step of a start ended, on the steady clock, which every process of the machine shares:
// a launcher that noted the clock before starting the game reads from them how long each step took.
struct StartTimes {
    using TimePoint = std::chrono::steady_clock::time_point;
    TimePoint main;      // Main entered: the executable loaded and linked
    TimePoint setup;     // the folders, settings, preferences and downloads made, before the window
    TimePoint window;    // the window and its GL context made
    TimePoint renderer;  // the renderer made: its shader programs compiled
    TimePoint loop;      // everything else made, the first scene asked for
    TimePoint frame;     // the first frame drawn, presented and finished by the GPU
    // "start-times: main=NS setup=NS window=NS renderer=NS loop=NS frame=NS", nanoseconds of the
    // clock.
    std::string Line() const;
};

// Writes a frame as a PNG (atomically, creating the folder). False, logged, when the frame is
// empty or the file cannot be written.
bool WriteScreenshot(const Frame& frame, const std::string& path);

}  // namespace hueleaf
