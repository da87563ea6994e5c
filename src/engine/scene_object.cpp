// Scene objects, components and scenes: hierarchy, activation and lookup.
#include <algorithm>

#include "engine/world_internals.h"
#include "platform/log.h"
#include "platform/schema.h"

namespace sky {

// ---------------------------------------------------------------- Component

Component::~Component() {
  // The world normally unhooks a component before freeing it; this covers
  // objects freed outside the frame (a test dropping a hand-made tree).
  if (World* w = World::TryCurrent()) {
    // Running this before the memory goes matters: a routine slot keeps a raw owner pointer, so
    // parked routines of this component are freed and one that is on the stack is marked to end at
    // its next wait.
    WorldInternals::RemoveFromHooks(*this);
    WorldInternals::StopRoutinesOf(*this);
    (void)w;
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ && object_->ActiveInHierarchy() && !destroyQueued_;
}

// The flag is stored before the hooks run, so IsActiveAndEnabled already gives the new answer
// inside them. Under an inactive object nothing but the flag changes.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !object_->ActiveInHierarchy()) return;
  if (enabled) {
    WorldInternals::Activate(*this);
  } else {
    WorldInternals::Deactivate(*this);
  }
}

const char* Component::TypeName() const { return type_ ? type_->name.c_str() : "Component"; }

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)) {}

SceneObject::~SceneObject() {
  // Children first, then components, so that nothing sees a half-freed
  // parent.
  WorldInternals::TreeChanged();
  children_.clear();
  components_.clear();
}

// Takes ownership; the component must not be null, and the returned pointer is good for as long as
// components_ holds it.
Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  if (!raw->typeSerial_) raw->typeSerial_ = detail::TypeSerialOf(typeid(*raw));
  if (!raw->type_) {
    raw->type_ = registry::Find(typeid(*raw));
    if (raw->type_) raw->hooks_ = raw->type_->hooks;
  }
  components_.push_back(std::move(component));
  WorldInternals::TreeChanged();
  // While building_ is set, activation is held back here, as it is in SetActive and SetParent.
  if (activeInHierarchy_ && !building_) WorldInternals::Activate(*raw);
  return raw;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (building_) return;
  // A root has no parent to ask, so belonging to a scene counts as an active parent.
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ != nullptr);
  WorldInternals::ActivateTree(*this, parentActive);
}

// The walk starts at the parent, so an object is not its own descendant, and a null ancestor gives
// false.
bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

int SceneObject::SiblingIndex() const {
  // An object with neither parent nor scene searches its own children, where it cannot be, and so
  // gets -1.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  // A loop here would leave the subtree owning itself, cut off from its scene.
  if (parent == this || (parent && parent->IsDescendantOf(this))) {
    log::Error("Cannot parent \"{}\" to \"{}\": it is the object itself or one of its children",
               name, parent->name);
    return false;
  }
  // With no parent and no scene, no list holds the owning pointer to move. Past this check scene_
  // is set whenever parent_ is null, which the code below relies on.
  if (!parent_ && !scene_) {
    log::Error("Cannot move \"{}\": it does not belong to a scene", name);
    return false;
  }
  // The world pose is read before parent_ changes, to be written back under the new parent.
  const glm::vec3 worldPos = transform_.Position();
  const glm::quat worldRot = transform_.Rotation();
  const glm::vec3 worldScale = transform_.WorldScale();

  // Take ownership out of the old place.
  std::unique_ptr<SceneObject> self;
  auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
  for (auto it = oldList.begin(); it != oldList.end(); ++it) {
    if (it->get() == this) {
      self = std::move(*it);
      oldList.erase(it);
      break;
    }
  }
  if (!self) return false;
  WorldInternals::TreeChanged();
  parent_ = parent;
  Scene* newScene = parent ? parent->scene_ : scene_;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  if (newScene != scene_) SetSceneRecursive(newScene);
  if (keepWorldPose) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
    const glm::vec3 parentScale = parent ? parent->transform_.WorldScale() : glm::vec3(1.0f);
    glm::vec3 local = worldScale;
    // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's scale is
    // zero keeps the world value instead of dividing by zero.
    for (int i = 0; i < 3; ++i)
      if (parentScale[i] != 0.0f) local[i] = worldScale[i] / parentScale[i];
    transform_.SetLocalScale(local);
  } else {
    transform_.MarkDirty();
  }
  if (!building_) {
    const bool parentActive = parent ? parent->activeInHierarchy_ : (scene_ != nullptr);
    WorldInternals::ActivateTree(*this, parentActive);
  }
  return true;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

// An empty path gives the object itself, and "a/" gives the same as "a". Each step takes the first
// child of that name and does not go back to try a later namesake.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty() && node) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : node->children_)
      if (c->name == part) {
        next = c.get();
        break;
      }
    node = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(node);
}

// ---------------------------------------------------------------- Scene

Scene::~Scene() { roots_.clear(); }

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name != first) continue;
    if (slash == std::string_view::npos) return r.get();
    // When the rest of the path fails under this root, the loop goes on to later roots of the same
    // name.
    if (SceneObject* found = r->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

}  // namespace sky
