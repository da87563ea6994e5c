// Component lifecycle: waking, enabling, the per-hook lists and teardown.
#include "engine/world_internals.h"

namespace sky {
namespace {

World::Internals* Inner() {
  World* w = World::TryCurrent();
  return w ? &w->Inner() : nullptr;
}

constexpr uint8_t kHookBit[3] = {kHookFrame, kHookPhysicsStep, kHookLateFrame};

}  // namespace

void WorldInternals::AddToHooks(Component& c) {
  World::Internals* w = Inner();
  if (!w) return;
  for (int i = 0; i < 3; ++i) {
    if (!(c.hooks_ & kHookBit[i]) || c.listSlot_[i] >= 0) continue;
    c.listSlot_[i] = static_cast<int32_t>(w->hooks[i].items.size());
    w->hooks[i].items.push_back(&c);
  }
}

void WorldInternals::RemoveFromHooks(Component& c) {
  World::Internals* w = Inner();
  for (int i = 0; i < 3; ++i) {
    if (c.listSlot_[i] < 0) continue;
    if (w) {
      w->hooks[i].items[static_cast<size_t>(c.listSlot_[i])] = nullptr;
      ++w->hooks[i].holes;
    }
    c.listSlot_[i] = -1;
  }
}

void WorldInternals::Activate(Component& c) {
  if (c.destroyQueued_) return;
  if (!c.woken_) {
    c.woken_ = true;
    c.OnWake();
  }
  // OnWake may have disabled the component or its object.
  if (c.live_ || !c.enabled_ || !c.object_->ActiveInHierarchy()) return;
  c.live_ = true;
  AddToHooks(c);
  c.OnEnabled();
  if (!c.begun_ && !c.beginQueued_ && c.live_) {
    if (World::Internals* w = Inner()) {
      c.beginQueued_ = true;
      RefBase r;
      r.Assign(&c);
      w->beginQueue.push_back(r);
    }
  }
}

void WorldInternals::Deactivate(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  RemoveFromHooks(c);
  StopRoutinesOf(c);
  c.OnDisabled();
}

void WorldInternals::ActivateTree(SceneObject& o, bool parentActive) {
  const bool active = parentActive && o.activeSelf_ && !o.building_;
  if (active == o.activeInHierarchy_) return;
  TreeChanged();
  o.activeInHierarchy_ = active;
  // Index loops: handlers may add components or children while we walk.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (active) {
      Activate(c);
    } else {
      Deactivate(c);
    }
    if (o.activeInHierarchy_ != active) return;  // a handler flipped it back
  }
  // A child may move itself elsewhere while it wakes (kept across loads):
  // walk a snapshot and skip the ones that left. The snapshots of every
  // depth share one stack that keeps its storage, so toggling an object
  // (a hint shown and hidden every bounce) allocates nothing.
  static thread_local std::vector<RefBase> snapshots;
  const size_t base = snapshots.size();
  for (const auto& child : o.children_) snapshots.emplace_back().Assign(child.get());
  const size_t end = snapshots.size();
  for (size_t i = base; i < end; ++i) {
    auto* child = static_cast<SceneObject*>(snapshots[i].Resolve());
    if (child && child->parent_ == &o) ActivateTree(*child, o.activeInHierarchy_);
  }
  snapshots.resize(base);
}

void WorldInternals::TearDownComponent(Component& c) {
  Deactivate(c);
  CancelCallsOf(c);
  TreeChanged();
  c.destroyQueued_ = true;
  if (c.woken_) c.OnDestroyed();
}

void WorldInternals::TearDown(SceneObject& o) {
  TreeChanged();
  o.destroyQueued_ = true;
  if (o.activeInHierarchy_) {
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) Deactivate(*o.components_[i]);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) TearDown(*o.children_[i]);
  for (size_t i = 0; i < o.components_.size(); ++i) TearDownComponent(*o.components_[i]);
}

void WorldInternals::CancelCallsOf(Component& c) {
  if (World::Internals* w = Inner())
    for (auto& call : w->calls)
      if (call.ownerRaw == &c) call.cancelled = true;
}

namespace {
void Schedule(Component& c, double delay, double period, bool repeat, std::function<void()> fn) {
  World& w = World::Current();
  DelayedCall call;
  call.owner.Assign(&c);
  call.ownerRaw = &c;
  call.due = w.GetClock().now + (delay > 0.0 ? delay : 0.0);
  // A period of 0 or less repeats once per frame rather than spinning.
  call.period = period > 0.0 ? period : 0.0;
  call.repeat = repeat;
  call.fn = std::move(fn);
  w.Inner().calls.push_back(std::move(call));
}
}  // namespace

void Component::After(double seconds, std::function<void()> fn) {
  Schedule(*this, seconds, 0.0, false, std::move(fn));
}

void Component::Every(double delay, double period, std::function<void()> fn) {
  Schedule(*this, delay, period, true, std::move(fn));
}

void Component::CancelCalls() { WorldInternals::CancelCallsOf(*this); }

}  // namespace sky
