#include "engine/coroutine.h"

#include "engine/world.h"

namespace hueleaf {

Coroutine& Coroutine::operator=(Coroutine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Coroutine::~Coroutine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Coroutine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.sequence) p.sequence->leaf = Coroutine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Coroutine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& p = child.promise();
    p.sequence = parent.promise().sequence;
    p.continuation = parent;
    if (p.sequence) p.sequence->leaf = child;
    return child;
}

void Coroutine::NestedAwaiter::await_resume() {
    if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

namespace {

detail::Sequence* Park(Coroutine::Handle h, detail::Sequence::Wake wake) {
    detail::Sequence* s = h.promise().sequence;
    if (!s) return nullptr;  // not run by the engine: it simply stays suspended
    s->leaf = h;
    s->wake = wake;
    if (World* w = World::Current()) s->frame = w->frame();
    return s;
}

}  // namespace

void Wait::await_suspend(Coroutine::Handle h) noexcept {
    if (detail::Sequence* s = Park(h, detail::Sequence::Wake::Time)) {
        const World* w = World::Current();
        s->due = (w ? w->time() : 0.0) + (seconds > 0.0f ? seconds : 0.0f);
    }
}

void NextFrame::await_suspend(Coroutine::Handle h) noexcept {
    Park(h, detail::Sequence::Wake::Frame);
}

void WaitUntil::await_suspend(Coroutine::Handle h) noexcept {
    if (detail::Sequence* s = Park(h, detail::Sequence::Wake::Until)) s->until = predicate;
}

}  // namespace hueleaf
