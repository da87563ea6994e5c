// State of the world shared between the engine's implementation files.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/content/content_library.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace sky {

enum class FramePhase { Idle, Input, Physics, Frame, Routines, Late, EndOfFrame };

namespace routines {
struct Slot {
  uint32_t generation = 1;
  bool used = false;
  bool running = false;
  bool stopRequested = false;
  Component* owner = nullptr;
  coro::coroutine_handle<> top;
  coro::coroutine_handle<> resumeAt;
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  int64_t resumeFrame = 0;
  std::function<bool()> condition;
  uint32_t nextFree = 0;
  uint32_t index = 0;
};
}  // namespace routines

struct WaiterRef {
  uint32_t index = 0;
  uint32_t generation = 0;
};

struct DelayedCall {
  RefBase owner;
  Component* ownerRaw = nullptr;
  double due = 0.0;
  double period = 0.0;
  bool repeat = false;
  std::function<void()> fn;
  bool cancelled = false;
};

// One per hook kind: the components that use it, with holes left by
// removals during a pass and closed after it.
struct HookList {
  std::vector<Component*> items;
  int holes = 0;
};

struct PendingLoad;

struct World::Internals {
  FramePhase phase = FramePhase::Idle;
  HookList hooks[3];  // frame, physics step, late frame
  std::vector<RefBase> beginQueue;
  std::vector<RefBase> beginBatch;

  std::vector<RefBase> destroyObjects;
  std::vector<RefBase> destroyComponents;

  // routines
  std::deque<routines::Slot> slots;  // a deque keeps slot addresses stable
  uint32_t freeSlot = 0;             // 1-based index into slots, 0: none
  std::vector<WaiterRef> frameWaiters, frameWaitersSwap, frameKeep;
  std::vector<WaiterRef> stepWaiters, stepWaitersSwap;
  int liveRoutines = 0;
  // While an editor command runs: the routines it starts run although
  // nothing in an edited scene is ever active.
  bool editorCommand = false;

  std::vector<DelayedCall> calls;

  std::unique_ptr<ContentLibrary> content;
  std::unique_ptr<PendingLoad> load;
  std::shared_ptr<LoadOperation> loadOp;
  bool startupRan = false;

  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems;
};

// Lifecycle helpers used by the scene and world implementation files.
struct WorldInternals {
  // Changes whenever an object is made, moved, freed or marked destroyed,
  // a component is attached or marked destroyed, or an object's
  // ActiveInHierarchy flips: while it stands, pointers to objects and
  // components taken earlier are valid and their tree is as it was.
  static inline uint64_t treeEpoch = 1;
  static void TreeChanged() { ++treeEpoch; }
  static void Activate(Component& c);
  static void Deactivate(Component& c);
  static void AddToHooks(Component& c);
  static void RemoveFromHooks(Component& c);
  static void ActivateTree(SceneObject& o, bool parentActive);
  static void TearDown(SceneObject& o);  // OnDisabled + OnDestroyed, tree
  static void TearDownComponent(Component& c);
  static void StopRoutinesOf(Component& c);
  static void CancelCallsOf(Component& c);
  static void SetSlot(Component& c, int list, int32_t slot) { c.listSlot_[list] = slot; }
  // Delivers OnBegin if the component is still live and has not begun.
  static void Begin(Component& c);
  static void SetBuilding(SceneObject& o, bool building);
  static void SetScene(SceneObject& o, Scene* scene) { o.SetSceneRecursive(scene); }
  static std::vector<std::unique_ptr<SceneObject>>& Roots(Scene& s) { return s.roots_; }
  // Handed out to change the list.
  static std::vector<std::unique_ptr<SceneObject>>& Children(SceneObject& o) {
    TreeChanged();
    return o.children_;
  }
  static void SetParentRaw(SceneObject& o, SceneObject* parent) {
    TreeChanged();
    o.parent_ = parent;
  }
  static bool Destroyed(const Component& c) { return c.destroyQueued_; }
  // Whether its type overrides OnTriggerContact (an unknown type may).
  static bool HearsTriggerContacts(const Component& c) { return c.hooks_ & kHookTriggerContact; }
  static void MarkDestroyed(Component& c) {
    TreeChanged();
    c.destroyQueued_ = true;
  }
  static void MarkDestroyed(SceneObject& o) {
    TreeChanged();
    o.destroyQueued_ = true;
  }
  // Handed out to change the list.
  static std::vector<std::unique_ptr<Component>>& ComponentsOf(SceneObject& o) {
    TreeChanged();
    return o.components_;
  }
};

namespace routines {
// Resumes the routines waiting for the next physics step.
void ResumeStepWaiters(World::Internals& w);
// Resumes frame, timed and conditional waits that are due.
void ResumeFrameWaiters(World::Internals& w, const Clock& clock);
void DestroyAll(World::Internals& w);
}  // namespace routines

}  // namespace sky
