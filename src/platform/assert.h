// Checks for programming errors: a call that breaks a function's contract (an engine call with no
// engine running, an index past the end), as opposed to bad outside data, which is logged and
// answered with a safe value (log.h).
//
//     HUELEAF_ASSERT(world != nullptr, "Destroy: no engine is running");
//
// A failed check goes to the assert handler. The default handler logs the failure as an error
// and, in builds without NDEBUG, aborts; release builds log and carry on past the check, so the
// code after one must still be safe. A test installs a handler that records the failures
// (ScopedAssertHandler) to check that a misuse is caught.
#pragma once

#include <functional>

namespace hueleaf {

struct AssertFailure {
    const char* condition;  // the checked expression, as written
    const char* message;    // what was being done, for the reader of the log
    const char* file;
    int line;
};

// Runs on the thread whose check failed; it may return (the code goes on past the check).
using AssertHandler = std::function<void(const AssertFailure&)>;

// Installs `handler` for every thread and returns the one it replaces; an empty handler restores
// the default one.
AssertHandler SetAssertHandler(AssertHandler handler);

// The default handler: logs the failure, then aborts unless NDEBUG is defined.
void DefaultAssertHandler(const AssertFailure& failure);

// Installs a handler while it lives and restores the previous one after.
class ScopedAssertHandler {
  public:
    explicit ScopedAssertHandler(AssertHandler handler) : previous_(SetAssertHandler(std::move(handler))) {}
    ~ScopedAssertHandler() { SetAssertHandler(std::move(previous_)); }
    ScopedAssertHandler(const ScopedAssertHandler&) = delete;
    ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

  private:
    AssertHandler previous_;
};

namespace detail {
void AssertFailed(const char* condition, const char* message, const char* file, int line);
}

}  // namespace hueleaf

// Checks `condition`; when it is false, hands the failure with `message` to the assert handler.
// The condition is evaluated once, in every build.
#define HUELEAF_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0)    \
                 : ::hueleaf::detail::AssertFailed(#condition, (message), __FILE__, __LINE__))
