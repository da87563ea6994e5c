// Cloning object trees through the registry: fields are copied as the
// schema describes them, then references into the copied tree are pointed
// at the copies.
#include <unordered_map>

#include "engine/world_internals.h"
#include "platform/log.h"
#include "platform/schema.h"

namespace sky {
namespace {

using CopyMap = std::unordered_map<const Handled*, Handled*>;

// Works depth first and enters each copied object and component in the map. References copied here
// still name the originals until RemapTree has run.
std::unique_ptr<SceneObject> CopyTree(const SceneObject& src, CopyMap& map) {
  auto copy = std::make_unique<SceneObject>(src.name);
  WorldInternals::SetBuilding(*copy, true);
  copy->tag = src.tag;
  copy->layer = src.layer;
  copy->SetActive(src.ActiveSelf());
  const Transform& from = src.GetTransform();
  Transform& to = copy->GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  map[&src] = copy.get();
  for (const auto& c : src.Components()) {
    // A component left out here gets no map entry, so a copied reference to it is not redirected.
    if (WorldInternals::Destroyed(*c)) continue;
    const ComponentType* type = c->Type();
    if (!type) {
      log::Error("Cannot clone component {} of \"{}\": its type is not registered", c->TypeName(), src.name);
      continue;
    }
    std::unique_ptr<Component> made = type->create();
    // Field addresses are taken from a Component pointer on both sides, so the pointer is cast to
    // that base before it becomes untyped.
    for (const FieldDesc& f : type->record.fields)
      f.type->copy(f.address(static_cast<Component*>(made.get())),
                   f.address(static_cast<Component*>(const_cast<Component*>(c.get()))));
    made->SetEnabled(c->Enabled());
    map[c.get()] = made.get();
    copy->Attach(std::move(made));
  }
  for (const auto& child : src.Children()) {
    if (child->IsDestroyQueued()) continue;
    std::unique_ptr<SceneObject> childCopy = CopyTree(*child, map);
    // The parent link is set first, because the move on the next line leaves childCopy empty.
    WorldInternals::SetParentRaw(*childCopy, copy.get());
    WorldInternals::Children(*copy).push_back(std::move(childCopy));
  }
  return copy;
}

// Only targets inside the copied tree are in the map. A reference to something outside it, or to
// nothing, stays as it was copied.
void Remap(RefBase& ref, const CopyMap& map) {
  auto it = map.find(ref.Resolve());
  if (it != map.end()) ref.Assign(it->second);
}

// Descends through lists and records, so a reference nested in a list of records is reached too.
// Kinds that hold no reference fall to the default.
void RemapValue(const TypeDesc& type, void* value, const CopyMap& map) {
  switch (type.kind) {
    case ValueKind::ObjectRef:
    case ValueKind::ComponentRef:
      Remap(*static_cast<RefBase*>(value), map);
      break;
    case ValueKind::List: {
      const size_t n = type.listSize(value);
      for (size_t i = 0; i < n; ++i) RemapValue(*type.element, type.listAt(value, i), map);
      break;
    }
    case ValueKind::Record:
      for (const FieldDesc& f : type.fields) RemapValue(*f.type, f.address(value), map);
      break;
    case ValueKind::Event:
      for (WiredCall& call : type.wired(value)) {
        Remap(call.target, map);
        Remap(call.targetObject, map);
        if (auto* r = std::get_if<Ref<SceneObject>>(&call.arg)) Remap(*r, map);
        if (auto* r = std::get_if<Ref<Component>>(&call.arg)) Remap(*r, map);
      }
      break;
    default:
      break;
  }
}

// Needs the complete map: a component may refer to a sibling that is copied after it, so this
// cannot be merged into CopyTree.
void RemapTree(SceneObject& o, const CopyMap& map) {
  for (const auto& c : o.Components()) {
    if (!c->Type()) continue;
    for (const FieldDesc& f : c->Type()->record.fields)
      RemapValue(*f.type, f.address(static_cast<Component*>(c.get())), map);
  }
  for (const auto& child : o.Children()) RemapTree(*child, map);
}

}  // namespace

SceneObject* World::Clone(const SceneObject& source, SceneObject* parent) {
  CopyMap map;
  std::unique_ptr<SceneObject> copy = CopyTree(source, map);
  RemapTree(*copy, map);
  // Ownership passes on only now, with the references inside the tree already pointing at the
  // copies.
  return Adopt(std::move(copy), parent);
}

}  // namespace sky
