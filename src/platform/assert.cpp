#include "platform/assert.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/log.h"

namespace hueleaf {

namespace {

// The installed handler is process-wide, as the log is: a check may fail on any thread.
struct HandlerSlot {
    std::mutex mutex;
    AssertHandler handler;
};

HandlerSlot& Slot() {
    static HandlerSlot slot;
    return slot;
}

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    HandlerSlot& slot = Slot();
    std::lock_guard lock(slot.mutex);
    std::swap(slot.handler, handler);
    return handler;
}

void DefaultAssertHandler(const AssertFailure& failure) {
    Log::Error(std::string(failure.message) + " (check failed: " + failure.condition + " at " + failure.file +
               ":" + std::to_string(failure.line) + ")");
#ifndef NDEBUG
    std::abort();
#endif
}

void detail::AssertFailed(const char* condition, const char* message, const char* file, int line) {
    AssertHandler handler;
    {
        // Copied out, so a handler that installs another (or fails a check itself) does not
        // wait on the lock it runs under.
        HandlerSlot& slot = Slot();
        std::lock_guard lock(slot.mutex);
        handler = slot.handler;
    }
    const AssertFailure failure{condition, message ? message : "", file, line};
    if (handler)
        handler(failure);
    else
        DefaultAssertHandler(failure);
}

}  // namespace hueleaf
