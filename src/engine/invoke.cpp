/*
 * Keeps the components' delayed calls in one list: ScheduleCall() appends, CancelCalls() marks,
 * and RunCalls() runs what is due and then erases marked entries. pendingInvokes_ counts an
 * owner's uncancelled entries so that lookups can return early; code that sets `cancelled` must
 * also lower it.
 */
#include "engine/world.h"

#include <algorithm>

namespace hueleaf {

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::ScheduleCall(Component* owner, std::string_view name, float delay, float repeat,
                         std::function<void()> method) {
    if (owner->destroyed_) return;
    PendingCall call;
    call.owner = owner;
    call.name = std::string(name);
    call.method = std::move(method);
    call.due = time_ + std::max(0.0f, delay);
    // RunCalls() skips calls stamped with the current frame, so even a delay of 0 waits for a
    // later frame.
    call.frame = frame_;
    call.repeat = repeat;
    calls_.push_back(std::move(call));
    ++owner->pendingInvokes_;
}

void World::CancelCalls(Component* owner, const std::string_view* name) {
    if (owner->pendingInvokes_ == 0) return;
    for (PendingCall& call : calls_) {
        if (call.cancelled || call.owner != owner || (name && call.name != *name)) continue;
        // Only marked, since erasing here would shift entries under a RunCalls() that is still
        // looping.
        call.cancelled = true;
        --owner->pendingInvokes_;
    }
}

bool World::HasCalls(const Component* owner, const std::string_view* name) const {
    if (owner->pendingInvokes_ == 0) return false;
    for (const PendingCall& call : calls_)
        if (!call.cancelled && call.owner == owner && (!name || call.name == *name)) return true;
    return false;
}

void World::RunCalls() {
    const size_t n = calls_.size();
    for (size_t i = 0; i < n; ++i) {
        PendingCall& call = calls_[i];
        if (call.cancelled || frame_ <= call.frame || time_ + detail::kTimeEpsilon < call.due) continue;
        Component* owner = call.owner;
        std::function<void()> method = call.method;  // the list may grow while it runs
        const std::string name = call.name;
        if (call.repeat > 0.0f) {
            // Counts from the planned time, not the actual one, so lateness doesn't build up: due
            // 1.0 with repeat 0.5 gives 1.5 even if it ran at 1.1.
            call.due += call.repeat;
            call.frame = frame_;
        } else {
            call.cancelled = true;
            --owner->pendingInvokes_;
        }
        if (method) SafeCall(owner, name.c_str(), method);
    }
    std::erase_if(calls_, [](const PendingCall& c) { return c.cancelled; });
}

}  // namespace hueleaf
