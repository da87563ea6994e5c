// Inside the scene writer: the state each object and component had when
// the file was loaded, shared by the opening and the rendering halves.
#pragma once

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/scene_build_impl.h"
#include "platform/content.h"

namespace sky {

// Where an object's JSON lives, which decides what an edit may do to it.
enum class ObjectOrigin {
  Scene,         // a node of the scene file: anything goes
  InstanceRoot,  // the root of a template instance of the scene file
  Inner,         // inside such an instance: changes go to its "set"
  Nested,        // inside an instance within a template: read-only
};

struct ComponentState {
  Ref<Component> component;
  bool enabled = true;
  Json fields;  // every field as SaveValue writes it
};

struct ObjectState {
  int plan = -1;
  ObjectOrigin origin = ObjectOrigin::Scene;
  int instance = -1;  // plan entry of the scene-level instance holding it
  Ref<SceneObject> object;
  std::vector<std::string> ids;  // full ids and aliases, sorted
  std::string name;
  std::string tag;
  int layer = 0;
  bool active = true;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<ComponentState> components;
  std::vector<int> children;  // plan entries of its children, in order
};

struct SceneWriter::State {
  std::string path;
  ContentLibrary* lib = nullptr;
  Scene* scene = nullptr;
  std::unique_ptr<SceneBuild> build;
  std::vector<ObjectState> objects;                // one per plan entry
  std::unordered_map<uint32_t, size_t> byHandle;  // handle index -> objects

  void Snapshot();
  const ObjectState* StateOf(const Handled& h) const;
  const PlanNode& Plan(int index) const { return build->Inner().Plan()[static_cast<size_t>(index)]; }
  // The id that names `target` from a node in namespace `ns`; "" when the
  // target has none (made by a command, or outside the file).
  std::string RelativeId(const Handled& target, const std::string& ns) const;
  // A field as it would be written from namespace `ns`; missingId is set
  // when it refers to an object that has no id.
  Json SaveField(const FieldDesc& f, const Component& c, const std::string& ns, bool& missingId) const;
  Json SaveFields(const Component& c, const std::string& ns) const;
};

// The edited document: the original one rebuilt from the live hierarchy.
Json RenderDocument(const SceneWriter::State& state, std::vector<ContentError>& errors);

}  // namespace sky
