// Routines: cooperative sequences written as C++20 coroutines that the
// world resumes once per frame, after physics steps or after a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/coroutine.h"

namespace sky {

class Component;

namespace routines {
struct Slot;
// Coroutine frames come from size-classed free lists, so starting a
// routine in a steady frame does not touch the heap.
void* AllocateFrame(size_t size);
void FreeFrame(void* p, size_t size);
// Fills the free lists up to the most each size ever had out at once, with
// spares: run where the heap may be touched (a scene's activation), so that
// the frames after it take every routine frame from the pool.
void StockFramePool();
// Frames currently handed out (for tests and benchmarks).
int64_t FramesInUse();
}  // namespace routines

// The return type of a routine: `Routine C_Fly() { co_await NextFrame{}; }`.
// A Routine only runs when handed to Component::Run or awaited by another
// routine; dropping it unstarted destroys it.
class Routine {
 public:
  struct promise_type {
    routines::Slot* slot = nullptr;
    coro::coroutine_handle<> continuation;

    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      coro::coroutine_handle<> await_suspend(
          coro::coroutine_handle<promise_type> h) noexcept {
        auto next = h.promise().continuation;
        return next ? next : coro::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept;

    static void* operator new(size_t size) { return routines::AllocateFrame(size); }
    static void operator delete(void* p, size_t size) { routines::FreeFrame(p, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Awaiting a routine runs it inside the awaiting one, to its end.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  coro::coroutine_handle<> await_suspend(Handle awaiting) noexcept {
    handle_.promise().slot = awaiting.promise().slot;
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  void await_resume() noexcept {}

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Names a running routine; Stop through it. Reads as not running once the
// routine has ended or was stopped.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
};

namespace routines {
enum class WaitKind : uint8_t {
  None,
  NextFrame,
  NextPhysicsStep,
  ScaledSeconds,
  RealSeconds,
  Until,
};
// Parks the routine that owns `slot` until the wait is over.
void Park(Slot* slot, coro::coroutine_handle<> resumeAt, WaitKind kind,
          double seconds, std::function<bool()> until);
}  // namespace routines

namespace detail {
template <routines::WaitKind Kind>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    routines::Park(h.promise().slot, h, Kind, 0.0, {});
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame's routine pass; awaited inside a physics step
// it resumes in the same frame, after the frame handlers.
struct NextFrame : detail::SimpleWait<routines::WaitKind::NextFrame> {};
// Resumes after the next physics step (after its trigger contacts).
struct NextPhysicsStep : detail::SimpleWait<routines::WaitKind::NextPhysicsStep> {};

// Waits this many seconds of scaled time (at least until the next frame).
struct WaitSeconds {
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    routines::Park(h.promise().slot, h, routines::WaitKind::ScaledSeconds, seconds, {});
  }
  void await_resume() const noexcept {}
};

// Waits this many seconds of real (unscaled) time.
struct WaitRealSeconds {
  double seconds = 0.0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    routines::Park(h.promise().slot, h, routines::WaitKind::RealSeconds, seconds, {});
  }
  void await_resume() const noexcept {}
};

// Checks the condition in each frame's routine pass and resumes once true.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition && condition(); }
  void await_suspend(Routine::Handle h) const {
    routines::Park(h.promise().slot, h, routines::WaitKind::Until, 0.0, condition);
  }
  void await_resume() const noexcept {}
};

}  // namespace sky
