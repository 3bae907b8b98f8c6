// The frame loop of the executable: time (the clock or a fixed step), replayed input, timed
// screenshots and the timed quit around Engine::Step.
//
// A frame run by Step(dt) after game time t is the frame at time t + dt. Replay events, the quit
// of --quit-after and screenshots all happen in the first frame whose time is at or after theirs.
#pragma once

#include <vector>

#include "app/app_settings.h"
#include "app/replay.h"
#include "platform/render.h"

namespace hueleaf {

class Engine;
class IRenderer;

class GameLoop {
  public:
    // `engine` draws with `renderer`, which screenshots read back. With `throttle` frames are paced
    // to Time::targetFrameRate.
    GameLoop(const AppSettings& settings, Engine& engine, IRenderer& renderer, bool throttle);

    // Runs frames until the engine has quit. False when a requested screenshot was not written.
    bool Run();

    float time() const { return time_; }
    int frames() const { return frames_; }

  private:
    void TakeScreenshots();

    AppSettings settings_;
    Engine& engine_;
    IRenderer& renderer_;
    bool throttle_;
    Replay replay_;
    std::vector<bool> shotTaken_;
    bool ok_ = true;
    bool quitSent_ = false;
    float time_ = 0.0f;
    int frames_ = 0;
};

// Writes a frame as a PNG (atomically, creating the folder). False, logged, when the frame is
// empty or the file cannot be written.
bool WriteScreenshot(const Frame& frame, const std::string& path);

}  // namespace hueleaf
