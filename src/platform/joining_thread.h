// JoiningThread: a std::thread that joins when it goes, as std::jthread does, for the standard
// libraries that have no std::jthread yet (libc++ 14, as in the NDK and emscripten). A thread
// that has to be told to stop is given its own flag by its owner, set before the join.
//
//     std::atomic<bool> stop{false};
//     JoiningThread worker([&stop] { while (!stop) Step(); });
//     ...
//     stop = true;  // and the worker is joined when it goes out of scope
#pragma once

#include <thread>
#include <utility>

namespace hueleaf {

class JoiningThread {
  public:
    JoiningThread() noexcept = default;
    template <class Fn, class... Args>
    explicit JoiningThread(Fn&& fn, Args&&... args)
        : thread_(std::forward<Fn>(fn), std::forward<Args>(args)...) {}
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&& other) noexcept {
        if (this != &other) {
            Join();
            thread_ = std::move(other.thread_);
        }
        return *this;
    }
    ~JoiningThread() { Join(); }

    bool Joinable() const noexcept { return thread_.joinable(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

}  // namespace hueleaf
