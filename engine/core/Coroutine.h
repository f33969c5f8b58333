#pragma once

// The coroutine support types under std. Older libc++ (the one emscripten ships) has them only in
// <experimental/coroutine>; there they are lifted into std so the rest of the code names one set.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
