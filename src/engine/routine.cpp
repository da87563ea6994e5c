// The routine scheduler: slots for running routines, waits, and the frame
// pool their coroutine frames come from.
#include "platform/routine.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

#include "engine/world_internals.h"
#include "platform/log.h"

namespace sky {
namespace routines {
namespace {

// Size classes of 64 bytes up to 4 KiB; bigger frames use the heap.
constexpr size_t kClassSize = 64;
constexpr size_t kClasses = 64;

// Frames kept on hand for every class a scene activation stocks, above the
// most the class ever had out at once: a level whose routines start a
// little more at once than any before it still takes them from the pool.
constexpr int64_t kSpareFrames = 4;

struct FramePool {
  std::vector<void*> free[kClasses];
  int64_t inUse = 0;
  int64_t out[kClasses] = {};   // handed out now, per class
  int64_t peak[kClasses] = {};  // the most handed out at once, per class
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

size_t ClassOf(size_t size) { return (size + kClassSize - 1) / kClassSize; }

Slot* SlotAt(World::Internals& w, const WaiterRef& r) {
  if (r.index == 0 || r.index > w.slots.size()) return nullptr;
  Slot& s = w.slots[r.index - 1];
  return (s.used && s.generation == r.generation) ? &s : nullptr;
}

void FreeSlot(World::Internals& w, Slot& s) {
  if (s.top) s.top.destroy();
  s.top = {};
  s.resumeAt = {};
  s.condition = nullptr;
  s.used = false;
  s.running = false;
  s.stopRequested = false;
  s.owner = nullptr;
  s.wait = WaitKind::None;
  ++s.generation;
  s.nextFree = w.freeSlot;
  w.freeSlot = s.index;
  --w.liveRoutines;
}

// Resumes a parked routine until it waits again or ends.
void Resume(World::Internals& w, Slot& s) {
  s.running = true;
  s.wait = WaitKind::None;
  s.resumeAt.resume();
  s.running = false;
  if (s.stopRequested || s.top.done()) FreeSlot(w, s);
}

bool Due(const Slot& s, const Clock& clock) {
  if (clock.frameIndex < s.resumeFrame) return false;
  switch (s.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::ScaledSeconds: return clock.now >= s.until;
    case WaitKind::RealSeconds: return clock.realNow >= s.until;
    case WaitKind::Until: return !s.condition || s.condition();
    default: return false;
  }
}

}  // namespace

void* AllocateFrame(size_t size) {
  const size_t c = ClassOf(size);
  FramePool& pool = Pool();
  ++pool.inUse;
  if (c >= kClasses) return ::operator new(size);
  pool.peak[c] = std::max(pool.peak[c], ++pool.out[c]);
  if (!pool.free[c].empty()) {
    void* p = pool.free[c].back();
    pool.free[c].pop_back();
    return p;
  }
  return ::operator new(c * kClassSize);
}

void FreeFrame(void* p, size_t size) {
  const size_t c = ClassOf(size);
  FramePool& pool = Pool();
  --pool.inUse;
  if (c >= kClasses) {
    ::operator delete(p);
    return;
  }
  --pool.out[c];
  pool.free[c].push_back(p);
}

void StockFramePool() {
  FramePool& pool = Pool();
  for (size_t c = 1; c < kClasses; ++c) {
    // Small frames are stocked even before their first use: the first
    // routine of a kind then costs no heap either.
    if (pool.peak[c] == 0 && c > 8) continue;
    const int64_t wanted = std::max<int64_t>(pool.peak[c], c <= 8 ? 4 : 0) + kSpareFrames;
    auto& list = pool.free[c];
    // Room for every frame of the class, so that freeing one never grows
    // the list.
    list.reserve(static_cast<size_t>(wanted));
    while (static_cast<int64_t>(list.size()) + pool.out[c] < wanted) list.push_back(::operator new(c * kClassSize));
  }
}

int64_t FramesInUse() { return Pool().inUse; }

void Park(Slot* slot, coro::coroutine_handle<> resumeAt, WaitKind kind, double seconds,
          std::function<bool()> until) {
  World& world = World::Current();
  World::Internals& w = world.Inner();
  const Clock& clock = world.GetClock();
  slot->resumeAt = resumeAt;
  slot->wait = kind;
  WaiterRef ref{slot->index, slot->generation};
  if (kind == WaitKind::NextPhysicsStep) {
    w.stepWaiters.push_back(ref);
    return;
  }
  // Parked during the physics steps, a routine still gets this frame's
  // routine pass; parked later, it waits for the next frame's. Between
  // frames (a scene loaded before the loop starts) frameIndex already
  // names the coming frame.
  const bool thisFrame = w.phase == FramePhase::Physics || w.phase == FramePhase::Idle;
  slot->resumeFrame = clock.frameIndex + (thisFrame ? 0 : 1);
  if (kind == WaitKind::ScaledSeconds) slot->until = clock.now + seconds;
  if (kind == WaitKind::RealSeconds) slot->until = clock.realNow + seconds;
  slot->condition = std::move(until);
  w.frameWaiters.push_back(ref);
}

void ResumeStepWaiters(World::Internals& w) {
  if (w.stepWaiters.empty()) return;
  w.stepWaitersSwap.clear();
  std::swap(w.stepWaiters, w.stepWaitersSwap);
  for (const WaiterRef& r : w.stepWaitersSwap) {
    Slot* s = SlotAt(w, r);
    if (s && s->wait == WaitKind::NextPhysicsStep && !s->running) Resume(w, *s);
  }
}

void ResumeFrameWaiters(World::Internals& w, const Clock& clock) {
  if (w.frameWaiters.empty()) return;
  w.frameWaitersSwap.clear();
  std::swap(w.frameWaiters, w.frameWaitersSwap);
  w.frameKeep.clear();
  for (const WaiterRef& r : w.frameWaitersSwap) {
    Slot* s = SlotAt(w, r);
    if (!s || s->running || s->wait == WaitKind::None || s->wait == WaitKind::NextPhysicsStep)
      continue;
    if (Due(*s, clock)) {
      Resume(w, *s);
    } else {
      w.frameKeep.push_back(r);
    }
  }
  // Keep the waiting ones ahead of those that parked during this pass.
  w.frameKeep.insert(w.frameKeep.end(), w.frameWaiters.begin(), w.frameWaiters.end());
  std::swap(w.frameWaiters, w.frameKeep);
}

void DestroyAll(World::Internals& w) {
  for (Slot& s : w.slots)
    if (s.used && !s.running) FreeSlot(w, s);
}

}  // namespace routines

void Routine::promise_type::unhandled_exception() noexcept {
  // Game code throws nothing; an exception escaping a routine is a bug.
  log::Error("A routine ended with an exception");
  std::terminate();
}

bool RoutineHandle::IsRunning() const {
  World* world = World::TryCurrent();
  if (!world || index == 0) return false;
  auto& w = world->Inner();
  if (index > w.slots.size()) return false;
  const routines::Slot& s = w.slots[index - 1];
  return s.used && s.generation == generation && !s.stopRequested;
}

RoutineHandle Component::Run(Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  World::Internals& w = World::Current().Inner();
  if (!IsActiveAndEnabled() && !w.editorCommand) {
    h.destroy();
    return {};
  }
  routines::Slot* s;
  if (w.freeSlot != 0) {
    s = &w.slots[w.freeSlot - 1];
    w.freeSlot = s->nextFree;
  } else {
    w.slots.emplace_back();
    s = &w.slots.back();
    s->index = static_cast<uint32_t>(w.slots.size());
  }
  s->used = true;
  s->owner = this;
  s->top = h;
  s->resumeAt = h;
  ++w.liveRoutines;
  h.promise().slot = s;
  RoutineHandle handle{s->index, s->generation};
  routines::Resume(w, *s);
  return handle;
}

void Component::Stop(RoutineHandle& handle) {
  World* world = World::TryCurrent();
  if (world && handle.IsRunning()) {
    auto& w = world->Inner();
    routines::Slot& s = w.slots[handle.index - 1];
    if (s.running) {
      // It is on the stack: end it when it next waits.
      s.stopRequested = true;
    } else {
      routines::FreeSlot(w, s);
    }
  }
  handle = {};
}

void WorldInternals::StopRoutinesOf(Component& c) {
  World* world = World::TryCurrent();
  if (!world) return;
  auto& w = world->Inner();
  if (w.liveRoutines == 0) return;
  for (routines::Slot& s : w.slots) {
    if (!s.used || s.owner != &c) continue;
    if (s.running) {
      s.stopRequested = true;
    } else {
      routines::FreeSlot(w, s);
    }
  }
}

void Component::StopAllRoutines() { WorldInternals::StopRoutinesOf(*this); }

}  // namespace sky
