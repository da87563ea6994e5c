// Rendering an edited scene: each live object is written from its original
// JSON node with the differences from its loaded state applied; template
// instances take theirs as "set" entries and keep the template's structure.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/content/scene_writer_state.h"
#include "engine/world_internals.h"

namespace sky {
namespace {

using Order = std::vector<std::string>;
// SetKey uses the position in this list as a rank. Keys that are absent from it rank after the
// last entry, so a listed key is inserted ahead of them.
const Order kObjectOrder = {"id", "name", "tag", "layer", "active", "transform", "components", "children"};
const Order kTransformOrder = {"position", "rotation", "scale"};
const Order kInstanceOrder = {"template", "id", "set"};

// Values closer than this (relative to their size, for large ones) count
// as unchanged: float noise from a command is not an edit.
constexpr double kSame = 1e-5;
// Transforms come out of matrix arithmetic; positions and scales are
// written to 1e-5, rotations to 1e-4 degrees.
constexpr int kVectorDecimals = 5;
constexpr int kAngleDecimals = 4;

// The tolerance is absolute up to a magnitude of 1 and relative above it: 0.00001 near zero, but
// about 0.01 near 1000, so 1000 and 1000.005 match. A NaN matches nothing, not even itself, so it
// shows up as a change.
bool NearNumber(double x, double y) {
  return std::abs(x - y) <= kSame * std::max({1.0, std::abs(x), std::abs(y)});
}

// Numbers are compared before the types are, so an integer 2 matches a float 2.0. Otherwise type
// and size must agree, and the tolerance applies to every number nested inside.
bool Near(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) return NearNumber(a.get<double>(), b.get<double>());
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!Near(a[i], b[i])) return false;
    return true;
  }
  if (a.is_object()) {
    // The sizes are already known to be equal, so finding each key of a in b proves that both hold
    // the same keys. Key order plays no part.
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !Near(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

bool NearVec(const glm::vec3& a, const glm::vec3& b) {
  return NearNumber(a.x, b.x) && NearNumber(a.y, b.y) && NearNumber(a.z, b.z);
}

bool NearQuat(const glm::quat& a, const glm::quat& b) {
  // q and -q are the same rotation.
  auto near = [&](float sign) {
    return NearNumber(a.w, sign * b.w) && NearNumber(a.x, sign * b.x) && NearNumber(a.y, sign * b.y) &&
           NearNumber(a.z, sign * b.z);
  };
  // The sign has to be the same for all four parts, which is why whole quaternions are tried with
  // one sign and then the other.
  return near(1.0f) || near(-1.0f);
}

// A float as the shortest decimal that reads back as the same float
// (optionally rounded to some decimals), and as an integer when it is one,
// the way content is written by hand.
Json TidyNumber(double v, int decimals = -1) {
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) return v;  // the check that the result loads names it
  // Widening a float directly would expose its binary error: 0.1f becomes 0.10000000149 as a
  // double. Printing the float gives "0.1", and parsing that gives the double that is written as
  // 0.1.
  double d = std::strtod(fmt::format("{}", f).c_str(), nullptr);
  if (decimals >= 0) {
    const double scale = std::pow(10.0, decimals);
    d = std::round(d * scale) / scale;
  }
  // A whole value such as 2.0 is returned as the integer 2. The 1e15 bound keeps the cast well
  // inside the range of int64_t and in the range where doubles hold integers exactly.
  if (d == std::floor(d) && std::abs(d) < 1e15) return static_cast<int64_t>(d);
  return d;
}

// Recurses through arrays and objects on a copy, replacing values in place so that keys and their
// order stay put. Integers, strings, booleans and null pass through unchanged, and floats get no
// decimal limit here.
Json Tidy(const Json& j) {
  if (j.is_number_float()) return TidyNumber(j.get<double>());
  if (j.is_array() || j.is_object()) {
    Json out = j;
    for (auto it = out.begin(); it != out.end(); ++it) *it = Tidy(*it);
    return out;
  }
  return j;
}

Json WriteVec(const glm::vec3& v) {
  return Json::array({TidyNumber(v.x, kVectorDecimals), TidyNumber(v.y, kVectorDecimals),
                      TidyNumber(v.z, kVectorDecimals)});
}

// An angle just below a full turn can round up to 360: 359.99997 times 10000 rounds to 3600000,
// which gives 360 again. Such an angle is written as 0. The test uses the same rounding as the
// output, so the two cannot disagree.
Json WriteEuler(glm::vec3 degrees) {
  const double scale = std::pow(10.0, kAngleDecimals);
  for (int i = 0; i < 3; ++i)
    if (std::round(degrees[i] * scale) / scale >= 360.0) degrees[i] = 0.0f;
  return Json::array({TidyNumber(degrees.x, kAngleDecimals), TidyNumber(degrees.y, kAngleDecimals),
                      TidyNumber(degrees.z, kAngleDecimals)});
}

// Sets a key of an object; a new key goes where `order` puts it among the
// keys present, so that added values read as if written by hand.
void SetKey(Json& obj, const std::string& key, Json value, const Order& order) {
  // An existing key keeps its authored position, even if that differs from the order list.
  if (auto it = obj.find(key); it != obj.end()) {
    *it = std::move(value);
    return;
  }
  auto rank = [&](const std::string& k) {
    return static_cast<size_t>(std::find(order.begin(), order.end(), k) - order.begin());
  };
  // With kObjectOrder, adding "active" (rank 4) to an object holding "name" and "components"
  // (ranks 1 and 6) puts it before "components". A key outside the list gets the highest rank, so
  // nothing outranks it and it is appended.
  const size_t mine = rank(key);
  // The object is rebuilt because assigning a new key cannot place it in the middle. The new key
  // goes before the first key of higher rank, and the existing keys keep their order relative to
  // each other.
  Json out = Json::object();
  bool placed = false;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (!placed && rank(it.key()) > mine) {
      out[key] = value;
      placed = true;
    }
    out[it.key()] = it.value();
  }
  if (!placed) out[key] = std::move(value);
  obj = std::move(out);
}

// Writes a changed value over the authored one, keeping the authored
// form of records (only the changed fields) and of same-length lists.
void Merge(Json& target, const Json& before, const Json& after, const TypeDesc& type) {
  // Leaving early keeps the authored text of anything unchanged, including number formatting and
  // omitted fields, since target is not touched at all.
  if (Near(before, after)) return;
  if (type.kind == ValueKind::Record && target.is_object()) {
    Order order;
    for (const FieldDesc& f : type.fields) order.push_back(f.name);
    for (const FieldDesc& f : type.fields) {
      // Both before and after must hold every field of the record, because at() throws on a
      // missing key. The target may omit fields, which is handled below.
      const Json& b = before.at(f.name);
      const Json& a = after.at(f.name);
      if (Near(b, a)) continue;
      if (auto it = target.find(f.name); it != target.end()) {
        Merge(*it, b, a, *f.type);
      } else {
        // The authored record left this field out, so the new value is added at the place its
        // declaration order gives it.
        SetKey(target, f.name, Tidy(a), order);
      }
    }
    return;
  }
  // Elements are paired by index, which only makes sense while the authored, loaded and current
  // lists have the same length. After an insertion or removal the whole list is replaced by the
  // assignment at the end.
  if (type.kind == ValueKind::List && type.element->kind == ValueKind::Record && target.is_array() &&
      target.size() == before.size() && before.size() == after.size()) {
    for (size_t i = 0; i < target.size(); ++i) Merge(target[i], before[i], after[i], *type.element);
    return;
  }
  target = Tidy(after);
}

Order ComponentOrder(const ComponentType& type) {
  Order order = {"type", "enabled"};
  for (const FieldDesc& f : type.record.fields) order.push_back(f.name);
  return order;
}

// One edit to an object, with a path relative to that object. SceneNode splits off "transform." to
// reach the nested key, while InstanceObject uses the whole path, after a prefix, as a "set" key.
struct Change {
  std::string path;  // "name", "transform.position", "Type.field"
  Json value;
};

// Walks the live hierarchy recursively. Children picks the form of each object from its recorded
// origin, and problems are collected in errors while the walk goes on, so one pass can report
// several. The state and the error list are held by reference and must outlive the emitter.
class Emitter {
 public:
  Emitter(const SceneWriter::State& state, std::vector<ContentError>& errors)
      : s_(state), errors_(errors) {}

  // Output follows the live order, so reordering or reparenting scene objects needs no special
  // handling. The where argument is the pointer blamed for problems in new objects, which have no
  // node of their own in the file.
  Json Children(const std::vector<std::unique_ptr<SceneObject>>& list, const std::string& where) {
    Json out = Json::array();
    for (const auto& child : list) {
      if (child->IsDestroyQueued()) continue;
      const ObjectState* cs = s_.StateOf(*child);
      // Objects still in their instance are reached through InstanceObject, not here. Meeting one
      // in this list means it was moved out under a scene object, a new object or the roots.
      if (cs && (cs->origin == ObjectOrigin::Inner || cs->origin == ObjectOrigin::Nested)) {
        Refuse(*cs, fmt::format("cannot move {} out of {}", Label(*cs), InstanceLabel(*cs)));
        continue;
      }
      // No recorded state means the object did not come from the loaded file, so it is written
      // from scratch.
      if (!cs) {
        out.push_back(NewObject(*child, where));
      } else if (cs->origin == ObjectOrigin::Scene) {
        out.push_back(SceneNode(*child, *cs));
      } else {
        out.push_back(Instance(*child, *cs));
      }
    }
    return out;
  }

 private:
  // ------------------------------------------------------------ messages

  std::string Label(const ObjectState& s) const {
    const std::string& id = s_.Plan(s.plan).fullId;
    return fmt::format("\"{}\"", id.empty() ? s.name : id);
  }
  // Needs an object that belongs to an instance, since s.instance is used as a plan index. The
  // same holds for Refuse.
  std::string InstanceLabel(const ObjectState& s) const {
    const PlanNode& root = s_.Plan(s.instance);
    const std::string name = root.instanceNode->value("template", "");
    if (root.fullId.empty()) return fmt::format("an instance of template \"{}\"", name);
    return fmt::format("template instance \"{}\"", root.fullId);
  }
  // Objects inside an instance have their nodes in the template, so the error points at the
  // instance's place in the scene file instead.
  std::string Where(const ObjectState& s) const {
    if (s.origin == ObjectOrigin::Scene) return s_.Plan(s.plan).pointer;
    return s_.Plan(s.instance).instancePointer;
  }
  void Error(const std::string& pointer, std::string message) {
    ContentError e{s_.path, pointer, std::move(message)};
    // The same problem can be found twice: an object moved out of an instance is refused by
    // Structure at its old place and by Children at its new one, with identical text. Only the
    // first is kept.
    if (reported_.insert(e.Text()).second) errors_.push_back(std::move(e));
  }
  // A change the file cannot hold inside a template instance.
  void Refuse(const ObjectState& s, const std::string& what) {
    const std::string templateFile = s_.Plan(s.instance).file;
    Error(Where(s), fmt::format("{}: objects of a template instance keep the template's structure "
                                "(edit {} instead)",
                                what, templateFile));
  }

  // ------------------------------------------------------------ changes

  std::vector<Change> ObjectChanges(const SceneObject& o, const ObjectState& s) {
    // Compares with the snapshot taken at load, not with the JSON, so a value the author left at
    // its default is not written out unless it was edited.
    std::vector<Change> out;
    if (o.name != s.name) out.push_back({"name", o.name});
    if (o.tag != s.tag) out.push_back({"tag", o.tag});
    if (o.layer != s.layer) {
      const std::string& layer = s_.lib->LayerName(o.layer);
      if (layer.empty()) {
        Error(Where(s), fmt::format("{} is on layer {}, which has no name in layers.json", Label(s), o.layer));
      } else {
        out.push_back({"layer", layer});
      }
    }
    if (o.ActiveSelf() != s.active) out.push_back({"active", o.ActiveSelf()});
    const Transform& t = o.GetTransform();
    if (!NearVec(t.LocalPosition(), s.position)) out.push_back({"transform.position", WriteVec(t.LocalPosition())});
    // Rotations are compared as quaternions, because different Euler angles can describe the same
    // rotation. Angles are produced only once a real change is found.
    if (!NearQuat(t.LocalRotation(), s.rotation))
      out.push_back({"transform.rotation", WriteEuler(t.LocalEulerAngles())});
    if (!NearVec(t.LocalScale(), s.scale)) out.push_back({"transform.scale", WriteVec(t.LocalScale())});
    return out;
  }

  // A changed field as written from namespace `ns`; false when it cannot be.
  bool FieldChange(const Component& c, const FieldDesc& f, const Json& before, const std::string& ns,
                   const std::string& pointer, Json& after) {
    bool missingId = false;
    after = s_.SaveField(f, c, ns, missingId);
    // This test comes before the missing id check, so a field that was not edited raises no error.
    // The after value is filled in even when the result is false, so callers must look at the
    // result first.
    if (Near(before, after)) return false;
    if (missingId) {
      Error(pointer, fmt::format("{}.{} refers to an object without an id; give the object an id first",
                                 c.TypeName(), f.name));
      return false;
    }
    return true;
  }

  // ------------------------------------------------------------ scene nodes

  Json SceneNode(const SceneObject& o, const ObjectState& s) {
    const PlanNode& p = s_.Plan(s.plan);
    const Json& node = *p.node;
    Json out = Json::object();
    // The null stored for "children" holds the key's place among the authored keys and avoids
    // copying a subtree that is about to be rendered again. The SetKey call at the end replaces
    // it.
    for (auto it = node.begin(); it != node.end(); ++it)
      out[it.key()] = it.key() == "children" ? Json() : it.value();
    for (Change& c : ObjectChanges(o, s)) {
      if (c.path.rfind("transform.", 0) == 0) {
        if (!out.contains("transform")) SetKey(out, "transform", Json::object(), kObjectOrder);
        // The prefix "transform." is 10 characters long, so "transform.position" becomes
        // "position".
        SetKey(out["transform"], c.path.substr(10), std::move(c.value), kTransformOrder);
      } else {
        SetKey(out, c.path, std::move(c.value), kObjectOrder);
      }
    }
    Json components = Components(o, s, p);
    // An authored list is kept even when it is now empty, and an empty one is not added where the
    // author had none. The same rule applies to "children" below.
    if (node.contains("components") || !components.empty())
      SetKey(out, "components", std::move(components), kObjectOrder);
    Json children = Children(o.Children(), p.pointer);
    if (node.contains("children") || !children.empty()) SetKey(out, "children", std::move(children), kObjectOrder);
    return out;
  }

  // Compares addresses with the components recorded at load; a live component without a match was
  // added later.
  static bool Known(const ObjectState& s, const Component& c) {
    for (const ComponentState& cs : s.components)
      if (cs.component.Get() == &c) return true;
    return false;
  }

  Json Components(const SceneObject& o, const ObjectState& s, const PlanNode& p) {
    Json list = Json::array();
    const Json* authored = p.node->contains("components") ? &(*p.node)["components"] : nullptr;
    // The index i addresses both the snapshot and the authored array, so the two must be in the
    // same order.
    for (size_t i = 0; i < s.components.size(); ++i) {
      const ComponentState& cs = s.components[i];
      const Component* c = cs.component.Get();
      // A removed component's entry is dropped.
      if (!c || WorldInternals::Destroyed(*c) || !authored || i >= authored->size()) continue;
      // Starting from a copy of the authored entry carries over its keys, order and formatting;
      // only changed fields are touched below.
      Json entry = (*authored)[i];
      const std::string at = PointerJoin(PointerJoin(p.pointer, "components"), i);
      const Order order = ComponentOrder(*c->Type());
      if (c->Enabled() != cs.enabled) SetKey(entry, "enabled", c->Enabled(), order);
      for (const FieldDesc& f : c->Type()->record.fields) {
        const Json& before = cs.fields.at(f.name);
        Json after;
        if (!FieldChange(*c, f, before, p.refPrefix, PointerJoin(at, f.name), after)) continue;
        if (auto it = entry.find(f.name); it != entry.end()) {
          Merge(*it, before, after, *f.type);
        } else {
          SetKey(entry, f.name, Tidy(after), order);
        }
      }
      list.push_back(std::move(entry));
    }
    // Components added since loading go after the authored ones, in their live order.
    for (const auto& c : o.Components())
      if (!WorldInternals::Destroyed(*c) && !Known(s, *c)) list.push_back(NewComponent(*c, p.pointer));
    return list;
  }

  // ------------------------------------------------------------ objects made by commands

  Json NewObject(const SceneObject& o, const std::string& where) {
    // Values equal to the defaults tested here are left out, and no "id" is written. A changed
    // reference to an object without an id is reported by FieldChange.
    Json out = Json::object();
    out["name"] = o.name;
    if (o.tag != "Untagged") out["tag"] = o.tag;
    if (o.layer != 0) {
      const std::string& layer = s_.lib->LayerName(o.layer);
      if (layer.empty()) Error(where, fmt::format("new object \"{}\" is on layer {}, which has no name", o.name, o.layer));
      out["layer"] = layer;
    }
    if (!o.ActiveSelf()) out["active"] = false;
    const Transform& t = o.GetTransform();
    Json transform = Json::object();
    if (!NearVec(t.LocalPosition(), glm::vec3(0.0f))) transform["position"] = WriteVec(t.LocalPosition());
    if (!NearQuat(t.LocalRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)))
      transform["rotation"] = WriteEuler(t.LocalEulerAngles());
    if (!NearVec(t.LocalScale(), glm::vec3(1.0f))) transform["scale"] = WriteVec(t.LocalScale());
    if (!transform.empty()) out["transform"] = std::move(transform);
    Json components = Json::array();
    for (const auto& c : o.Components())
      if (!WorldInternals::Destroyed(*c)) components.push_back(NewComponent(*c, where));
    if (!components.empty()) out["components"] = std::move(components);
    // Scene objects and instances moved under a new object are still written from their original
    // nodes, because Children looks up the state of each one again.
    Json children = Children(o.Children(), where);
    if (!children.empty()) out["children"] = std::move(children);
    return out;
  }

  // A component a command added: its type and the fields that differ from
  // a freshly made one.
  Json NewComponent(const Component& c, const std::string& where) {
    const ComponentType* type = c.Type();
    if (!type) {
      Error(where, fmt::format("cannot save a {} on \"{}\": its type is not registered", c.TypeName(),
                               c.Object().name));
      return Json::object();
    }
    Json out = Json::object();
    out["type"] = type->name;
    if (!c.Enabled()) out["enabled"] = false;
    // A newly created component supplies the defaults. Both sides go through SaveField with the
    // same empty namespace, so they are compared in the same form.
    const std::unique_ptr<Component> fresh = type->create();
    for (const FieldDesc& f : type->record.fields) {
      bool ignored = false;
      Json after;
      if (FieldChange(c, f, s_.SaveField(f, *fresh, "", ignored), "", where, after))
        out[f.name] = Tidy(after);
    }
    return out;
  }

  // ------------------------------------------------------------ template instances

  Json Instance(const SceneObject& o, const ObjectState& s) {
    Json out = *s_.Plan(s.plan).instanceNode;
    // Starts from the authored overrides, so entries for values that were not edited survive and
    // an edited value replaces the entry with the same key.
    Json set = out.contains("set") ? out["set"] : Json::object();
    InstanceObject(o, s, set);
    if (out.contains("set") || !set.empty()) SetKey(out, "set", std::move(set), kInstanceOrder);
    return out;
  }

  // The changes of an object of an instance, as "set" entries, then those
  // of the objects below it.
  void InstanceObject(const SceneObject& o, const ObjectState& s, Json& set) {
    std::vector<Change> changes = ObjectChanges(o, s);
    ComponentChanges(s, changes);
    if (!changes.empty()) {
      std::string prefix;
      // The prefix is asked for only when there is something to write, so an object without an id,
      // or one in a nested instance, causes no error while it is unchanged.
      if (SetPrefix(s, prefix)) {
        // A moved child with id "door" yields "door/transform.position", and the same move on the
        // root yields "transform.position".
        for (Change& c : changes) set[prefix + c.path] = std::move(c.value);
      }
    }
    for (const auto& c : o.Components())
      if (!WorldInternals::Destroyed(*c) && !Known(s, *c))
        Refuse(s, fmt::format("cannot add a {} to {} of {}", c->TypeName(), Label(s), InstanceLabel(s)));
    // Structure returns only children that are alive and still under this object, which makes the
    // dereference below valid. The numbers are plan indices, and objects has one entry per plan
    // entry.
    for (int child : Structure(o, s)) {
      const ObjectState& cs = s_.objects[static_cast<size_t>(child)];
      InstanceObject(*cs.object.Get(), cs, set);
    }
  }

  // How "set" addresses this object: "" for the root, "childId/" inside.
  bool SetPrefix(const ObjectState& s, std::string& prefix) {
    // The prefix is left as the caller passed it, which is empty.
    if (s.origin == ObjectOrigin::InstanceRoot) return true;
    if (s.origin == ObjectOrigin::Nested) {
      Refuse(s, fmt::format("cannot save the change to {}: it is inside a template instance within {}",
                            Label(s), InstanceLabel(s)));
      return false;
    }
    const Json& node = *s_.Plan(s.plan).node;
    if (!node.contains("id") || !node["id"].is_string()) {
      Refuse(s, fmt::format("cannot save the change to {}: it has no id in the template of {}", Label(s),
                            InstanceLabel(s)));
      return false;
    }
    prefix = node["id"].get<std::string>() + "/";
    return true;
  }

  // Adds to the changes already found for the object. A removed component is refused, since "set"
  // entries here carry values and none stands for a removal.
  void ComponentChanges(const ObjectState& s, std::vector<Change>& changes) {
    const std::string& ns = s_.Plan(s.plan).refPrefix;
    for (size_t i = 0; i < s.components.size(); ++i) {
      const ComponentState& cs = s.components[i];
      const Component* c = cs.component.Get();
      if (!c || WorldInternals::Destroyed(*c)) {
        Refuse(s, fmt::format("cannot remove a component of {} of {}", Label(s), InstanceLabel(s)));
        continue;
      }
      // Remembers where this component's changes begin, so that they can be dropped again below.
      const size_t before = changes.size();
      const std::string type = c->TypeName();
      if (c->Enabled() != cs.enabled) changes.push_back({type + ".enabled", c->Enabled()});
      for (const FieldDesc& f : c->Type()->record.fields) {
        Json after;
        if (FieldChange(*c, f, cs.fields.at(f.name), ns, Where(s), after))
          changes.push_back({type + "." + f.name, Tidy(after)});
      }
      // "Type.field" reaches the first component of that type only.
      bool first = true;
      // With two components of type "Light", an edit to the later one would be written as
      // "Light.field" and land on the earlier one. Its changes are therefore taken back and
      // refused, while edits to the first go through.
      for (size_t j = 0; j < i; ++j)
        if (const Component* other = s.components[j].component.Get(); other && type == other->TypeName()) first = false;
      if (!first && changes.size() != before) {
        changes.resize(before);
        Refuse(s, fmt::format("cannot save the change to the second {} of {} of {}", type, Label(s),
                              InstanceLabel(s)));
      }
    }
  }

  // The template's children of an object, still in place and in order;
  // refuses any deletion, move, addition or reordering.
  std::vector<int> Structure(const SceneObject& o, const ObjectState& s) {
    std::vector<int> kept;
    std::vector<const SceneObject*> keptObjects;
    // The first pass goes from the template's children to the live objects, and finds deletions
    // and moves away from this parent.
    for (int child : s.children) {
      const ObjectState& cs = s_.objects[static_cast<size_t>(child)];
      const SceneObject* c = cs.object.Get();
      if (!c || SceneWriter::Removed(*c)) {
        Refuse(cs, fmt::format("cannot delete {}, part of {}", Label(cs), InstanceLabel(cs)));
      } else if (c->Parent() != &o) {
        Refuse(cs, fmt::format("cannot move {} out of {}", Label(cs), InstanceLabel(cs)));
      } else {
        kept.push_back(child);
        keptObjects.push_back(c);
      }
    }
    std::vector<const SceneObject*> live;
    // The second pass goes the other way, from the live children to the kept ones, and finds
    // objects that do not belong here, whether new or moved in from elsewhere.
    for (const auto& child : o.Children()) {
      if (child->IsDestroyQueued()) continue;
      live.push_back(child.get());
      if (std::find(keptObjects.begin(), keptObjects.end(), child.get()) != keptObjects.end()) continue;
      const ObjectState* cs = s_.StateOf(*child);
      const std::string label = cs ? Label(*cs) : fmt::format("new object \"{}\"", child->name);
      Refuse(s, fmt::format("cannot put {} into {}", label, InstanceLabel(s)));
    }
    // Equal sizes mean nothing extra was found, so a difference can only be one of order. With
    // extra children the addition has already been refused, and a reordering message would be
    // noise.
    if (live.size() == keptObjects.size() && live != keptObjects)
      Refuse(s, fmt::format("cannot reorder the children of {} of {}", Label(s), InstanceLabel(s)));
    return kept;
  }

  const SceneWriter::State& s_;
  std::vector<ContentError>& errors_;
  // Texts of the errors already added, used by Error to drop repeats.
  std::set<std::string> reported_;
};

}  // namespace

// Top-level keys other than "objects" are copied as they are, in their original order. A document
// is returned even when errors were added, and it then lacks the refused changes, so the caller
// has to check errors before using it.
Json RenderDocument(const SceneWriter::State& state, std::vector<ContentError>& errors) {
  // The build's own file: the first document it planned.
  const Json& original = *state.build->Inner().planned->shared.front();
  Emitter emitter(state, errors);
  Json doc = Json::object();
  for (auto it = original.begin(); it != original.end(); ++it)
    doc[it.key()] = it.key() == "objects" ? emitter.Children(state.scene->Roots(), "/objects") : it.value();
  return doc;
}

}  // namespace sky
