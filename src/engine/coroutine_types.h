// The standard library's coroutine types under one name, hueleaf::coro: <coroutine> where the
// library has it, else <experimental/coroutine> (libc++ 13, emscripten 3.1.6's), whose types
// clang 14 takes for the same language feature.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace hueleaf::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace hueleaf::coro
#else
#include <experimental/coroutine>
namespace hueleaf::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace hueleaf::coro
#endif
