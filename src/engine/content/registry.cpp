// The component registry, field options, and the calls wired in scene data.
#include <fmt/format.h>

#include <map>
#include <typeindex>

#include "platform/log.h"
#include "platform/schema.h"

namespace sky {
namespace {

// Keeps the component types that scene data can name and finds them by name or by C++ type. Add
// gives a type to the name map, which owns it, while the id map only points at it; the lookups
// read those two maps. The field options attach checks that return an empty string for a good
// value and the words of the error otherwise. When an event is raised, InvokeWired walks the calls
// wired in scene data and picks the call's own argument or the event's, and the ArgTo overloads
// unpack an argument into the type wanted.
struct Registry {
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
  std::map<std::type_index, const ComponentType*> byId;
};

// The function static is made by the first call, so the maps are ready even for a call made while
// other statics are still being initialised.
Registry& GetRegistry() {
  static Registry r;
  return r;
}

std::string FormatNumber(float v) { return fmt::format("{}", v); }

}  // namespace

const FieldDesc* TypeDesc::FindField(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const MethodDesc* ComponentType::FindMethod(std::string_view methodName) const {
  for (const auto& m : methods)
    if (m.name == methodName) return &m;
  return nullptr;
}

// A command answers to its name or its label. The label counts only when it is not empty, so an
// empty search string does not match a command merely for having no label. The first match in list
// order wins.
const MethodDesc* ComponentType::FindCommand(std::string_view commandName) const {
  for (const auto& m : commands)
    if (m.name == commandName || (!m.label.empty() && m.label == commandName)) return &m;
  return nullptr;
}

namespace registry {

void Add(std::unique_ptr<ComponentType> type) {
  Registry& r = GetRegistry();
  // The id entry is made while `type` still owns the object; the next line moves the ownership
  // into the name map.
  r.byId[std::type_index(*type->id)] = type.get();
  r.byName[type->name] = std::move(type);
}

const ComponentType* Find(std::string_view name) {
  Registry& r = GetRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentType* Find(const std::type_info& id) {
  Registry& r = GetRegistry();
  auto it = r.byId.find(std::type_index(id));
  return it == r.byId.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> All() {
  std::vector<const ComponentType*> out;
  for (auto& [name, type] : GetRegistry().byName) out.push_back(type.get());
  return out;
}

}  // namespace registry

namespace detail {
const ComponentType* FindTypeById(const std::type_info& id) { return registry::Find(id); }

// Numbers types from 1 in the order they are first asked for. emplace leaves an existing entry
// alone, so a type keeps its number for the run, but another order of calls gives other numbers.
uint32_t TypeSerialOf(const std::type_info& id) {
  static std::map<std::type_index, uint32_t> serials;
  return serials.emplace(std::type_index(id), static_cast<uint32_t>(serials.size() + 1))
      .first->second;
}
}  // namespace detail

// ---------------------------------------------------------------- options

namespace {
// Checks capture the field's type, not the field: the schema's field list
// may still grow (and move) while a type describes itself.
float NumberAt(const TypeDesc* type, const void* p) {
  // Any kind not listed is read as a float, so the number checks belong on integer and float
  // fields only.
  switch (type->kind) {
    case ValueKind::Int: return static_cast<float>(*static_cast<const int*>(p));
    case ValueKind::Int64: return static_cast<float>(*static_cast<const int64_t*>(p));
    default: return *static_cast<const float*>(p);
  }
}
}  // namespace

FieldOptions& FieldOptions::Positive() {
  const TypeDesc* f = field_->type;
  return Check([f](const void* p) -> std::string {
    return NumberAt(f, p) > 0.0f ? "" : "expected a number greater than 0";
  });
}

FieldOptions& FieldOptions::NonNegative() {
  const TypeDesc* f = field_->type;
  return Check([f](const void* p) -> std::string {
    return NumberAt(f, p) >= 0.0f ? "" : "expected a number of 0 or more";
  });
}

FieldOptions& FieldOptions::Range(float min, float max) {
  const TypeDesc* f = field_->type;
  return Check([f, min, max](const void* p) -> std::string {
    const float v = NumberAt(f, p);
    // A NaN fails both comparisons and is reported like a number out of range.
    if (v >= min && v <= max) return "";
    return fmt::format("expected a number from {} to {}", FormatNumber(min), FormatNumber(max));
  });
}

FieldOptions& FieldOptions::MinCount(size_t n) {
  const TypeDesc* f = field_->type;
  return Check([f, n](const void* p) -> std::string {
    if (f->listSize(p) >= n) return "";
    return fmt::format("expected a list of at least {} entr{}", n, n == 1 ? "y" : "ies");
  });
}

// ---------------------------------------------------------------- wired calls

namespace schema_detail {

TypeDesc* MakeBuiltin(ValueKind kind, const char* name) {
  auto* d = new TypeDesc;
  d->kind = kind;
  d->name = name;
  return d;
}

bool ArgTo(const CallArg& arg, bool& out) {
  if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
  return false;
}
bool ArgTo(const CallArg& arg, int& out) {
  if (auto* i = std::get_if<int>(&arg)) return out = *i, true;
  return false;
}
bool ArgTo(const CallArg& arg, float& out) {
  if (auto* f = std::get_if<float>(&arg)) return out = *f, true;
  // An int widens to a float, so 3 arrives as 3.0; the int overload does not take a float in
  // return.
  if (auto* i = std::get_if<int>(&arg)) return out = static_cast<float>(*i), true;
  return false;
}
bool ArgTo(const CallArg& arg, std::string& out) {
  if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
  return false;
}
bool ArgTo(const CallArg& arg, Ref<SceneObject>& out) {
  if (auto* r = std::get_if<Ref<SceneObject>>(&arg)) return out = *r, true;
  return false;
}
bool ArgTo(const CallArg& arg, Component*& out) {
  // Only the argument's kind decides the result: it is true even when Get finds no component and
  // `out` becomes null.
  if (auto* r = std::get_if<Ref<Component>>(&arg)) return out = r->Get(), true;
  return false;
}

}  // namespace schema_detail

namespace detail {

// Built-in methods of scene objects that scene data may call.
void InvokeObjectMethod(SceneObject& o, const std::string& name, const CallArg& arg) {
  bool b = false;
  if (name == "SetActive" && schema_detail::ArgTo(arg, b)) o.SetActive(b);
}

void InvokeWired(const std::vector<WiredCall>& calls, const CallArg& eventArg) {
  for (const WiredCall& call : calls) {
    const CallArg& arg = call.hasArg ? call.arg : eventArg;
    // A set method marks a component call. A call whose wiring failed has neither method nor
    // target, so it falls through both branches and does nothing.
    if (call.method) {
      if (Component* target = call.target.Get()) call.method->invoke(*target, arg);
    } else if (SceneObject* o = call.targetObject.Get()) {
      InvokeObjectMethod(*o, call.objectMethod, arg);
    }
  }
}

}  // namespace detail
}  // namespace sky
