// Scene objects, transforms, components and scenes: the runtime model the
// game code is written against.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/tracked.h"

namespace sky {

class SceneObject;
class Scene;
class Collider;
struct ComponentType;

// Position, rotation and scale of a scene object relative to its parent.
// The world matrix is cached and recomputed only after a change here or in
// an ancestor.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  // Euler angles in degrees, applied X then Y then Z.
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  glm::vec3 Position() const { return glm::vec3(WorldMatrix()[3]); }
  glm::quat Rotation() const;
  glm::vec3 EulerAngles() const;
  // The world scale as far as a matrix without shear can express it.
  glm::vec3 WorldScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 Forward() const;  // +z
  glm::vec3 Right() const;    // +x
  glm::vec3 Up() const;       // +y

  void Translate(const glm::vec3& worldDelta);
  // Turns so that Forward() points at the target; does nothing when the
  // target is (within a hair) on top of this transform.
  void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const;

  // Inline: read many times a frame, and recomputed only after a change.
  const glm::mat4& WorldMatrix() const {
    if (dirty_) UpdateWorld();
    return world_;
  }
  glm::mat4 LocalMatrix() const;
  // The inverse of WorldMatrix(), kept until the next change: placing a
  // child in world space needs it, often many times between moves.
  const glm::mat4& InverseWorldMatrix() const;

  SceneObject& Object() const { return *owner_; }

  // A number to compare with one taken earlier by SettledVersion: it
  // differs from it after any change of this transform or an ancestor
  // since. The physics uses it to notice moves.
  uint64_t Version() const { return version_; }
  // The version to keep for such a comparison. Taking it brings the world
  // matrix up to date, which is what lets a change skip the versions of a
  // subtree whose matrices are stale already (none of them has been kept
  // since it went stale).
  uint64_t SettledVersion() const {
    if (dirty_) UpdateWorld();
    return version_;
  }
  // Marks a transform that the physics keeps versions of (a collider is
  // on its object): from then on every change of its version also adds to
  // a count of moves, so that the physics can tell with one number that
  // none of the transforms it follows moved since it last looked. The
  // moves of those it has seen move (WatchAsMoving: the character, a
  // swinging hazard) are counted apart from the rest, which mostly never
  // move, so that a move of the first kind has it look at those alone.
  // (Bookkeeping for the one watching, not part of the pose: const.)
  void Watch() const {
    if (watch_ == kUnwatched) watch_ = kWatchedStill;
  }
  void WatchAsMoving() const { watch_ = kWatchedMoving; }
  bool WatchedAsMoving() const { return watch_ == kWatchedMoving; }
  // Version changes since the program started of watched transforms not
  // (yet) seen to move, and of those seen to move.
  static uint64_t StillWatchedMoves() { return watchedMoves_[kWatchedStill - 1]; }
  static uint64_t MovingWatchedMoves() { return watchedMoves_[kWatchedMoving - 1]; }

 private:
  friend class SceneObject;
  void MarkDirty();
  void UpdateWorld() const;

  SceneObject* owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 inverseWorld_{1.0f};
  mutable bool dirty_ = true;
  mutable bool inverseDirty_ = true;
  enum : uint8_t { kUnwatched, kWatchedStill, kWatchedMoving };
  mutable uint8_t watch_ = kUnwatched;
  uint64_t version_ = 0;
  static inline uint64_t watchedMoves_[2] = {0, 0};
  // Rotation() as it was at `rotationVersion_`, taken while the matrix was
  // up to date (so any later change of this transform or above it moves
  // the version): views and the placing of children ask for the same
  // unmoved parent's rotation many times a frame.
  mutable glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable uint64_t rotationVersion_ = ~uint64_t{0};
};

enum class TriggerPhase { Enter, Stay, Exit };

// Which lifecycle hooks a component type overrides; the world only keeps
// components in the per-frame lists of the hooks they actually use, and
// tells trigger contacts only to those that listen.
enum HookBits : uint8_t {
  kHookFrame = 1,
  kHookPhysicsStep = 2,
  kHookLateFrame = 4,
  kHookTriggerContact = 8,
  kHookAll = 15,
};

// Behaviour attached to a scene object. All hooks are optional.
class Component : public Handled {
 public:
  Component() = default;
  ~Component() override;

  // Once, when its object is first active in the hierarchy.
  virtual void OnWake() {}
  // On every change to enabled-and-active.
  virtual void OnEnabled() {}
  virtual void OnDisabled() {}
  // Once, before its first frame.
  virtual void OnBegin() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnLateFrame() {}
  // Trigger contacts of a collider on this object (after each physics step).
  virtual void OnTriggerContact(TriggerPhase, Collider*) {}
  // Whether a Stay contact would do anything here now; asked only of types
  // that override OnTriggerContact. A relay that only raises an event for
  // it answers whether that event has anyone to tell, so that a pick-up
  // resting on the ground costs no call every step.
  virtual bool HearsTriggerStay() const { return true; }
  // Once, just before the component is freed.
  virtual void OnDestroyed() {}

  SceneObject& Object() const { return *object_; }
  Transform& GetTransform() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool HasBegun() const { return begun_; }

  // Starts a routine now; it runs until its first wait before Run returns.
  // A disabled or inactive component cannot run routines (returns an
  // empty handle).
  RoutineHandle Run(Routine routine);
  // Ends a routine; the handle is cleared. Safe on an empty or ended one.
  void Stop(RoutineHandle& handle);
  void StopAllRoutines();

  // Calls fn once after `seconds` of scaled time.
  void After(double seconds, std::function<void()> fn);
  // Calls fn after `delay`, then every `period` seconds of scaled time.
  void Every(double delay, double period, std::function<void()> fn);
  // Cancels this component's delayed and repeating calls.
  void CancelCalls();

  // The registered type (name, schema), or nullptr for unregistered ones.
  const ComponentType* Type() const { return type_; }
  const char* TypeName() const;
  // A small number naming this component's concrete type within the run,
  // given when it is attached (0 before); typed lookups key on it.
  uint32_t TypeSerial() const { return typeSerial_; }

 private:
  friend class SceneObject;
  friend class World;
  friend struct WorldInternals;

  SceneObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  uint32_t typeSerial_ = 0;
  uint8_t hooks_ = kHookAll;
  bool enabled_ = true;
  bool woken_ = false;
  bool begun_ = false;
  bool live_ = false;        // OnEnabled delivered, OnDisabled not yet
  bool beginQueued_ = false;
  bool destroyQueued_ = false;
  int32_t listSlot_[3] = {-1, -1, -1};
};

namespace detail {
template <class T>
constexpr uint8_t HooksOf() {
  uint8_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>)
    bits |= kHookFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep),
                                decltype(&Component::OnPhysicsStep)>)
    bits |= kHookPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::OnLateFrame),
                                decltype(&Component::OnLateFrame)>)
    bits |= kHookLateFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerContact),
                                decltype(&Component::OnTriggerContact)>)
    bits |= kHookTriggerContact;
  return bits;
}
const ComponentType* FindTypeById(const std::type_info& id);
// The serial of a concrete component type, numbered from 1 in the order
// the types are first seen.
uint32_t TypeSerialOf(const std::type_info& id);

// Per target type T, whether each concrete type (by serial) is a T:
// learnt once through dynamic_cast, then read from this table, so the
// lookups that run every frame cost an index instead of a cast that walks
// the class hierarchy and compares type names.
template <class T>
std::vector<int8_t>& KindTable() {
  static std::vector<int8_t> table;
  return table;
}

template <class T>
T* AsKind(Component* c) {
  if constexpr (!std::is_base_of_v<Component, T>) {
    return dynamic_cast<T*>(c);
  } else {
    using Plain = std::remove_cv_t<T>;
    std::vector<int8_t>& table = KindTable<Plain>();
    const uint32_t serial = c->TypeSerial();
    if (serial < table.size() && table[serial] != 0)
      return table[serial] > 0 ? static_cast<T*>(c) : nullptr;
    T* t = dynamic_cast<T*>(c);
    if (serial == 0) return t;  // not attached yet: nothing to learn
    if (table.size() <= serial) table.resize(serial + 1, 0);
    table[serial] = t ? 1 : -1;
    return t;
  }
}
}  // namespace detail

// A node of a scene: a named transform carrying components and children.
class SceneObject : public Handled {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  // 0..31. Counted when written (platform/tracked.h): the physics files
  // colliders by it.
  Tracked<int> layer = 0;

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Activates or deactivates this object and, through it, its children.
  void SetActive(bool active);

  // --- components
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    raw->hooks_ = detail::HooksOf<T>();
    raw->type_ = detail::FindTypeById(typeid(T));
    Attach(std::move(c));
    return raw;
  }
  // Attaches a component made elsewhere (the loader, the cloner).
  Component* Attach(std::unique_ptr<Component> component);

  template <class T>
  T* Get() const {
    for (auto& c : components_)
      if (!c->destroyQueued_)
        if (T* t = detail::AsKind<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetAll(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (!c->destroyQueued_)
        if (T* t = detail::AsKind<T>(c.get())) out.push_back(t);
  }
  // Searches this object, then its children depth-first.
  template <class T>
  T* GetInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = Get<T>()) return t;
    for (auto& child : children_)
      if (T* t = child->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetAll<T>(out);
    for (auto& child : children_) child->GetAllInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetInParents() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->Get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // --- hierarchy
  SceneObject* Parent() const { return parent_; }
  size_t ChildCount() const { return children_.size(); }
  SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  // Moves this object under `parent` (nullptr: a root of its scene). With
  // keepWorldPose the object stays where it is on screen. Refuses, with an
  // error line, a parent that is this object or one of its descendants.
  bool SetParent(SceneObject* parent, bool keepWorldPose = true);
  bool IsDescendantOf(const SceneObject* ancestor) const;
  // A direct child by name, or a path of names separated by '/'.
  SceneObject* Find(std::string_view path) const;
  int SiblingIndex() const;

  Scene* GetScene() const { return scene_; }
  bool IsDestroyQueued() const { return destroyQueued_; }

 private:
  friend class World;
  friend class Scene;
  friend class Transform;
  friend struct WorldInternals;

  void RefreshActive(bool parentActive);
  void SetSceneRecursive(Scene* scene);

  Transform transform_{*this};
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyQueued_ = false;
  bool building_ = false;  // created by a load not yet finished
};

// A loaded scene: a build index, a name and the root objects it owns.
class Scene {
 public:
  Scene(int buildIndex, std::string name) : buildIndex_(buildIndex), name_(std::move(name)) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  int BuildIndex() const { return buildIndex_; }
  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // A root (or a path from a root) by name.
  SceneObject* Find(std::string_view path) const;

 private:
  friend class World;
  friend class SceneObject;
  friend struct WorldInternals;
  int buildIndex_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

inline Transform& Component::GetTransform() const { return object_->GetTransform(); }

}  // namespace sky
