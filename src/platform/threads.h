// Whether this build can start threads. Every build can but the browser's one-thread build
// (emscripten without -pthread), for a page that is not cross-origin isolated: there a
// std::thread cannot start, and the code that would make one runs its work inline or on the main
// loop instead.
#pragma once

namespace hueleaf {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace hueleaf
