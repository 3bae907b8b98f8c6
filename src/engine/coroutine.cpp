/*
 * Starts, parks, resumes and ends timed sequences. StartSequence takes over a coroutine's frame
 * and runs it to its first wait. The awaiters record through Park which frame is waiting and for
 * what, and RunSequences later resumes that frame once the wait is over. Ending a sequence
 * destroys its coroutine frames but only marks its record finished; CompactSequences drops the
 * record after the pass.
 */
#include "engine/coroutine.h"

#include "engine/world.h"
#include "platform/log.h"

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

coro::coroutine_handle<> Coroutine::promise_type::FinalAwaiter::await_suspend(
    coro::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // The awaiting frame becomes the innermost one again before control jumps to it. Its
        // address is turned back into a typed handle because the continuation is stored
        // type-erased.
        if (p.sequence) p.sequence->leaf = Coroutine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    // A root frame has nobody to continue, so control returns to the resume() call in
    // ResumeSequence, which then sees the root as done.
    return coro::noop_coroutine();
}

coro::coroutine_handle<> Coroutine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& p = child.promise();
    // The child needs the sequence before it runs, since Park finds it through the promise of
    // whichever frame awaits.
    p.sequence = parent.promise().sequence;
    p.continuation = parent;
    if (p.sequence) p.sequence->leaf = child;
    return child;
}

void Coroutine::NestedAwaiter::await_resume() {
    // Rethrown inside the awaiting frame, which may catch it; otherwise it lands in that frame's
    // own promise and moves one level further out.
    if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
}

namespace {

detail::Sequence* Park(Coroutine::Handle h, detail::Sequence::Wake wake) {
    detail::Sequence* s = h.promise().sequence;
    if (!s) return nullptr;  // not run by the engine: it simply stays suspended
    s->leaf = h;
    s->wake = wake;
    // RunSequences skips a sequence parked in the current frame: parked in frame 12, it resumes in
    // frame 13 at the earliest.
    if (World* w = World::Current()) s->frame = w->frame();
    return s;
}

}  // namespace

void Wait::await_suspend(Coroutine::Handle h) noexcept {
    if (detail::Sequence* s = Park(h, detail::Sequence::Wake::Time)) {
        const World* w = World::Current();
        // Negative waits count as 0. At time 2.0, Wait(0.6f) is due at about 2.6 and Wait(-1) at
        // 2.0.
        s->due = (w ? w->time() : 0.0) + (seconds > 0.0f ? seconds : 0.0f);
    }
}

void NextFrame::await_suspend(Coroutine::Handle h) noexcept {
    Park(h, detail::Sequence::Wake::Frame);
}

void WaitUntil::await_suspend(Coroutine::Handle h) noexcept {
    if (detail::Sequence* s = Park(h, detail::Sequence::Wake::Until)) s->until = predicate;
}

// ---------------------------------------------------------------------------------------------
// Timed sequences

CoroutineId World::StartSequence(Component* owner, Coroutine routine) {
    if (!routine.valid()) return {};
    if (owner->destroyed_ || !owner->gameObject_ || !owner->gameObject().activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '" +
                     (owner->gameObject_ ? owner->gameObject().name : std::string("?")) + "' is inactive");
        return {};
    }
    auto sequence = std::make_unique<detail::Sequence>();
    detail::Sequence& s = *sequence;
    s.id = nextSequenceId_++;
    s.owner = owner;
    s.root = routine.Release();
    s.leaf = s.root;
    s.frame = frame_;
    s.root.promise().sequence = &s;
    ++owner->runningSequences_;
    // Listed before its first step runs, so that step can already find and stop it. The record
    // sits behind a unique_ptr, so `s` stays valid if the step starts more sequences and the
    // vector grows.
    sequences_.push_back(std::move(sequence));
    ResumeSequence(s);
    return CoroutineId{s.id};
}

detail::Sequence* World::FindSequence(uint64_t id) {
    for (auto& s : sequences_)
        if (s->id == id && !s->finished) return s.get();
    return nullptr;
}

void World::StopSequence(Component* owner, CoroutineId id) {
    detail::Sequence* s = FindSequence(id.value);
    if (s && s->owner == owner) EndSequence(*s);
}

void World::StopSequences(Component* owner) {
    if (owner->runningSequences_ == 0) return;
    for (auto& s : sequences_)
        if (s->owner == owner && !s->finished) EndSequence(*s);
}

void World::EndSequence(detail::Sequence& s) {
    if (s.finished) return;
    // A coroutine can't be destroyed while it executes, as when it stops itself. The request is
    // kept and ResumeSequence carries it out once control is back.
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    // Marked before the frame is destroyed: a local's destructor that stops this sequence again
    // then returns early above.
    s.finished = true;
    --s.owner->runningSequences_;
    Coroutine::Handle root = std::exchange(s.root, {});
    s.leaf = {};
    s.until = nullptr;
    // Nested coroutines go too, as each awaiting frame holds the Coroutine object that owns its
    // child.
    if (root) root.destroy();
}

void World::ResumeSequence(detail::Sequence& s) {
    s.running = true;
    // Whatever the step awaits next sets this again through Park; left at None, the sequence is
    // never ready in RunSequences.
    s.wake = detail::Sequence::Wake::None;
    s.leaf.resume();
    s.running = false;
    if (s.root.done()) {
        if (std::exception_ptr e = s.root.promise().exception) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                what = ex.what();
            } catch (...) {
            }
            Log::Error("Coroutine of " + TypeName(*s.owner) + " on '" + s.owner->gameObject().name +
                       "' ended with an exception: " + what);
        }
        EndSequence(s);
    } else if (s.stopRequested) {
        EndSequence(s);
    }
}

void World::RunSequences() {
    using Wake = detail::Sequence::Wake;
    // Sequences started during this pass are appended beyond `n` and have already run their first
    // step. Indexing keeps working when the vector reallocates.
    const size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        detail::Sequence& s = *sequences_[i];
        if (s.finished || s.running || frame_ <= s.frame) continue;
        bool ready = false;
        switch (s.wake) {
            case Wake::None:
                break;
            case Wake::Time:
                // The tolerance keeps rounding in the summed time from delaying a wait by a whole
                // frame.
                ready = time_ + detail::kTimeEpsilon >= s.due;
                break;
            case Wake::Frame:
                ready = true;
                break;
            case Wake::Until:
                try {
                    ready = s.until && s.until();
                } catch (const std::exception& e) {
                    Log::Error("Coroutine of " + TypeName(*s.owner) +
                               ": its wait condition threw: " + e.what());
                    EndSequence(s);
                    continue;
                }
                break;
        }
        if (ready) ResumeSequence(s);
    }
    CompactSequences();
}

void World::CompactSequences() {
    std::erase_if(sequences_,
                  [](const std::unique_ptr<detail::Sequence>& s) { return s->finished && !s->running; });
}

}  // namespace hueleaf
