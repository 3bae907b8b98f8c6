// A guard for calls that must not block: a FIFO planted where a file should be, a lock held by
// another process. A call that blocks fails the test run instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace hueleaf::test {

// Runs `call` and returns once it has returned. When it has not returned after `limit`, the test
// process ends with a message naming `what`: the blocked thread cannot be stopped, and waiting on
// it would hang the whole run.
inline void ReturnsWithin(std::chrono::milliseconds limit, const char* what,
                          const std::function<void()>& call) {
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, &call] {
        call();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, limit, [&] { return state->finished; })) {
        std::fprintf(stderr, "FAILED: %s did not return within %lld ms: it blocks\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
}

}  // namespace hueleaf::test
