// Inside a scene build: the plan of objects, the parsed documents and the
// references waiting for their targets. Shared with the editor commands,
// which write scenes back through the same plan.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "engine/content/json.h"
#include "platform/schema.h"

namespace sky {

// One object to build: its JSON node and where it came from.
struct PlanNode {
  const Json* node = nullptr;
  std::string file;
  std::string pointer;
  int parent = -1;          // index into the plan, -1 for a root
  std::string refPrefix;    // namespace for ids referenced from this node
  std::string fullId;       // "" when the object has no id
  bool fromTemplate = false;  // built from a template file, not this file
  int instanceOf = -1;      // for a template root: the instance node's plan entry
  const Json* instanceNode = nullptr;  // the {"template": ...} node
  std::string instancePointer;
  std::string instanceFile;  // the file holding the instance node
  // Values an instance's "set" wrote into this template object: problems
  // with them are reported at the set entry, not in the template file.
  struct Override {
    std::string pointer;  // of the value, in the template file
    std::string file;
    std::string setPointer;
  };
  std::vector<Override> overrides;
};

struct PendingRef {
  RefBase* ref = nullptr;
  const TypeDesc* desc = nullptr;
  std::string id;
  std::string component;
  std::string prefix;
  std::string file;
  std::string pointer;
};

struct PendingCall {
  std::vector<WiredCall>* list = nullptr;
  size_t index = 0;
  const Json* call = nullptr;
  const TypeDesc* event = nullptr;
  std::string prefix;
  std::string file;
  std::string pointer;
};

// A reference field the game uses without a test: set once every
// reference is resolved, or an error where it should have been written.
struct RequiredRef {
  const RefBase* ref = nullptr;
  std::string owner;  // the component type
  std::string field;
  std::string file;
  std::string pointer;
};

// What the value codec needs while it reads one file's values.
struct LoadContext {
  const ContentLibrary* lib = nullptr;
  std::vector<ContentError>* errors = nullptr;
  std::vector<PendingRef>* refs = nullptr;
  std::vector<PendingCall>* calls = nullptr;
  std::string file;
  std::string prefix;
  std::vector<RequiredRef>* required = nullptr;

  void Error(const std::string& pointer, std::string message) const {
    errors->push_back({file, pointer, std::move(message)});
  }
};

// Reads a JSON value into the field at `address`; false (with an error)
// when it does not fit the type.
bool LoadValue(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
               const std::string& pointer);
// Reads a record's keys into its fields, checking them and the record.
bool LoadRecord(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
                const std::string& pointer, const std::vector<std::string>& skipKeys = {});

// Writes a value as JSON. Object references are written as ids through
// `idOf`; an object without an id is written as null.
Json SaveValue(const TypeDesc& type, const void* address,
               const std::function<std::string(const Handled*)>& idOf,
               const ContentLibrary& lib);

// The object an id names from a node in the namespace `prefix` ("t3/" inside
// instance t3): the innermost namespace first, then outward to the scene's.
SceneObject* LookupId(const std::map<std::string, SceneObject*>& ids, const std::string& prefix,
                      const std::string& id);

// "got "high"" / "got 12" / "got a list": the tail of an error message.
std::string Got(const Json& j);
std::string PointerJoin(const std::string& base, const std::string& key);
std::string PointerJoin(const std::string& base, size_t index);

// What planning a document gives: the objects to build in document order,
// with the documents their nodes point into. It depends only on the parsed
// files it read, so every build of an unchanged file shares one (a level
// is loaded again every round).
struct ScenePlan {
  // The library's parsed files it reads: its own file first, then the
  // templates it places, each with its path.
  std::vector<std::shared_ptr<const Json>> shared;
  std::vector<std::string> sharedPaths;
  // What template instances change in their templates' objects: patched
  // copies of those objects, without their children.
  std::vector<std::unique_ptr<Json>> documents;
  std::map<std::string, const Json*> templates;  // parsed template roots
  std::vector<PlanNode> plan;
  std::vector<std::pair<std::string, int>> aliases;  // template roots' own ids
};

struct SceneBuild::Impl {
  ContentLibrary* lib = nullptr;
  std::shared_ptr<const ScenePlan> planned;  // never null
  const std::vector<PlanNode>& Plan() const { return planned->plan; }
  size_t next = 0;
  std::vector<SceneObject*> built;
  std::vector<std::unique_ptr<SceneObject>> roots;
  std::vector<PendingRef> refs;
  std::vector<PendingCall> calls;
  std::vector<RequiredRef> required;
  std::map<std::string, SceneObject*> ids;  // full id -> object
  bool finished = false;
  std::string file;  // the scene or template file itself
};

// A build of `file` with nothing planned yet.
std::unique_ptr<SceneBuild> MakeBuild(ContentLibrary& lib, const std::string& file);
std::vector<ContentError>& BuildErrors(SceneBuild& build);

enum class DocumentKind { Scene, Template };
// Plans the objects of a parsed document read from the build's file: the
// entries of a scene's "objects" list (already checked to be a list), or a
// template's root object. Problems go to the build's errors.
std::shared_ptr<const ScenePlan> PlanDocument(SceneBuild& build, std::shared_ptr<const Json> doc, DocumentKind kind);
// Builds from `plan`.
void UsePlan(SceneBuild& build, std::shared_ptr<const ScenePlan> plan);

}  // namespace sky
