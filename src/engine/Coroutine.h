// <coroutine>, or the experimental header of an older libc++ (Emscripten 3.1.6 ships libc++ 13),
// mapped into std so the engine spells coroutines one way.
#pragma once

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
