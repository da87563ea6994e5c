// The value codec: JSON to field values and back, driven by type shapes.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/content/scene_build_impl.h"

namespace sky {

// Every value read makes its pointer, for the errors and references that
// name it: each is built in one piece.
std::string PointerJoin(const std::string& base, const std::string& key) {
  std::string out;
  // The four spare characters leave room for four escapes, each of which adds one character,
  // before the string has to grow.
  out.reserve(base.size() + 1 + key.size() + 4);
  out += base;
  out += '/';
  // Escapes character by character in one pass, so an escape just written is not escaped again:
  // the key "a/b" gives "/a~1b", and "~1" gives "/~01".
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string PointerJoin(const std::string& base, size_t index) {
  // A 64-bit index has at most 20 digits, so 24 characters are enough, and digits need no
  // escaping.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  std::string out;
  out.reserve(base.size() + 1 + static_cast<size_t>(end - digits));
  out += base;
  out += '/';
  out.append(digits, end);
  return out;
}

std::string Got(const Json& j) {
  if (j.is_string()) return fmt::format("got \"{}\"", j.get<std::string>());
  if (j.is_array()) return "got a list";
  if (j.is_object()) return "got an object";
  // Only null, booleans and numbers usually get this far, so no large document is written out for
  // an error. Text over 40 characters is cut to 37 plus three dots.
  std::string text = j.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return "got " + text;
}

namespace {

// Hands `ok` back unchanged, so a caller can test, report and return in one expression.
bool Expect(bool ok, const Json& j, const TypeDesc& type, LoadContext& ctx,
            const std::string& pointer) {
  if (!ok) ctx.Error(pointer, fmt::format("expected {}, {}", type.name, Got(j)));
  return ok;
}

// Accepts exactly n numbers, or n less optionalLast when that is not zero: 4 and 1 take lists of
// three or four. Entries missing at the end are not written, so the caller must preset them.
// Entries before a bad one are already stored when this returns false.
bool ReadFloats(const Json& j, float* out, size_t n, size_t optionalLast = 0) {
  if (!j.is_array()) return false;
  if (j.size() != n && !(optionalLast && j.size() == n - optionalLast)) return false;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) return false;
    const double v = j[i].get<double>();
    if (!std::isfinite(v)) return false;
    out[i] = static_cast<float>(v);
  }
  return true;
}

// A bad name is reported and skipped, so one load names every bad entry. The mask still receives
// the layers that were found, and the result is false.
bool LoadLayerMask(const Json& j, LayerMask& out, LoadContext& ctx, const std::string& pointer) {
  if (!j.is_array()) {
    ctx.Error(pointer, fmt::format("expected a list of layer names, {}", Got(j)));
    return false;
  }
  uint32_t bits = 0;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    // An entry that is not a string gets the same -1 as an unknown name, so both take the one
    // error path below.
    const int layer = j[i].is_string() ? ctx.lib->LayerIndex(j[i].get<std::string>()) : -1;
    if (layer < 0) {
      ctx.Error(PointerJoin(pointer, i), fmt::format("expected a layer name from layers.json, {}", Got(j[i])));
      ok = false;
      continue;
    }
    // Layer n is bit n: layers 0 and 3 give 1 | 8 = 9.
    bits |= uint32_t{1} << layer;
  }
  out.bits = bits;
  return ok;
}

// Reads two shapes. An Enum is a single name or integer code; Flags are a list of names or one
// integer holding the whole mask.
bool LoadEnum(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
              const std::string& pointer) {
  auto find = [&](const std::string& name, int& value) {
    for (auto& [n, v] : type.enumerators)
      if (n == name) return value = v, true;
    return false;
  };
  auto names = [&] {
    std::string list;
    for (auto& [n, v] : type.enumerators) list += (list.empty() ? "" : ", ") + n;
    return list;
  };
  if (type.kind == ValueKind::Enum) {
    int value = 0;
    if (j.is_string() && find(j.get<std::string>(), value)) {
      type.writeEnum(address, value);
      return true;
    }
    // Stored integer codes are kept as they are, known or not: the code
    // that reads them decides what an unknown one means.
    if (j.is_number_integer()) {
      const auto v = j.get<int64_t>();
      // An integer outside 32 bits, such as 3000000000, is not narrowed but falls through to the
      // error below.
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        type.writeEnum(address, static_cast<int>(v));
        return true;
      }
    }
    ctx.Error(pointer, fmt::format("expected one of {}, {}", names(), Got(j)));
    return false;
  }
  int bits = 0;
  // The integer is taken as the complete mask, so bits that have no name are kept too.
  if (j.is_number_integer()) {
    type.writeEnum(address, j.get<int>());
    return true;
  }
  if (!j.is_array()) {
    ctx.Error(pointer, fmt::format("expected a list of names from {}, {}", names(), Got(j)));
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    int value = 0;
    if (j[i].is_string() && find(j[i].get<std::string>(), value)) {
      // Names combine by OR, so their order and repeats do not matter: values 1 and 4 give 5. An
      // empty list gives 0.
      bits |= value;
    } else {
      ctx.Error(PointerJoin(pointer, i), fmt::format("expected one of {}, {}", names(), Got(j[i])));
      ok = false;
    }
  }
  type.writeEnum(address, bits);
  return ok;
}

// Checks only the shape and queues the lookup. The queued entry holds the address of the reference
// itself, so the value must not move until the queue has been worked through.
bool LoadRef(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
             const std::string& pointer) {
  auto* ref = static_cast<RefBase*>(address);
  // Clearing first means that null, or a malformed value, leaves an empty reference rather than
  // the field's default.
  ref->Reset();
  if (j.is_null()) return true;
  const bool isComponent = type.kind == ValueKind::ComponentRef;
  // The order of the tests matters: indexing a const JSON object by a key it lacks is undefined,
  // so `contains` comes first. The loop then refuses extra keys, and "component" is accepted only
  // for component references.
  bool ok = j.is_object() && j.contains("ref") && j["ref"].is_string();
  for (auto it = j.begin(); ok && it != j.end(); ++it)
    ok = it.key() == "ref" || (isComponent && it.key() == "component" && it.value().is_string());
  if (!ok) return Expect(false, j, type, ctx, pointer);
  PendingRef p;
  p.ref = ref;
  p.desc = &type;
  p.id = j["ref"].get<std::string>();
  if (isComponent && j.contains("component")) p.component = j["component"].get<std::string>();
  // Prefix and file are stored with the entry, so it can be resolved and its errors placed without
  // relying on what the context holds later.
  p.prefix = ctx.prefix;
  p.file = ctx.file;
  p.pointer = pointer;
  ctx.refs->push_back(std::move(p));
  return true;
}

// Stops at the first bad point. The points gather in a local list, so `out` keeps its old curve
// unless all of them are good.
bool LoadCurve(const Json& j, Curve& out, LoadContext& ctx, const std::string& pointer) {
  if (!j.is_array() || j.empty()) {
    ctx.Error(pointer, fmt::format("expected a curve: a list of [time, value] points, {}", Got(j)));
    return false;
  }
  std::vector<std::pair<float, float>> points;
  for (size_t i = 0; i < j.size(); ++i) {
    float tv[2];
    if (!ReadFloats(j[i], tv, 2)) {
      ctx.Error(PointerJoin(pointer, i), fmt::format("expected a [time, value] point, {}", Got(j[i])));
      return false;
    }
    points.emplace_back(tv[0], tv[1]);
  }
  out = Curve::FromPoints(points);
  return true;
}

bool LoadList(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
              const std::string& pointer) {
  if (!j.is_array()) return Expect(false, j, type, ctx, pointer);
  // Resize first: entries keep their addresses while references into
  // them wait to be resolved.
  type.listResize(address, j.size());
  bool ok = true;
  // `&=` does not short-circuit, so later entries are still loaded and report their errors after
  // one has failed.
  for (size_t i = 0; i < j.size(); ++i)
    ok &= LoadValue(j[i], *type.element, type.listAt(address, i), ctx, PointerJoin(pointer, i));
  return ok;
}

bool LoadEvent(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
               const std::string& pointer) {
  if (!j.is_array()) return Expect(false, j, type, ctx, pointer);
  auto& wired = type.wired(address);
  // Clearing before the resize makes every call start from its defaults instead of keeping what an
  // earlier value held.
  wired.clear();
  wired.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    PendingCall call;
    // The pending call finds its slot by list and index, and points into the JSON rather than
    // copying it. Both the list and the document must therefore outlive the queue, and the list
    // must keep its length.
    call.list = &wired;
    call.index = i;
    call.call = &j[i];
    call.event = &type;
    call.prefix = ctx.prefix;
    call.file = ctx.file;
    call.pointer = PointerJoin(pointer, i);
    ctx.calls->push_back(std::move(call));
  }
  return true;
}

// Names the component (plain records have no name of their own) and the
// fields there are.
std::string UnknownField(const std::string& key, const TypeDesc& type) {
  const ComponentType* component = registry::Find(type.name);
  std::string text = fmt::format("unknown field \"{}\"", key);
  // Compares addresses, not just names: a plain record that happens to share a component's name is
  // not reported as that component.
  if (component && &component->record == &type) text += " of " + type.name;
  if (type.fields.empty()) return text + "; it has no fields";
  std::string names;
  for (const FieldDesc& f : type.fields) names += (names.empty() ? "" : ", ") + f.name;
  return text + "; expected one of " + names;
}

// A failed check leaves the value in place and shows only in the context's errors. It does not
// make LoadRecord return false.
void RunChecks(const FieldDesc& field, void* value, LoadContext& ctx, const std::string& pointer) {
  for (const auto& check : field.checks) {
    std::string problem = check(value);
    if (!problem.empty()) ctx.Error(pointer, std::move(problem));
  }
}

}  // namespace

// Dispatches on the kind; lists and records come back here for their parts. True means the value
// had the right shape, not that it is complete: references and event calls are only queued by
// then.
bool LoadValue(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
               const std::string& pointer) {
  switch (type.kind) {
    case ValueKind::Bool:
      if (!Expect(j.is_boolean(), j, type, ctx, pointer)) return false;
      *static_cast<bool*>(address) = j.get<bool>();
      return true;
    case ValueKind::Int: {
      // A whole number written as a float is accepted, so 3.0 loads as 3 while 3.5 is refused.
      bool ok = j.is_number_integer() ||
                (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>());
      const double v = ok ? j.get<double>() : 0.0;
      // A double holds every 32-bit integer exactly, so the comparison loses nothing. It must come
      // before the cast, which is undefined for a value out of range.
      ok = ok && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
      if (!Expect(ok, j, type, ctx, pointer)) return false;
      *static_cast<int*>(address) = static_cast<int>(v);
      return true;
    }
    case ValueKind::Int64: {
      // Takes integers only, unlike Int: a double cannot represent every integer beyond 2^53.
      const bool ok = j.is_number_integer();
      if (!Expect(ok, j, type, ctx, pointer)) return false;
      *static_cast<int64_t*>(address) = j.get<int64_t>();
      return true;
    }
    case ValueKind::Float: {
      const bool ok = j.is_number() && std::isfinite(j.get<double>());
      if (!Expect(ok, j, type, ctx, pointer)) return false;
      *static_cast<float*>(address) = static_cast<float>(j.get<double>());
      return true;
    }
    case ValueKind::String:
      if (!Expect(j.is_string(), j, type, ctx, pointer)) return false;
      *static_cast<std::string*>(address) = j.get<std::string>();
      return true;
    case ValueKind::Vec2:
      return Expect(ReadFloats(j, &static_cast<glm::vec2*>(address)->x, 2), j, type, ctx, pointer);
    case ValueKind::Vec3:
      return Expect(ReadFloats(j, &static_cast<glm::vec3*>(address)->x, 3), j, type, ctx, pointer);
    case ValueKind::Colour: {
      // Starting from ones gives a colour of three numbers an alpha of 1. Reading into a local
      // leaves the field untouched when the list is bad.
      glm::vec4 c(1.0f);
      const bool ok = ReadFloats(j, &c.x, 4, 1);
      if (ok) *static_cast<glm::vec4*>(address) = c;
      return Expect(ok, j, type, ctx, pointer);
    }
    case ValueKind::LayerMask:
      return LoadLayerMask(j, *static_cast<LayerMask*>(address), ctx, pointer);
    case ValueKind::Enum:
    case ValueKind::Flags:
      return LoadEnum(j, type, address, ctx, pointer);
    case ValueKind::ObjectRef:
    case ValueKind::ComponentRef:
      return LoadRef(j, type, address, ctx, pointer);
    case ValueKind::List:
      return LoadList(j, type, address, ctx, pointer);
    case ValueKind::Record:
      return LoadRecord(j, type, address, ctx, pointer);
    case ValueKind::Event:
      return LoadEvent(j, type, address, ctx, pointer);
    case ValueKind::Curve:
      return LoadCurve(j, *static_cast<Curve*>(address), ctx, pointer);
  }
  return false;
}

// Goes on after a bad key, so one load reports as many problems as it can. Fields without a key
// keep the value they had, and keys in skipKeys are passed over without an error.
bool LoadRecord(const Json& j, const TypeDesc& type, void* address, LoadContext& ctx,
                const std::string& pointer, const std::vector<std::string>& skipKeys) {
  if (!j.is_object()) return Expect(false, j, type, ctx, pointer);
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(skipKeys.begin(), skipKeys.end(), key) != skipKeys.end()) continue;
    const std::string at = PointerJoin(pointer, key);
    const FieldDesc* field = type.FindField(key);
    if (!field) {
      ctx.Error(at, UnknownField(key, type));
      ok = false;
      continue;
    }
    void* value = field->address(address);
    // Checks run only on a value that loaded, so a value of the wrong type is not reported a
    // second time by a check on stale contents.
    if (LoadValue(it.value(), *field->type, value, ctx, at)) {
      RunChecks(*field, value, ctx, at);
    } else {
      ok = false;
    }
  }
  // Checks of fields left at their defaults still apply.
  for (const FieldDesc& field : type.fields)
    if (!j.contains(field.name) && !field.checks.empty())
      RunChecks(field, field.address(address), ctx, PointerJoin(pointer, field.name));
  // Runs after all fields have been read, so it can compare one with another. A problem with an
  // empty field name is reported at the record itself.
  if (type.validate) {
    std::vector<std::pair<std::string, std::string>> problems;
    type.validate(address, problems);
    for (auto& [f, what] : problems) ctx.Error(f.empty() ? pointer : PointerJoin(pointer, f), what);
  }
  return ok;
}

namespace {

// A wired event as its list of calls.
Json SaveWiredCalls(const TypeDesc& type, void* address,
                    const std::function<std::string(const Handled*)>& idOf) {
  Json list = Json::array();
  for (const WiredCall& call : type.wired(address)) {
    Json c = Json::object();
    // A component target comes first, the object target second. A call with neither is still
    // written, with only its arguments, so the list keeps its length and order.
    if (const Component* t = call.target.Get()) {
      c["target"] = idOf(&t->Object());
      c["component"] = t->TypeName();
      c["method"] = call.method ? call.method->name : "";
    } else if (const SceneObject* o = call.targetObject.Get()) {
      c["target"] = idOf(o);
      c["method"] = call.objectMethod;
    }
    Json args = Json::array();
    // The argument list has one entry at most. A call without an argument, or with an empty
    // variant, is saved with `[]`.
    if (call.hasArg) {
      std::visit(
          [&](auto&& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Ref<SceneObject>>) {
              // An empty object reference is written as an object with an empty id, while an empty
              // component reference becomes null.
              args.push_back(Json{{"ref", a ? idOf(a.Get()) : ""}});
            } else if constexpr (std::is_same_v<A, Ref<Component>>) {
              args.push_back(a ? Json{{"ref", idOf(&a->Object())}, {"component", a->TypeName()}}
                               : Json(nullptr));
            } else if constexpr (!std::is_same_v<A, std::monostate>) {
              args.push_back(a);
            }
          },
          call.arg);
    }
    c["args"] = args;
    list.push_back(c);
  }
  return list;
}

// An enumeration by its name (its code when it has none); flags as the
// list of the names set.
Json SaveEnumeration(const TypeDesc& type, const void* address) {
  const int v = type.readEnum(address);
  // A code without a name is written as a number, which LoadEnum accepts. If two names share a
  // code, the first one listed is used.
  if (type.kind == ValueKind::Enum) {
    for (auto& [n, code] : type.enumerators)
      if (code == v) return n;
    return v;
  }
  Json list = Json::array();
  // A name for zero is skipped, since it would match every mask. A name covering several bits
  // needs all of them: with names for 1, 2 and 3, the value 3 lists all three, which combine to 3
  // again on loading.
  for (auto& [n, bit] : type.enumerators)
    if (bit != 0 && (v & bit) == bit) list.push_back(n);
  return list;
}

}  // namespace

Json SaveValue(const TypeDesc& type, const void* address,
               const std::function<std::string(const Handled*)>& idOf, const ContentLibrary& lib) {
  // The accessors for list entries, fields and wired calls take a mutable pointer; this function
  // only reads through it.
  auto* p = const_cast<void*>(address);
  switch (type.kind) {
    case ValueKind::Bool: return *static_cast<const bool*>(address);
    case ValueKind::Int: return *static_cast<const int*>(address);
    case ValueKind::Int64: return *static_cast<const int64_t*>(address);
    case ValueKind::Float: return *static_cast<const float*>(address);
    case ValueKind::String: return *static_cast<const std::string*>(address);
    case ValueKind::Vec2: {
      auto& v = *static_cast<const glm::vec2*>(address);
      return Json::array({v.x, v.y});
    }
    case ValueKind::Vec3: {
      auto& v = *static_cast<const glm::vec3*>(address);
      return Json::array({v.x, v.y, v.z});
    }
    case ValueKind::Colour: {
      // Alpha is always written, even when the colour was loaded from three numbers.
      auto& v = *static_cast<const glm::vec4*>(address);
      return Json::array({v.x, v.y, v.z, v.w});
    }
    case ValueKind::LayerMask: {
      Json list = Json::array();
      const uint32_t bits = static_cast<const LayerMask*>(address)->bits;
      for (int i = 0; i < 32; ++i)
        if (bits & (uint32_t{1} << i)) list.push_back(lib.LayerName(i));
      return list;
    }
    case ValueKind::Enum:
    case ValueKind::Flags:
      return SaveEnumeration(type, address);
    case ValueKind::ObjectRef:
    case ValueKind::ComponentRef: {
      const Handled* h = static_cast<const RefBase*>(address)->Resolve();
      // A reference whose target no longer resolves is saved as null, which LoadRef reads back as
      // an empty one.
      if (!h) return nullptr;
      if (type.kind == ValueKind::ObjectRef) return Json{{"ref", idOf(h)}};
      auto* c = static_cast<const Component*>(h);
      return Json{{"ref", idOf(&c->Object())}, {"component", c->TypeName()}};
    }
    case ValueKind::List: {
      Json list = Json::array();
      const size_t n = type.listSize(address);
      for (size_t i = 0; i < n; ++i) list.push_back(SaveValue(*type.element, type.listAt(p, i), idOf, lib));
      return list;
    }
    case ValueKind::Record: {
      Json obj = Json::object();
      // Every field is written, including those still at their defaults, so the output does not
      // depend on what the defaults are.
      for (const FieldDesc& f : type.fields) obj[f.name] = SaveValue(*f.type, f.address(p), idOf, lib);
      return obj;
    }
    case ValueKind::Event:
      return SaveWiredCalls(type, p, idOf);
    case ValueKind::Curve: {
      Json list = Json::array();
      // Writes each key as a [time, value] pair, the form LoadCurve reads.
      for (auto& k : static_cast<const Curve*>(address)->keys) list.push_back(Json::array({k.time, k.value}));
      return list;
    }
  }
  return nullptr;
}

}  // namespace sky
