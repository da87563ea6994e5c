// The one place that decides where the coroutine support comes from.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace sky::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace sky::coro
#else
#include <experimental/coroutine>
namespace sky::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace sky::coro
#endif
