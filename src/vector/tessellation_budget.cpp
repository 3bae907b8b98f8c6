// The tessellation budget: atomic counters checked against their limits at every charge.
#include <string>

#include "vector/vector.h"

namespace hueleaf {

namespace {

[[noreturn]] void Throw(TessellationBudget::Stop reason, const TessellationBudget& budget) {
    switch (reason) {
        case TessellationBudget::Stop::Cancelled:
            throw TessellationStopped(reason, "the tessellation was abandoned");
        case TessellationBudget::Stop::OverWork:
            throw TessellationStopped(reason, "its tessellation takes more than its budget of " +
                                                  std::to_string(budget.limits().work) + " work units");
        // Both cases leave the switch for the throw below it, so no path returns, as [[noreturn]]
        // demands.
        case TessellationBudget::Stop::OverMemory:
        case TessellationBudget::Stop::None:
            break;
    }
    // The shift turns bytes into whole MB: the default 512 << 20 prints as 512.
    throw TessellationStopped(TessellationBudget::Stop::OverMemory,
                              "its triangles take more than their budget of " +
                                  std::to_string(budget.limits().memoryBytes >> 20) + " MB");
}

}  // namespace

// Cancellation outranks a spent limit, and work outranks memory. Reaching a limit exactly is still
// allowed: 500,000,000 units pass under the default, one more stops.
TessellationBudget::Stop TessellationBudget::Stopped() const {
    if (IsCancelled()) return Stop::Cancelled;
    if (WorkDone() > limits_.work) return Stop::OverWork;
    if (MemoryHeld() > limits_.memoryBytes) return Stop::OverMemory;
    return Stop::None;
}

// Reads the state once, so the reason tested is the reason thrown even while other threads charge.
void TessellationBudget::Check() const {
    const Stop stop = Stopped();
    if (stop != Stop::None) Throw(stop, *this);
}

// Adds before checking, so the excess stays counted and other threads sharing the budget stop at
// their next check too.
void TessellationBudget::Charge(uint64_t work) {
    work_.fetch_add(work, std::memory_order_relaxed);
    Check();
}

void TessellationBudget::Hold(uint64_t bytes) {
    memory_.fetch_add(bytes, std::memory_order_relaxed);
    Check();
}

}  // namespace hueleaf
