// The main-thread queue: other threads post work that the engine runs at step 1 of the next frame.
#pragma once

#include <functional>

namespace hueleaf {

class MainThread {
  public:
    // Callable from any thread. Work posted while the queue is drained runs in the next frame.
    static void Post(std::function<void()> work);
    // Runs everything posted so far (the engine calls this; exceptions are logged). Returns how
    // many items ran.
    static int Drain();
    // Whether work waits for the next Drain.
    static bool HasWork();
    static bool IsMainThread();
};

}  // namespace hueleaf
