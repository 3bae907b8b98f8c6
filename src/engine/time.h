// Frame time, written by the engine at the start of each frame.
#pragma once

namespace hueleaf {

class Time {
  public:
    // Seconds since the previous frame (the fixed step while fixed-step hooks run).
    static inline float deltaTime = 0.0f;
    // Seconds since the engine started, at the start of this frame.
    static inline float time = 0.0f;
    // Seconds per fixed step.
    static inline float fixedDeltaTime = 0.02f;
    // Frames run so far (the current frame's number while a frame runs, counting from 1).
    static inline int frameCount = 0;
    // Frames per second Engine::Run aims for; 0 or less: as fast as possible. Default 60.
    static inline int targetFrameRate = 60;
};

}  // namespace hueleaf
