// Building scenes and templates: planning the object tree (expanding
// template instances), creating objects over frames, wiring references.
#include <fmt/format.h>

#include <algorithm>

#include "engine/content/scene_build_impl.h"
#include "engine/world_internals.h"

namespace sky {

// Turns parsed scene and template documents into object trees in three stages. PlanDocument lets
// the Planner walk the JSON and list the objects, parents first, with template instances expanded
// and their overrides written to patched copies. Step creates objects from that list, some per
// call, and collects references and wired calls, whose targets may not exist yet. Finish looks
// those up by id once the objects are built. Problems are gathered as errors with a file and a
// pointer, and work goes on with what remains.
struct SceneBuildAccess {
  static std::vector<ContentError>& Errors(SceneBuild& b) { return b.errors_; }
  static std::map<std::string, SceneObject*>& Ids(SceneBuild& b) { return b.ids_; }
};

namespace {

// "template" is missing here on purpose: a node that has it is planned as an instance and checked
// against the other list, so an instance cannot carry children or components of its own.
const char* const kObjectKeys[] = {"id", "name", "tag", "layer", "active", "transform", "components", "children"};
const char* const kInstanceKeys[] = {"template", "id", "set"};

template <size_t N>
bool KnownKey(const std::string& key, const char* const (&keys)[N]) {
  return std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; }) !=
         std::end(keys);
}

// Walks a document depth first and appends one PlanNode per object. An instance adds the nodes of
// its template in its place, so the finished plan has no instance nodes left to expand. One
// Planner serves one plan, because the numbering of unnamed instances runs through the whole of
// it.
class Planner {
 public:
  Planner(ScenePlan& plan, ContentLibrary& lib, std::vector<ContentError>& errors)
      : b_(plan), lib_(lib), errors_(errors) {}

  // `authored` is the node in its file; inside a template instance the
  // node planned is its patch, when the instance changes it.
  void PlanObject(const Json& authored, const std::string& file, const std::string& pointer, int parent,
                  const std::string& prefix, bool fromTemplate) {
    // From here on the patch stands in for the authored node, so the checks below also see what an
    // override wrote.
    const Json& node = Patched(authored);
    if (!node.is_object()) {
      Error(file, pointer, fmt::format("expected an object, {}", Got(node)));
      return;
    }
    if (node.contains("template")) {
      PlanInstance(node, file, pointer, parent, prefix);
      return;
    }
    for (auto it = node.begin(); it != node.end(); ++it)
      if (!KnownKey(it.key(), kObjectKeys))
        Error(file, PointerJoin(pointer, it.key()), fmt::format("unknown object key \"{}\"", it.key()));
    PlanNode p;
    // A plain pointer into a document or patch that the plan itself keeps alive through `shared`
    // and `documents`.
    p.node = &node;
    p.file = file;
    p.pointer = pointer;
    p.parent = parent;
    p.refPrefix = prefix;
    p.fromTemplate = fromTemplate;
    if (node.contains("id")) {
      if (node["id"].is_string() && !node["id"].get<std::string>().empty()) {
        // The prefix is the path of the instances around the object: "lamp" inside instance "door"
        // becomes "door/lamp". An object without an id keeps an empty fullId and cannot be
        // referred to.
        p.fullId = prefix + node["id"].get<std::string>();
      } else {
        Error(file, PointerJoin(pointer, "id"), fmt::format("expected an id string, {}", Got(node["id"])));
      }
    }
    // The object goes in before its children, so a parent's index is smaller than theirs. Step
    // relies on this order.
    const int index = AddNode(std::move(p));
    // The children come from the authored node, as a patch holds none. Their addresses are also
    // what the patches are looked up by.
    PlanChildren(authored, file, pointer, index, prefix, fromTemplate);
  }

 private:
  // Returns an index, not a pointer, because the vector may move its nodes as it grows.
  int AddNode(PlanNode p) {
    b_.plan.push_back(std::move(p));
    return static_cast<int>(b_.plan.size()) - 1;
  }

  void PlanChildren(const Json& node, const std::string& file, const std::string& pointer, int index,
                    const std::string& prefix, bool fromTemplate) {
    if (!node.contains("children")) return;
    const Json& children = node["children"];
    const std::string at = PointerJoin(pointer, "children");
    if (!children.is_array()) {
      Error(file, at, fmt::format("expected a list of objects, {}", Got(children)));
      return;
    }
    for (size_t i = 0; i < children.size(); ++i)
      PlanObject(children[i], file, PointerJoin(at, i), index, prefix, fromTemplate);
  }

  void PlanInstance(const Json& node, const std::string& file, const std::string& pointer, int parent,
                    const std::string& prefix) {
    for (auto it = node.begin(); it != node.end(); ++it)
      if (!KnownKey(it.key(), kInstanceKeys))
        Error(file, PointerJoin(pointer, it.key()), fmt::format("unknown template instance key \"{}\"", it.key()));
    const Json& nameJ = node["template"];
    if (!nameJ.is_string()) {
      Error(file, PointerJoin(pointer, "template"), fmt::format("expected a template name, {}", Got(nameJ)));
      return;
    }
    const std::string name = nameJ.get<std::string>();
    // `stack_` names the templates being expanded at this moment. With A holding B and B holding A
    // it is [A, B] when A turns up again, and the message reads "A -> B -> A". Without this test
    // the expansion would not end. Placing one template twice side by side is fine, as its name is
    // popped in between.
    if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
      Error(file, PointerJoin(pointer, "template"),
            fmt::format("template \"{}\" contains itself (cycle: {} -> {})", name, fmt::join(stack_, " -> "), name));
      return;
    }
    const Json* root = Template(name, file, PointerJoin(pointer, "template"));
    if (!root) return;
    std::string id;
    if (node.contains("id")) {
      if (!node["id"].is_string() || node["id"].get<std::string>().empty()) {
        Error(file, PointerJoin(pointer, "id"), fmt::format("expected an id string, {}", Got(node["id"])));
      } else {
        id = node["id"].get<std::string>();
      }
    }
    // Unnamed instances still need a namespace of their own.
    const std::string instanceId = id.empty() ? fmt::format("#{}", ++anonymous_) : id;
    // The instance's own patches of the template's objects, in place of
    // those of the instance (if any) that holds it.
    std::vector<std::pair<const Json*, Json*>> outer = std::move(patches_);
    // A vector that was moved from has no promised content, so it is emptied before this instance
    // collects its own patches.
    patches_.clear();
    std::vector<OverrideSource> sources;
    // Overrides have to be written before the template is planned, since PlanObject looks up the
    // patches as it reaches each object.
    if (node.contains("set")) ApplyOverrides(*root, node["set"], file, PointerJoin(pointer, "set"), name, sources);
    // The root takes the instance's id in place of its own. It also serves as the object's name
    // when the template gives none.
    if (root->contains("id")) Patch(*root)["id"] = instanceId;
    // Nested instances add up: "door/" around an instance "lock" gives "door/lock/", which keeps
    // the ids of two placements of one template apart.
    const std::string innerPrefix = prefix + instanceId + "/";
    const std::string templateFile = lib_.TemplatePath(name);

    stack_.push_back(name);
    // Remembers where the template's nodes will start. The root is added first, so it sits at this
    // index if planning adds anything; after an error the plan may not have grown.
    const size_t first = b_.plan.size();
    PlanObject(*root, templateFile, "", parent, innerPrefix, true);
    stack_.pop_back();
    // The holder's patches come back, since its remaining children are still to be planned.
    patches_ = std::move(outer);
    for (size_t i = first; i < b_.plan.size(); ++i) {
      PlanNode& planned = b_.plan[i];
      // Only this template's own objects, not those of instances within it.
      if (planned.file != templateFile || planned.refPrefix != innerPrefix) continue;
      // The pointers are compared as strings within the template's file. A match tells the node
      // where its changed values came from, so that Step can report them at the "set" entry.
      for (const OverrideSource& o : sources)
        if (o.object == planned.pointer) planned.overrides.push_back({o.value, file, o.set});
    }
    if (first < b_.plan.size()) {
      PlanNode& rootNode = b_.plan[first];
      // Seen from outside, the root is the instance itself, so its id is "door" and not
      // "door/door". An unnamed instance gets no id, which keeps generated names such as "#1" out
      // of the id map.
      rootNode.fullId = id.empty() ? "" : prefix + id;
      // Kept so that a duplicate id is reported where the instance is placed, not in the template.
      rootNode.instanceNode = &node;
      rootNode.instancePointer = pointer;
      rootNode.instanceFile = file;
      rootNode.file = templateFile;
      // Inside the template its root may be referred to by its own id.
      if (root->contains("id") && (*root)["id"].is_string())
        b_.aliases.emplace_back(innerPrefix + (*root)["id"].get<std::string>(), static_cast<int>(first));
    }
  }

  // Reads a template once per plan and returns its root, or nullptr after reporting the failure at
  // the instance. A failure is not remembered, so a further instance asks the library again and
  // gets its own error.
  const Json* Template(const std::string& name, const std::string& file, const std::string& pointer) {
    auto it = b_.templates.find(name);
    if (it != b_.templates.end()) return it->second;
    std::vector<ContentError> readErrors;
    std::string path = lib_.TemplatePath(name);
    std::shared_ptr<const Json> doc = lib_.Document(path, readErrors);
    if (!doc) {
      // Relies on Document leaving at least one error whenever it returns nullptr.
      Error(file, pointer, fmt::format("no loadable template \"{}\" ({})", name, readErrors.front().Text()));
      return nullptr;
    }
    // The pointer is taken before `doc` is moved. It stays good because `shared` now holds the
    // document.
    const Json* root = doc.get();
    b_.shared.push_back(std::move(doc));
    b_.sharedPaths.push_back(std::move(path));
    b_.templates[name] = root;
    return root;
  }

  // Where an override wrote: the object's pointer in the template, the
  // value's, and the set entry's in the instance's file.
  struct OverrideSource {
    // For a set key "lamp/Light.range", with the object at /children/0 and Light its second
    // component, this is "/children/0" and `value` is "/children/0/components/1/range". For the
    // template's root it is empty.
    std::string object;
    std::string value;
    std::string set;
  };

  // Finds the object inside a template that an override path addresses,
  // and its pointer there.
  static const Json* FindById(const Json& node, const std::string& id, const std::string& at, std::string& found) {
    // Searches the object before its children, so the first match in document order wins. An id
    // that is not a string does not compare equal. The search reads the authored template and does
    // not enter the templates of instances inside it.
    if (node.is_object() && node.contains("id") && node["id"] == id) {
      found = at;
      return &node;
    }
    if (node.is_object() && node.contains("children") && node["children"].is_array()) {
      const Json& children = node["children"];
      for (size_t i = 0; i < children.size(); ++i)
        if (const Json* hit = FindById(children[i], id, PointerJoin(PointerJoin(at, "children"), i), found))
          return hit;
    }
    return nullptr;
  }

  // What an instance changes in one object of its template: a copy of the
  // object without its children, which are planned from the template
  // itself (copying the whole template for every instance was most of the
  // planning). An instance node is copied whole.
  Json& Patch(const Json& original) {
    // An object has one patch per instance, found by its address. Several set entries for the same
    // object therefore add up in one copy.
    for (auto& [from, patch] : patches_)
      if (from == &original) return *patch;
    // The copy has its own heap allocation, so pointers to it stay valid while `documents` grows.
    auto copy = std::make_unique<Json>();
    if (!original.is_object() || original.contains("template")) {
      *copy = original;
    } else {
      *copy = Json::object();
      for (auto it = original.begin(); it != original.end(); ++it)
        if (it.key() != "children") (*copy)[it.key()] = it.value();
    }
    Json& patch = *copy;
    b_.documents.push_back(std::move(copy));
    patches_.emplace_back(&original, &patch);
    return patch;
  }
  // Compares addresses, not contents: two equal objects in a template are still patched apart.
  const Json& Patched(const Json& original) const {
    for (const auto& [from, patch] : patches_)
      if (from == &original) return *patch;
    return original;
  }

  // Applies the entries one by one in the order of the file. A bad entry is reported and left out,
  // and the others still take effect.
  void ApplyOverrides(const Json& root, const Json& set, const std::string& file, const std::string& pointer,
                      const std::string& templateName, std::vector<OverrideSource>& sources) {
    if (!set.is_object()) {
      Error(file, pointer, fmt::format("expected an object of overrides, {}", Got(set)));
      return;
    }
    // A template that is not an object is reported when it is planned.
    if (!root.is_object()) return;
    for (auto it = set.begin(); it != set.end(); ++it) {
      const std::string at = PointerJoin(pointer, it.key());
      std::string path = it.key();
      const Json* target = &root;
      std::string objectPointer;
      // The last slash splits the key: "lamp/Light.range" gives the id "lamp" and the path
      // "Light.range". A key without a slash addresses the template's root, whose pointer is
      // empty.
      if (auto slash = path.rfind('/'); slash != std::string::npos) {
        target = FindById(root, path.substr(0, slash), "", objectPointer);
        path = path.substr(slash + 1);
        if (!target) {
          Error(file, at, fmt::format("template \"{}\" has no object \"{}\"", templateName, it.key().substr(0, slash)));
          continue;
        }
      }
      std::string written;
      if (!ApplyOverride(Patch(*target), path, it.value(), written)) {
        Error(file, at,
              fmt::format("expected name, tag, layer, active, transform.position|rotation|scale or "
                          "Type.field of a component in template \"{}\"",
                          templateName));
      } else if (!written.empty()) {
        sources.push_back({objectPointer, objectPointer + written, at});
      }
    }
  }

  // `written` is the pointer of the value set, below the object's.
  static bool ApplyOverride(Json& object, const std::string& path, const Json& value, std::string& written) {
    // Values are copied without a type check. Building the object checks them, and the error is
    // then moved to the set entry.
    if (path == "name" || path == "tag" || path == "layer" || path == "active") {
      object[path] = value;
      written = PointerJoin("", path);
      return true;
    }
    // The first dot splits the path, so any later dot stays part of the field name.
    const auto dot = path.find('.');
    if (dot == std::string::npos) return false;
    const std::string head = path.substr(0, dot);
    const std::string field = path.substr(dot + 1);
    if (head == "transform") {
      if (field != "position" && field != "rotation" && field != "scale") return false;
      // A malformed transform in the template is reported when it is built;
      // the override must not throw on it.
      if (object.contains("transform") && !object["transform"].is_object()) return true;
      // Indexing creates the transform when the template has none, so an override can add one.
      // Axes that are not named keep what the template says.
      object["transform"][field] = value;
      written = PointerJoin("/transform", field);
      return true;
    }
    if (!object.contains("components") || !object["components"].is_array()) return false;
    Json& components = object["components"];
    for (size_t i = 0; i < components.size(); ++i) {
      Json& c = components[i];
      // With several components of one type, the first takes the value and the others cannot be
      // reached by an override.
      if (c.is_object() && c.contains("type") && c["type"] == head) {
        c[field] = value;
        written = PointerJoin(PointerJoin("/components", i), field);
        return true;
      }
    }
    return false;
  }

  void Error(const std::string& file, const std::string& pointer, std::string message) {
    errors_.push_back({file, pointer, std::move(message)});
  }

 private:
  ScenePlan& b_;
  ContentLibrary& lib_;
  std::vector<ContentError>& errors_;
  // Names of the templates being expanded, outermost first.
  std::vector<std::string> stack_;
  std::vector<std::pair<const Json*, Json*>> patches_;  // template object -> its patch
  // Counts across the whole plan and not per instance, so no two unnamed instances share a number.
  int anonymous_ = 0;
};

// Needs exactly three numbers. On failure `out` may be partly written, as with [1, 2, "x"], so it
// must not be used then.
bool ReadVec3(const Json& j, glm::vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (!j[i].is_number()) return false;
    out[static_cast<int>(i)] = static_cast<float>(j[i].get<double>());
  }
  return true;
}

}  // namespace

SceneBuild::SceneBuild(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete; in the header it is only declared, and unique_ptr needs
// the full type to delete it.
SceneBuild::~SceneBuild() = default;

// Nested templates are included because one map serves the whole plan, and a template placed many
// times is listed once.
std::vector<std::string> SceneBuild::TemplatesPlaced() const {
  std::vector<std::string> names;
  for (const auto& [name, root] : impl_->planned->templates) names.push_back(name);
  return names;
}

// An empty plan counts as done, which also avoids dividing by zero. With 5 of 20 objects built the
// result is 0.25.
float SceneBuild::Progress() const {
  const size_t planned = impl_->Plan().size();
  return planned == 0 ? 1.0f : static_cast<float>(impl_->next) / static_cast<float>(planned);
}

// Hands over the ownership of the trees. The id map keeps plain pointers into them, so those are
// good only as long as the caller keeps the objects.
std::vector<std::unique_ptr<SceneObject>> SceneBuild::TakeRoots() { return std::move(impl_->roots); }

std::unique_ptr<SceneBuild> MakeBuild(ContentLibrary& lib, const std::string& file) {
  // One empty plan shared by builds that have none yet, so `planned` is not null before
  // PlanDocument or UsePlan sets it. Such a build is finished at once.
  static const std::shared_ptr<const ScenePlan> kNothing = std::make_shared<ScenePlan>();
  auto impl = std::make_unique<SceneBuild::Impl>();
  // The build does not own the library, which has to outlive it.
  impl->lib = &lib;
  impl->planned = kNothing;
  impl->file = file;
  return std::make_unique<SceneBuild>(std::move(impl));
}

std::vector<ContentError>& BuildErrors(SceneBuild& build) { return SceneBuildAccess::Errors(build); }

std::shared_ptr<const ScenePlan> PlanDocument(SceneBuild& build, std::shared_ptr<const Json> doc, DocumentKind kind) {
  SceneBuild::Impl& b = build.Inner();
  auto plan = std::make_shared<ScenePlan>();
  // The reference is taken before `doc` is moved into the plan and stays valid, since the plan
  // then holds the same document.
  const Json& root = *doc;
  plan->shared.push_back(std::move(doc));
  plan->sharedPaths.push_back(b.file);
  Planner planner(*plan, *b.lib, BuildErrors(build));
  if (kind == DocumentKind::Scene) {
    // Read without a check, so a scene document must already be known to hold an "objects" list.
    const Json& objects = root["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
      planner.PlanObject(objects[i], b.file, PointerJoin("/objects", i), -1, "", false);
  } else {
    // A template built on its own is planned like a single scene object: no parent and no prefix,
    // so its ids stay as written in its file.
    planner.PlanObject(root, b.file, "", -1, "", false);
  }
  // The plan is passed on as a copy of the pointer, so the build and the caller share it.
  UsePlan(build, plan);
  return plan;
}

// Starts the build at the first object, with one empty slot in `built` per planned object. It does
// not clear objects or references from earlier steps, so it has to come before the first Step.
void UsePlan(SceneBuild& build, std::shared_ptr<const ScenePlan> plan) {
  SceneBuild::Impl& b = build.Inner();
  b.planned = std::move(plan);
  b.next = 0;
  b.built.assign(b.Plan().size(), nullptr);
}

// ---------------------------------------------------------------- building

namespace {

void BuildTransform(const Json& t, SceneObject& o, LoadContext& ctx, const std::string& pointer) {
  if (!t.is_object()) {
    ctx.Error(pointer, fmt::format("expected an object with position, rotation and scale, {}", Got(t)));
    return;
  }
  Transform& tr = o.GetTransform();
  // Each key stands alone: a bad one is reported and the others are still applied. A key that is
  // absent leaves the transform's default.
  for (auto it = t.begin(); it != t.end(); ++it) {
    const std::string at = PointerJoin(pointer, it.key());
    glm::vec3 v(0.0f);
    if (it.key() != "position" && it.key() != "rotation" && it.key() != "scale") {
      ctx.Error(at, fmt::format("unknown transform key \"{}\"", it.key()));
    } else if (!ReadVec3(it.value(), v)) {
      ctx.Error(at, fmt::format("expected a list of 3 numbers, {}", Got(it.value())));
    } else if (it.key() == "position") {
      tr.SetLocalPosition(v);
    } else if (it.key() == "rotation") {
      tr.SetLocalEulerAngles(v);
    } else {
      tr.SetLocalScale(v);
    }
  }
}

// The object's own keys: name (the id when it has none), tag, layer and
// active flag.
void BuildObjectKeys(const Json& node, SceneObject& o, LoadContext& ctx, const std::string& pointer,
                     const ContentLibrary& lib) {
  // Each key looked up once: an object's keys are searched in order.
  const auto end = node.end();
  const auto name = node.find("name");
  const auto id = node.find("id");
  // A name of the wrong type falls back to the id as well, and the error follows below. An unnamed
  // instance whose template root has an id but no name ends up named "#1" or the like.
  o.name = name != end && name->is_string() ? name->get<std::string>()
           : id != end && id->is_string()   ? id->get<std::string>()
                                            : "Object";
  if (name != end && !name->is_string())
    ctx.Error(PointerJoin(pointer, "name"), fmt::format("expected a string, {}", Got(*name)));
  if (const auto tag = node.find("tag"); tag != end) {
    if (tag->is_string()) {
      o.tag = tag->get<std::string>();
    } else {
      ctx.Error(PointerJoin(pointer, "tag"), fmt::format("expected a string, {}", Got(*tag)));
    }
  }
  if (const auto l = node.find("layer"); l != end) {
    // A value that is not a string takes the same path as an unknown layer name: -1, an error, and
    // the object keeps its default layer.
    const int layer = l->is_string() ? lib.LayerIndex(l->get<std::string>()) : -1;
    if (layer < 0) {
      ctx.Error(PointerJoin(pointer, "layer"), fmt::format("expected a layer name from layers.json, {}", Got(*l)));
    } else {
      o.layer = layer;
    }
  }
  if (const auto active = node.find("active"); active != end) {
    if (active->is_boolean()) {
      o.SetActive(active->get<bool>());
    } else {
      ctx.Error(PointerJoin(pointer, "active"), fmt::format("expected a boolean, {}", Got(*active)));
    }
  }
}

void BuildComponents(const Json& list, SceneObject& o, LoadContext& ctx, const std::string& pointer) {
  if (!list.is_array()) {
    ctx.Error(pointer, fmt::format("expected a list of components, {}", Got(list)));
    return;
  }
  // A component that cannot be built is left out and the rest are still made. Pointers use the
  // index in the file, so they stay right after a gap.
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    const std::string at = PointerJoin(pointer, i);
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      ctx.Error(at, "expected a component object with a \"type\"");
      continue;
    }
    const std::string typeName = c["type"].get<std::string>();
    const ComponentType* type = registry::Find(typeName);
    if (!type) {
      ctx.Error(PointerJoin(at, "type"), fmt::format("unknown component type \"{}\"", typeName));
      continue;
    }
    std::unique_ptr<Component> component = type->create();
    // These two keys are handled here and are not fields of the record, so LoadRecord is told
    // about them.
    static const std::vector<std::string> kComponentKeys = {"type", "enabled"};
    LoadRecord(c, type->record, component.get(), ctx, at, kComponentKeys);
    // Only noted here, because references are filled in by Finish. The address points into the
    // component, which is on the heap and does not move when it is attached below.
    for (const FieldDesc& f : type->record.fields)
      if (f.required && ctx.required &&
          (f.type->kind == ValueKind::ObjectRef || f.type->kind == ValueKind::ComponentRef))
        ctx.required->push_back({static_cast<const RefBase*>(f.address(component.get())), typeName, f.name, ctx.file,
                                 PointerJoin(at, f.name)});
    if (c.contains("enabled")) {
      if (c["enabled"].is_boolean()) {
        component->SetEnabled(c["enabled"].get<bool>());
      } else {
        ctx.Error(PointerJoin(at, "enabled"), fmt::format("expected a boolean, {}", Got(c["enabled"])));
      }
    }
    // Attached last, so the object receives a component whose fields and enabled flag are already
    // set.
    o.Attach(std::move(component));
  }
}

}  // namespace

namespace {

// Moves what building an object reported about values an instance's "set"
// wrote over to that set entry.
template <class Item>
void RedirectToOverrides(const PlanNode& p, std::vector<Item>& items, size_t from) {
  // Only items from `from` on belong to the object just built; those before it were handled with
  // their own objects.
  for (size_t i = from; i < items.size(); ++i) {
    Item& item = items[i];
    if (item.file != p.file) continue;
    for (const PlanNode::Override& o : p.overrides) {
      // The added slash keeps "/components/1" from matching "/components/10". A value nested in
      // the override matches too, and the rest of its pointer is carried over: an error at
      // ".../offset/2" lands on the set entry plus "/2".
      const bool inside = item.pointer == o.pointer || item.pointer.rfind(o.pointer + "/", 0) == 0;
      if (!inside) continue;
      item.file = o.file;
      item.pointer = o.setPointer + item.pointer.substr(o.pointer.size());
      // The item now points into another file, so it must not be compared with the remaining
      // overrides.
      break;
    }
  }
}

}  // namespace

// `next` carries over between calls, so each call goes on where the last one stopped. With 25
// objects and a limit of 10, the third call builds five and returns true. A limit of 0 builds
// nothing and only tells whether the work is done.
bool SceneBuild::Step(int maxObjects) {
  Impl& b = *impl_;
  const std::vector<PlanNode>& plan = b.Plan();
  for (int n = 0; n < maxObjects && b.next < plan.size(); ++n, ++b.next) {
    const PlanNode& p = plan[b.next];
    const Json& node = *p.node;
    // The sizes mark which errors, references and calls this object adds, for the redirection
    // below.
    const size_t errorsBefore = errors_.size(), refsBefore = b.refs.size(), callsBefore = b.calls.size();
    LoadContext ctx{b.lib, &errors_, &b.refs, &b.calls, p.file, p.refPrefix, &b.required};

    auto object = std::make_unique<SceneObject>();
    SceneObject& o = *object;
    // Set before the keys are read, as BuildObjectKeys may call SetActive on an object that is not
    // ready to be woken.
    WorldInternals::SetBuilding(o, true);
    BuildObjectKeys(node, o, ctx, p.pointer, *b.lib);
    if (const auto t = node.find("transform"); t != node.end())
      BuildTransform(*t, o, ctx, PointerJoin(p.pointer, "transform"));
    if (const auto c = node.find("components"); c != node.end())
      BuildComponents(*c, o, ctx, PointerJoin(p.pointer, "components"));
    if (!p.overrides.empty()) {
      RedirectToOverrides(p, errors_, errorsBefore);
      RedirectToOverrides(p, b.refs, refsBefore);
      RedirectToOverrides(p, b.calls, callsBefore);
    }

    // try_emplace keeps the first object under an id. A later one is reported but still built and
    // placed in the tree, and references go to the first.
    if (!p.fullId.empty() && !ids_.try_emplace(p.fullId, &o).second) {
      const std::string where = p.instanceNode ? p.instancePointer : p.pointer;
      const std::string file = p.instanceNode ? p.instanceFile : p.file;
      errors_.push_back({file, PointerJoin(where, "id"), fmt::format("duplicate id \"{}\"", p.fullId)});
    }
    b.built[b.next] = &o;
    if (p.parent >= 0) {
      // Already filled, because the plan lists a parent ahead of its children.
      SceneObject* parent = b.built[static_cast<size_t>(p.parent)];
      WorldInternals::SetParentRaw(o, parent);
      // The parent's list takes the ownership. `o` and the entry in `built` stay valid, as only
      // the unique_ptr moves.
      WorldInternals::Children(*parent).push_back(std::move(object));
    } else {
      b.roots.push_back(std::move(object));
    }
  }
  return b.next >= plan.size();
}

SceneObject* LookupId(const std::map<std::string, SceneObject*>& ids, const std::string& prefix,
                      const std::string& id) {
  // An id is looked up in the namespace of the template instance that
  // holds the reference first, then outward up to the scene's own ids.
  std::string scope = prefix;
  for (;;) {
    auto it = ids.find(scope + id);
    if (it != ids.end()) return it->second;
    if (scope.empty()) return nullptr;
    // The prefix must be empty or end in a slash. For id "key" and prefix "door/lock/" the tries
    // are "door/lock/key", "door/key" and "key", after which the scope is empty and the search
    // ends.
    scope.pop_back();
    const auto slash = scope.rfind('/');
    scope = slash == std::string::npos ? "" : scope.substr(0, slash + 1);
  }
}

namespace {

// Returns the first component that passes both tests. An empty type name or a missing descriptor
// skips its test, so with neither the object's first component is taken.
Component* FindComponent(SceneObject& o, const std::string& typeName, const TypeDesc* desc) {
  for (auto& c : o.Components()) {
    if (!typeName.empty() && typeName != c->TypeName()) continue;
    if (desc && desc->accepts && !desc->accepts(c.get())) continue;
    return c.get();
  }
  return nullptr;
}

bool ArgFromJson(const Json& a, const MethodDesc& m, const std::map<std::string, SceneObject*>& ids,
                 const std::string& prefix, CallArg& out, std::string& expected) {
  switch (m.argKind) {
    case ValueKind::Bool:
      if (a.is_boolean()) return out = a.get<bool>(), true;
      expected = "a boolean";
      return false;
    case ValueKind::Int:
      // Takes 3 but not 3.0, which the parser stores as a floating-point number.
      if (a.is_number_integer()) return out = a.get<int>(), true;
      expected = "an integer";
      return false;
    case ValueKind::Float:
      if (a.is_number()) return out = static_cast<float>(a.get<double>()), true;
      expected = "a number";
      return false;
    case ValueKind::String:
      if (a.is_string()) return out = a.get<std::string>(), true;
      expected = "a string";
      return false;
    default: {
      // Set before the checks, so a missing object or component is reported with the same words as
      // a malformed reference.
      expected = "a reference {\"ref\": ID}";
      if (!a.is_object() || !a.contains("ref") || !a["ref"].is_string()) return false;
      SceneObject* o = LookupId(ids, prefix, a["ref"].get<std::string>());
      if (!o) return false;
      if (m.argKind == ValueKind::ObjectRef) return out = Ref<SceneObject>(o), true;
      // "component" is optional; without it the object's first component is used.
      const std::string type = a.contains("component") && a["component"].is_string() ? a["component"].get<std::string>() : "";
      Component* c = FindComponent(*o, type, nullptr);
      if (!c) return false;
      return out = Ref<Component>(c), true;
    }
  }
}

// What a method argument or an event argument of this kind is, in words.
const char* ArgKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Bool: return "a boolean";
    case ValueKind::Int: return "an integer";
    case ValueKind::Float: return "a number";
    case ValueKind::String: return "a string";
    case ValueKind::ComponentRef: return "a component";
    default: return "an object";
  }
}

// Whether a method taking `method` can be handed an event's `event`
// argument. Events pass integers, numbers, booleans and components; the
// call conversion widens an integer to a number and converts nothing else.
// A call that does not fit would be skipped silently at every raise.
bool AcceptsEventArg(ValueKind method, ValueKind event) {
  const bool passed = event == ValueKind::Int || event == ValueKind::Float || event == ValueKind::Bool ||
                      event == ValueKind::ComponentRef;
  // An event passing an integer fits a method taking a number, but not the other way round. Two
  // strings do not fit either, as strings are not among the kinds that events pass.
  return passed && (method == event || (method == ValueKind::Float && event == ValueKind::Int));
}

// Inside a template instance, the template's root is also known by the id
// it has in its own file, unless that id is taken.
void AddAliases(const SceneBuild::Impl& b, std::map<std::string, SceneObject*>& ids) {
  // A template root with id "frame" placed as "door" is already known as "door" and now also as
  // "door/frame". This runs after all real ids are in, so those win over an alias.
  for (auto& [alias, index] : b.planned->aliases)
    if (!ids.count(alias) && b.built[static_cast<size_t>(index)]) ids[alias] = b.built[static_cast<size_t>(index)];
}

void ResolveReferences(const SceneBuild::Impl& b, const std::map<std::string, SceneObject*>& ids,
                       std::vector<ContentError>& errors) {
  // A reference that fails is reported and left unassigned, and the loop goes on, so one pass
  // names all that are broken.
  for (const PendingRef& r : b.refs) {
    SceneObject* o = LookupId(ids, r.prefix, r.id);
    if (!o) {
      errors.push_back({r.file, r.pointer, fmt::format("no object with id \"{}\"", r.id)});
      continue;
    }
    if (r.desc->kind == ValueKind::ObjectRef) {
      r.ref->Assign(o);
      continue;
    }
    // The component must have the named type, if one is given, and be accepted by the field's own
    // type.
    Component* c = FindComponent(*o, r.component, r.desc);
    if (!c) {
      errors.push_back({r.file, r.pointer,
                        r.component.empty()
                            ? fmt::format("object \"{}\" has no component of the referenced kind", r.id)
                            : fmt::format("object \"{}\" has no component \"{}\" of the referenced kind", r.id, r.component)});
      continue;
    }
    r.ref->Assign(c);
  }
}

// One wired call being checked: its problems are reported at the call.
struct CallSite {
  const PendingCall& pc;
  const std::map<std::string, SceneObject*>& ids;
  std::vector<ContentError>& errors;

  // An empty key reports the call as a whole, any other key the value under it.
  void Error(const std::string& key, std::string what) const {
    errors.push_back({pc.file, key.empty() ? pc.pointer : PointerJoin(pc.pointer, key), std::move(what)});
  }
};

// False when the call is not an object with a target and a method. An
// unknown key is reported and sets `bad`, but the rest is still checked.
bool CheckCallShape(const CallSite& site, const Json& j, bool& bad) {
  if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("method") ||
      !j["method"].is_string()) {
    site.Error("", "expected a call {\"target\": ID, \"component\": TYPE, \"method\": NAME, \"args\": []}");
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "args") {
      site.Error(it.key(), fmt::format("unknown call key \"{}\"", it.key()));
      bad = true;
    }
  return true;
}

// A call without a component is SetActive on the object itself.
void WireObjectCall(const CallSite& site, SceneObject& o, const std::string& method, const Json& args,
                    WiredCall& call) {
  // SetActive needs its own boolean here; the event's argument is not used for it.
  if (method != "SetActive" || args.size() != 1 || !args[0].is_boolean()) {
    site.Error("method", "expected \"SetActive\" with one boolean argument for a call on an object");
    return;
  }
  // `method` stays null, which is how InvokeWired tells an object call from a component call.
  call.targetObject = &o;
  call.objectMethod = method;
  call.arg = args[0].get<bool>();
  call.hasArg = true;
}

// Whether the method takes what the call gives it: its own argument in
// "args", or the event's argument when "args" is empty.
bool CheckCallArgs(const CallSite& site, const std::string& typeName, const std::string& method,
                   const MethodDesc& m, const Json& args, WiredCall& call) {
  if (m.arity == 0 && !args.empty()) {
    site.Error("args", fmt::format("{}.{} takes no argument", typeName, method));
    return false;
  }
  const TypeDesc& event = *site.pc.event;
  // With no argument of its own, a call lives on the event's. This reports an event that passes
  // none, and the next test one whose kind does not fit.
  if (m.arity == 1 && args.empty() && event.eventArity == 0) {
    site.Error("args", fmt::format("{}.{} needs an argument", typeName, method));
    return false;
  }
  if (m.arity == 1 && args.empty() && !AcceptsEventArg(m.argKind, event.eventArg)) {
    site.Error("method", fmt::format("{}.{} takes {}, but the event passes {}; give the call its own argument "
                                     "in \"args\" or wire a method that takes {}",
                                     typeName, method, ArgKindName(m.argKind), ArgKindName(event.eventArg),
                                     ArgKindName(event.eventArg)));
    return false;
  }
  if (m.arity == 1 && !args.empty()) {
    std::string expected;
    if (!ArgFromJson(args[0], m, site.ids, site.pc.prefix, call.arg, expected)) {
      site.errors.push_back({site.pc.file, PointerJoin(PointerJoin(site.pc.pointer, "args"), size_t{0}),
                             fmt::format("expected {}, {}", expected, Got(args[0]))});
      return false;
    }
    // From now on the call's own argument is used and the event's is ignored.
    call.hasArg = true;
  }
  return true;
}

// Points a wired call at its target: an object and one of its components'
// methods that scene data may call. A call that fails stays in the list
// without a target and does nothing; the errors name it.
void WireCall(const CallSite& site) {
  const Json& j = *site.pc.call;
  // Found by its index, so it does not matter if the list's storage moved while calls were being
  // added.
  WiredCall& call = (*site.pc.list)[site.pc.index];
  bool bad = false;
  if (!CheckCallShape(site, j, bad)) return;
  const std::string target = j["target"].get<std::string>();
  const std::string method = j["method"].get<std::string>();
  SceneObject* o = LookupId(site.ids, site.pc.prefix, target);
  if (!o) {
    site.Error("target", fmt::format("no object with id \"{}\"", target));
    return;
  }
  // A named value, so that `args` can refer to it until the function ends.
  const Json empty = Json::array();
  const Json& args = j.contains("args") ? j["args"] : empty;
  if (!args.is_array() || args.size() > 1) {
    site.Error("args", "expected a list of at most one argument");
    return;
  }
  if (!j.contains("component")) return WireObjectCall(site, *o, method, args, call);
  if (!j["component"].is_string()) {
    site.Error("component", "expected a component type name");
    return;
  }
  const std::string typeName = j["component"].get<std::string>();
  const ComponentType* type = registry::Find(typeName);
  // An unregistered type name and a type the object lacks end in the same error.
  Component* c = type ? FindComponent(*o, typeName, nullptr) : nullptr;
  if (!c) {
    site.Error("component", fmt::format("object \"{}\" has no component \"{}\"", target, typeName));
    return;
  }
  // Looks among the methods only; the type's commands are kept in a separate list that scene calls
  // do not reach.
  const MethodDesc* m = type->FindMethod(method);
  if (!m) {
    site.Error("method", fmt::format("{} has no method \"{}\" that scene data can call", typeName, method));
    return;
  }
  // The arguments are checked before `bad` is tested, so a call with an unknown key still has its
  // argument errors reported.
  if (!CheckCallArgs(site, typeName, method, *m, args, call) || bad) return;
  call.target = c;
  call.targetObject = o;
  call.method = m;
}

}  // namespace

void SceneBuild::Finish() {
  Impl& b = *impl_;
  // A second call would report the same errors again.
  if (b.finished) return;
  b.finished = true;
  // The aliases go in first, because both the references and the wired calls look ids up in this
  // map.
  AddAliases(b, ids_);
  ResolveReferences(b, ids_, errors_);
  for (const PendingCall& pc : b.calls) WireCall(CallSite{pc, ids_, errors_});
  // After the overrides and the references: an instance may fill in what
  // its template leaves open.
  for (const RequiredRef& r : b.required)
    if (!r.ref->Resolve())
      errors_.push_back({r.file, r.pointer, fmt::format("expected a reference: {} cannot work without its {}",
                                                        r.owner, r.field)});
}

}  // namespace sky
