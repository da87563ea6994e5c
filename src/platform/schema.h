// Self-description of components and plain records: the fields the loader
// reads, the checker validates, the editor commands write, and the methods
// that scene data can wire to events and buttons.
//
//   void Trampoline::Describe(Schema<Trampoline>& s) {
//     s.Field("power", &Trampoline::power).Positive();
//     s.Method("Launch", &Trampoline::Launch);
//   }
//   SKY_COMPONENT(Trampoline)
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/curve.h"
#include "platform/events.h"
#include "platform/tracked.h"
#include "platform/scene.h"

namespace sky {

// A set of layers (bit n is layer n), authored as a list of layer names.
struct LayerMask {
  uint32_t bits = 0;
  bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (bits & (uint32_t{1} << layer)) != 0;
  }
  friend bool operator==(LayerMask a, LayerMask b) { return a.bits == b.bits; }
};

// Colours are RGBA floats from 0 to 1.
using Colour = glm::vec4;

enum class ValueKind {
  Bool,
  Int,
  Int64,  // millisecond counts and the like
  Float,
  String,
  Vec2,
  Vec3,
  Colour,
  LayerMask,
  Enum,   // one name, or the integer code where codes are stored
  Flags,  // a list of names, stored as a bit set
  ObjectRef,
  ComponentRef,
  List,
  Record,
  Event,
  Curve,
};

struct TypeDesc;

// What a field check reports: a message saying what was expected.
using FieldCheck = std::function<std::string(const void* value)>;

struct FieldDesc {
  std::string name;
  const TypeDesc* type = nullptr;
  std::function<void*(void*)> address;  // owner -> field
  std::vector<FieldCheck> checks;
  bool required = false;  // a reference the content must set (Required)
};

// The shape of a value type, built once per type.
struct TypeDesc {
  ValueKind kind = ValueKind::Int;
  std::string name;
  void (*copy)(void* dst, const void* src) = nullptr;

  // Enum and Flags
  std::vector<std::pair<std::string, int>> enumerators;
  int (*readEnum)(const void*) = nullptr;
  void (*writeEnum)(void*, int) = nullptr;

  // List
  const TypeDesc* element = nullptr;
  size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;

  // Record
  std::vector<FieldDesc> fields;
  std::function<void(const void*, std::vector<std::pair<std::string, std::string>>&)> validate;

  // ComponentRef: whether a component fits the referenced type
  bool (*accepts)(const Component*) = nullptr;

  // Event: the wired calls and the argument the event carries (eventArg
  // means something only when eventArity is 1; a collider is ComponentRef)
  std::vector<WiredCall>& (*wired)(void*) = nullptr;
  ValueKind eventArg = ValueKind::Bool;
  int eventArity = 0;

  const FieldDesc* FindField(std::string_view fieldName) const;
};

// A method that scene data may call (buttons, wired events, the editor).
struct MethodDesc {
  std::string name;
  std::string label;  // a command's name in the level editor, "" when it has none
  int arity = 0;
  ValueKind argKind = ValueKind::Bool;
  const TypeDesc* argType = nullptr;  // for reference arguments
  std::function<void(Component&, const CallArg&)> invoke;
};

// A registered component type.
struct ComponentType {
  std::string name;
  const std::type_info* id = nullptr;
  TypeDesc record;  // kind Record: the fields
  std::vector<MethodDesc> methods;
  std::vector<MethodDesc> commands;  // level-editor commands
  std::function<std::unique_ptr<Component>()> create;
  uint8_t hooks = kHookAll;

  const MethodDesc* FindMethod(std::string_view methodName) const;
  // A command by its method name or its editor label.
  const MethodDesc* FindCommand(std::string_view commandName) const;
};

// Names of an enum's values. Specialise with SKY_ENUM; Flags enums set
// `flags` and give each name its bit value.
template <class E>
struct EnumInfo;

#define SKY_ENUM(E, FLAGS, ...)                                         \
  template <>                                                           \
  struct sky::EnumInfo<E> {                                             \
    static constexpr bool flags = FLAGS;                                \
    static std::vector<std::pair<std::string, int>> Names() {           \
      return __VA_ARGS__;                                               \
    }                                                                   \
  };

template <class T>
class Schema;

namespace schema_detail {

template <class V>
struct IsVector : std::false_type {};
template <class V>
struct IsVector<std::vector<V>> : std::true_type {
  using Element = V;
};
template <class V>
struct IsRef : std::false_type {};
template <class V>
struct IsRef<Ref<V>> : std::true_type {
  using Target = V;
};
// Events and types derived from them (distinct event types of the game).
template <class... A>
std::integral_constant<int, sizeof...(A)> EventArity(const Event<A...>*);
std::integral_constant<int, -1> EventArity(...);
template <class V>
struct IsEvent {
  static constexpr int arity = decltype(EventArity(static_cast<V*>(nullptr)))::value;
  static constexpr bool value = arity >= 0;
};
// The argument type an event passes to its listeners (void for none).
template <class A>
A EventArgType(const Event<A>*);
void EventArgType(const Event<>*);

template <class V>
void CopyValue(void* dst, const void* src) {
  *static_cast<V*>(dst) = *static_cast<const V*>(src);
}

TypeDesc* MakeBuiltin(ValueKind kind, const char* name);
template <class A>
constexpr ValueKind ArgKind() {
  if constexpr (std::is_same_v<A, bool>) return ValueKind::Bool;
  else if constexpr (std::is_same_v<A, int>) return ValueKind::Int;
  else if constexpr (std::is_same_v<A, float>) return ValueKind::Float;
  else if constexpr (std::is_same_v<A, std::string>) return ValueKind::String;
  else if constexpr (std::is_pointer_v<A>) return ValueKind::ComponentRef;
  else return ValueKind::ObjectRef;
}

template <class V>
const TypeDesc& DescOf();

// One branch per kind of value, kept in one function on purpose: the
// kinds are read off in one place, and a new kind is one more branch.
template <class V>
TypeDesc* BuildDesc() {
  if constexpr (std::is_same_v<V, bool>) {
    return MakeBuiltin(ValueKind::Bool, "a boolean");
  } else if constexpr (std::is_same_v<V, int> || std::is_same_v<V, int32_t>) {
    return MakeBuiltin(ValueKind::Int, "an integer");
  } else if constexpr (std::is_same_v<V, int64_t>) {
    return MakeBuiltin(ValueKind::Int64, "an integer");
  } else if constexpr (std::is_same_v<V, float>) {
    return MakeBuiltin(ValueKind::Float, "a number");
  } else if constexpr (std::is_same_v<V, std::string>) {
    return MakeBuiltin(ValueKind::String, "a string");
  } else if constexpr (std::is_same_v<V, glm::vec2>) {
    return MakeBuiltin(ValueKind::Vec2, "a list of 2 numbers");
  } else if constexpr (std::is_same_v<V, glm::vec3>) {
    return MakeBuiltin(ValueKind::Vec3, "a list of 3 numbers");
  } else if constexpr (std::is_same_v<V, glm::vec4>) {
    return MakeBuiltin(ValueKind::Colour, "a colour [r, g, b, a]");
  } else if constexpr (std::is_same_v<V, LayerMask>) {
    return MakeBuiltin(ValueKind::LayerMask, "a list of layer names");
  } else if constexpr (std::is_same_v<V, Curve>) {
    return MakeBuiltin(ValueKind::Curve, "a curve");
  } else if constexpr (std::is_enum_v<V>) {
    auto* d = new TypeDesc;
    d->kind = EnumInfo<V>::flags ? ValueKind::Flags : ValueKind::Enum;
    d->name = EnumInfo<V>::flags ? "a list of flag names" : "an enumeration name";
    d->enumerators = EnumInfo<V>::Names();
    d->readEnum = [](const void* p) { return static_cast<int>(*static_cast<const V*>(p)); };
    d->writeEnum = [](void* p, int v) { *static_cast<V*>(p) = static_cast<V>(v); };
    return d;
  } else if constexpr (IsVector<V>::value) {
    using E = typename IsVector<V>::Element;
    auto* d = new TypeDesc;
    d->kind = ValueKind::List;
    d->name = "a list";
    d->element = &DescOf<E>();
    d->listSize = [](const void* p) { return static_cast<const V*>(p)->size(); };
    d->listResize = [](void* p, size_t n) { static_cast<V*>(p)->resize(n); };
    d->listAt = [](void* p, size_t i) -> void* { return &(*static_cast<V*>(p))[i]; };
    return d;
  } else if constexpr (IsRef<V>::value) {
    using T = typename IsRef<V>::Target;
    auto* d = new TypeDesc;
    if constexpr (std::is_same_v<T, SceneObject>) {
      d->kind = ValueKind::ObjectRef;
      d->name = "an object reference {\"ref\": ID}";
    } else {
      d->kind = ValueKind::ComponentRef;
      d->name = "a component reference {\"ref\": ID, \"component\": TYPE}";
      d->accepts = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    }
    return d;
  } else if constexpr (IsEvent<V>::value) {
    auto* d = new TypeDesc;
    d->kind = ValueKind::Event;
    d->name = "a list of calls";
    d->wired = [](void* p) -> std::vector<WiredCall>& { return static_cast<V*>(p)->Wired(); };
    d->eventArity = IsEvent<V>::arity;
    using A = decltype(EventArgType(static_cast<V*>(nullptr)));
    if constexpr (!std::is_void_v<A>) d->eventArg = ArgKind<A>();
    return d;
  } else {
    auto* d = new TypeDesc;
    d->kind = ValueKind::Record;
    d->name = "an object";
    Schema<V> s(*d);
    V::Describe(s);
    return d;
  }
}

template <class V>
const TypeDesc& DescOf() {
  // Built on first use and kept for the life of the program.
  static const TypeDesc* desc = [] {
    TypeDesc* d = BuildDesc<V>();
    if (!d->copy) d->copy = &CopyValue<V>;
    return d;
  }();
  return *desc;
}

bool ArgTo(const CallArg& arg, bool& out);
bool ArgTo(const CallArg& arg, int& out);
bool ArgTo(const CallArg& arg, float& out);
bool ArgTo(const CallArg& arg, std::string& out);
bool ArgTo(const CallArg& arg, Ref<SceneObject>& out);
bool ArgTo(const CallArg& arg, Component*& out);

}  // namespace schema_detail

// Field-level options returned by Schema::Field.
class FieldOptions {
 public:
  explicit FieldOptions(FieldDesc& field) : field_(&field) {}
  // Numbers: greater than 0 / at least 0 / within [min, max].
  FieldOptions& Positive();
  FieldOptions& NonNegative();
  FieldOptions& Range(float min, float max);
  // Lists: at least n entries.
  FieldOptions& MinCount(size_t n);
  // References: the game uses the object without testing for it, so the
  // content must name one (checked once every reference is resolved).
  FieldOptions& Required() {
    field_->required = true;
    return *this;
  }
  FieldOptions& Check(FieldCheck check) {
    field_->checks.push_back(std::move(check));
    return *this;
  }

 private:
  FieldDesc* field_;
};

template <class T>
class Schema {
 public:
  explicit Schema(TypeDesc& record, ComponentType* component = nullptr)
      : record_(record), component_(component) {}

  template <class V>
  FieldOptions Field(const char* name, V T::*member) {
    FieldDesc f;
    f.name = name;
    if constexpr (IsTracked<V>::value) {
      // Described as its plain value; going through the address counts
      // as a write (the loader and the cloner write that way).
      f.type = &schema_detail::DescOf<typename V::Value>();
      f.address = [member](void* owner) -> void* { return (Cast(owner)->*member).WritableValue(); };
    } else {
      f.type = &schema_detail::DescOf<V>();
      f.address = [member](void* owner) -> void* { return &(Cast(owner)->*member); };
    }
    record_.fields.push_back(std::move(f));
    return FieldOptions(record_.fields.back());
  }

  // Checks across fields; report(fieldName, expected) for each problem.
  void Validate(std::function<void(const T&, const std::function<void(std::string, std::string)>&)> fn) {
    record_.validate = [fn](const void* p, std::vector<std::pair<std::string, std::string>>& out) {
      fn(*Cast(const_cast<void*>(p)),
         [&out](std::string field, std::string what) { out.emplace_back(std::move(field), std::move(what)); });
    };
  }

  void Method(const char* name, void (T::*m)()) { Add(methods(), name, m); }
  template <class A>
  void Method(const char* name, void (T::*m)(A)) {
    Add(methods(), name, m);
  }
  // A level-editor command, run by `skyhoop edit`; never during play. It
  // answers to its method name and to its editor label, when it has one.
  void Command(const char* name, void (T::*m)(), const char* label = "") {
    Add(commands(), name, m);
    commands().back().label = label;
  }

 private:
  // Components are passed around as Component*, records as themselves.
  static T* Cast(void* p) {
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(static_cast<Component*>(p));
    } else {
      return static_cast<T*>(p);
    }
  }

  std::vector<MethodDesc>& methods() { return component_->methods; }
  std::vector<MethodDesc>& commands() { return component_->commands; }

  static void Add(std::vector<MethodDesc>& list, const char* name, void (T::*m)()) {
    MethodDesc d;
    d.name = name;
    d.arity = 0;
    d.invoke = [m](Component& c, const CallArg&) { (static_cast<T&>(c).*m)(); };
    list.push_back(std::move(d));
  }
  template <class A>
  static void Add(std::vector<MethodDesc>& list, const char* name, void (T::*m)(A)) {
    using Arg = std::remove_cv_t<std::remove_reference_t<A>>;
    MethodDesc d;
    d.name = name;
    d.arity = 1;
    d.argKind = schema_detail::ArgKind<Arg>();
    d.invoke = [m](Component& c, const CallArg& arg) {
      Arg value{};
      if (schema_detail::ArgTo(arg, value)) (static_cast<T&>(c).*m)(value);
    };
    list.push_back(std::move(d));
  }

  TypeDesc& record_;
  ComponentType* component_;
};

namespace registry {

void Add(std::unique_ptr<ComponentType> type);
const ComponentType* Find(std::string_view name);
const ComponentType* Find(const std::type_info& id);
std::vector<const ComponentType*> All();

template <class T>
bool Register(const char* name) {
  auto type = std::make_unique<ComponentType>();
  type->name = name;
  type->id = &typeid(T);
  type->record.kind = ValueKind::Record;
  type->record.name = name;
  type->hooks = detail::HooksOf<T>();
  type->create = [] { return std::unique_ptr<Component>(new T()); };
  Schema<T> s(type->record, type.get());
  T::Describe(s);
  Add(std::move(type));
  return true;
}

}  // namespace registry

#define SKY_COMPONENT(T) \
  [[maybe_unused]] static const bool sky_registered_##T = ::sky::registry::Register<T>(#T);

}  // namespace sky
