// Timed sequences: C++20 coroutines owned by a component.
//
//     Coroutine Reveal() {
//         image->fillAmount = 0;
//         co_await Wait(0.6f);        // resumes in the first frame at or after 0.6 s from here
//         co_await NextFrame();       // resumes in the next frame
//         co_await SubStep();         // runs another Coroutine to its end, then continues
//     }
//     ...
//     StartCoroutine(Reveal());       // runs the first step, up to the first wait, at once
//
// A sequence is resumed by the engine at step 7 of a frame. It stops (its frame is destroyed, so
// its locals' destructors run) when its owner's object is deactivated or destroyed, or on
// StopCoroutine/StopAllCoroutines. An exception escaping a sequence ends that sequence only and is
// written to the log as an error; an exception thrown in a nested Coroutine travels to the
// awaiting one first, which may catch it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/coroutine_types.h"
#include "engine/object_pool.h"

namespace hueleaf {

namespace detail {
struct Sequence;
}

class Coroutine {
  public:
    struct promise_type {
        detail::Sequence* sequence = nullptr;   // the running sequence this frame belongs to
        coro::coroutine_handle<> continuation;  // the awaiting coroutine, for a nested one
        std::exception_ptr exception;

        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        // Frames live in the object pools, like the components that start them: thousands of
        // sequences started in one frame take no trip to the heap each.
        static void* operator new(std::size_t size) { return detail::AllocateObject(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            detail::FreeObject(frame, size);
        }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine();

    bool valid() const { return static_cast<bool>(handle_); }
    // Gives up ownership of the frame (the engine's scheduler takes it).
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a Coroutine inside a running sequence runs it as a nested step.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{handle_}; }

  private:
    Handle handle_;
};

// co_await Wait(seconds): resumes in the first frame whose time is at or after now + seconds
// (never in the frame it was awaited in; a wait of 0 resumes in the next frame).
struct Wait {
    explicit Wait(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// co_await WaitUntil(pred): checks `pred` once per frame from the next frame on and resumes in
// the first frame where it holds.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Identifies a running sequence for StopCoroutine; 0 is none.
struct CoroutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const CoroutineId&) const = default;
};

}  // namespace hueleaf
