// Opening scene files for the editor commands and saving them back: the
// loaded state is kept per object, and the saved document is the original
// one with only the differences from that state written into it.
#include "platform/content.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "engine/content/scene_writer_state.h"
#include "engine/world_internals.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

ObjectOrigin OriginOf(const std::vector<PlanNode>& plan, int index, int& instance) {
  const PlanNode& p = plan[static_cast<size_t>(index)];
  instance = -1;
  if (!p.fromTemplate) return ObjectOrigin::Scene;
  auto sceneLevel = [&](int i) {
    const int parent = plan[static_cast<size_t>(i)].parent;
    return parent < 0 || !plan[static_cast<size_t>(parent)].fromTemplate;
  };
  // The nearest instance root holds this object; it is written through
  // the scene file's instance node only when that root is not itself
  // inside a template.
  int nearest = index;
  while (!plan[static_cast<size_t>(nearest)].instanceNode) nearest = plan[static_cast<size_t>(nearest)].parent;
  int outer = nearest;
  while (!sceneLevel(outer)) {
    outer = plan[static_cast<size_t>(outer)].parent;
    while (!plan[static_cast<size_t>(outer)].instanceNode) outer = plan[static_cast<size_t>(outer)].parent;
  }
  instance = outer;
  if (nearest != outer) return ObjectOrigin::Nested;
  return nearest == index ? ObjectOrigin::InstanceRoot : ObjectOrigin::Inner;
}

}  // namespace

const ObjectState* SceneWriter::State::StateOf(const Handled& h) const {
  auto it = byHandle.find(h.HandleIndex());
  if (it == byHandle.end()) return nullptr;
  const ObjectState& s = objects[it->second];
  return s.object.generation == h.HandleGeneration() ? &s : nullptr;
}

std::string SceneWriter::State::RelativeId(const Handled& target, const std::string& ns) const {
  const ObjectState* s = StateOf(target);
  if (!s) return "";
  // The shortest id that names the target from this namespace, trying the
  // innermost namespace first, as the loader looks ids up.
  std::string scope = ns;
  for (;;) {
    std::string best;
    for (const std::string& id : s->ids) {
      if (id.compare(0, scope.size(), scope) != 0) continue;
      std::string rel = id.substr(scope.size());
      if (LookupId(build->Ids(), ns, rel) != static_cast<const SceneObject*>(&target)) continue;
      if (best.empty() || rel.size() < best.size()) best = std::move(rel);
    }
    if (!best.empty()) return best;
    if (scope.empty()) return "";
    scope.pop_back();
    const auto slash = scope.rfind('/');
    scope = slash == std::string::npos ? "" : scope.substr(0, slash + 1);
  }
}

namespace {

bool Gone(const RefBase& ref) {
  const Handled* h = ref.Resolve();
  if (!h) return false;  // empty all along: written as it was
  if (auto* c = dynamic_cast<const Component*>(h)) return SceneWriter::Removed(*c);
  return SceneWriter::Removed(*static_cast<const SceneObject*>(h));
}

bool CallGone(const WiredCall& call) {
  if (call.method ? Gone(call.target) : Gone(call.targetObject)) return true;
  if (auto* r = std::get_if<Ref<SceneObject>>(&call.arg)) return Gone(*r);
  if (auto* r = std::get_if<Ref<Component>>(&call.arg)) return Gone(*r);
  return false;
}

// A reference to an object or component a command removed is written as
// null, which reads back as the empty reference it now is; a wired call
// to one is dropped, as calls whose target is gone do nothing. `j` is the
// value SaveValue wrote from `address`.
void DropRemoved(Json& j, const TypeDesc& type, void* address) {
  switch (type.kind) {
    case ValueKind::ObjectRef:
    case ValueKind::ComponentRef:
      if (Gone(*static_cast<RefBase*>(address))) j = nullptr;
      break;
    case ValueKind::List:
      for (size_t i = 0; i < j.size(); ++i) DropRemoved(j[i], *type.element, type.listAt(address, i));
      break;
    case ValueKind::Record:
      for (const FieldDesc& f : type.fields)
        if (auto it = j.find(f.name); it != j.end()) DropRemoved(*it, *f.type, f.address(address));
      break;
    case ValueKind::Event: {
      const std::vector<WiredCall>& calls = type.wired(address);
      Json kept = Json::array();
      for (size_t i = 0; i < j.size() && i < calls.size(); ++i)
        if (!CallGone(calls[i])) kept.push_back(std::move(j[i]));
      j = std::move(kept);
      break;
    }
    default:
      break;
  }
}

}  // namespace

Json SceneWriter::State::SaveField(const FieldDesc& f, const Component& c, const std::string& ns,
                                   bool& missingId) const {
  // SaveValue asks for the ids of scene objects only.
  auto idOf = [&](const Handled* h) -> std::string {
    if (!h) return "";
    // Removed ones are dropped below; they need no id.
    if (SceneWriter::Removed(*static_cast<const SceneObject*>(h))) return "";
    std::string id = RelativeId(*h, ns);
    if (id.empty()) missingId = true;
    return id;
  };
  void* address = f.address(static_cast<Component*>(const_cast<Component*>(&c)));
  Json value = SaveValue(*f.type, address, idOf, *lib);
  DropRemoved(value, *f.type, address);
  return value;
}

Json SceneWriter::State::SaveFields(const Component& c, const std::string& ns) const {
  Json fields = Json::object();
  bool ignored = false;
  for (const FieldDesc& f : c.Type()->record.fields) fields[f.name] = SaveField(f, c, ns, ignored);
  return fields;
}

void SceneWriter::State::Snapshot() {
  const SceneBuild::Impl& impl = build->Inner();
  objects.resize(impl.Plan().size());
  for (size_t i = 0; i < impl.Plan().size(); ++i) {
    SceneObject& o = *impl.built[i];
    ObjectState& s = objects[i];
    s.plan = static_cast<int>(i);
    s.origin = OriginOf(impl.Plan(), static_cast<int>(i), s.instance);
    s.object = &o;
    s.name = o.name;
    s.tag = o.tag;
    s.layer = o.layer;
    s.active = o.ActiveSelf();
    s.position = o.GetTransform().LocalPosition();
    s.rotation = o.GetTransform().LocalRotation();
    s.scale = o.GetTransform().LocalScale();
    byHandle[o.HandleIndex()] = i;
    if (const int parent = impl.Plan()[i].parent; parent >= 0)
      objects[static_cast<size_t>(parent)].children.push_back(static_cast<int>(i));
  }
  for (const auto& [id, object] : build->Ids())
    if (auto it = byHandle.find(object->HandleIndex()); it != byHandle.end()) objects[it->second].ids.push_back(id);
  // Fields are saved once every object has its ids, so that references
  // compare by the ids they will be written with.
  for (ObjectState& s : objects) {
    const std::string& ns = impl.Plan()[static_cast<size_t>(s.plan)].refPrefix;
    for (const auto& c : s.object->Components())
      s.components.push_back({c.get(), c->Enabled(), SaveFields(*c, ns)});
  }
}

// ---------------------------------------------------------------- SceneWriter

SceneWriter::SceneWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
SceneWriter::~SceneWriter() = default;

std::unique_ptr<SceneWriter> SceneWriter::Open(World& world, const std::string& path,
                                               std::vector<ContentError>& errors) {
  ContentLibrary& lib = world.Content();
  // Layer names and masks are written back by name: without the layer
  // table nothing could be saved faithfully.
  if (!lib.IndexLoaded() && !lib.LoadIndex(errors)) return nullptr;
  auto build = lib.BeginFile(path);
  if (!build->Failed() && build->Step(1 << 30)) build->Finish();
  if (build->Failed()) {
    errors.insert(errors.end(), build->Errors().begin(), build->Errors().end());
    return nullptr;
  }
  // The objects stay marked as being built, so nothing activates them:
  // commands run on the authored state, as in an editor.
  Scene& scene = world.CreateEmptyScene(-1, path);
  for (auto& root : build->TakeRoots()) {
    WorldInternals::SetScene(*root, &scene);
    WorldInternals::Roots(scene).push_back(std::move(root));
  }
  auto state = std::make_unique<State>();
  state->path = path;
  state->lib = &lib;
  state->scene = &scene;
  state->build = std::move(build);
  state->Snapshot();
  return std::unique_ptr<SceneWriter>(new SceneWriter(std::move(state)));
}

bool SceneWriter::RunCommand(Component& component, const MethodDesc& command, std::string& problem) {
  World& world = World::Current();
  World::Internals& w = world.Inner();
  constexpr int kMaxSteps = static_cast<int>(600.0f / kPhysicsStep);
  w.editorCommand = true;
  command.invoke(component, CallArg());
  // One physics step per frame, so routines waiting for either advance.
  for (int step = 0; w.liveRoutines > 0 && step < kMaxSteps; ++step) world.Frame(kPhysicsStep);
  w.editorCommand = false;
  if (w.liveRoutines == 0) return true;
  routines::DestroyAll(w);
  problem = fmt::format("{} on \"{}\" was still running after 600 seconds of game time; stopped",
                        command.name, component.Object().name);
  return false;
}

const std::string& SceneWriter::Path() const { return state_->path; }

const std::map<std::string, SceneObject*>& SceneWriter::Ids() const { return state_->build->Ids(); }

std::vector<SceneObject*> SceneWriter::Objects() const {
  std::vector<SceneObject*> out;
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    if (o.IsDestroyQueued()) return;
    out.push_back(&o);
    for (const auto& child : o.Children()) walk(*child);
  };
  for (const auto& root : state_->scene->Roots()) walk(*root);
  return out;
}

bool SceneWriter::Removed(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (o->IsDestroyQueued()) return true;
  return false;
}

bool SceneWriter::Removed(const Component& component) {
  return WorldInternals::Destroyed(component) || Removed(component.Object());
}

bool SceneWriter::Render(std::string& text, std::vector<ContentError>& errors) const {
  const size_t before = errors.size();
  Json doc = RenderDocument(*state_, errors);
  if (errors.size() != before) return false;
  try {
    text = doc.dump(2) + "\n";
  } catch (const Json::exception&) {
    errors.push_back({state_->path, "", "a command wrote text that is not valid UTF-8"});
    return false;
  }
  return true;
}

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool SceneWriter::Save(std::vector<ContentError>& errors) const {
  namespace fs = std::filesystem;
  std::string text;
  if (!Render(text, errors)) return false;
  const std::string& path = state_->path;
  const std::string temp = path + ".tmp";
  std::error_code ec;
  if (!WriteText(temp, text)) {
    fs::remove(temp, ec);
    errors.push_back({path, "", fmt::format("cannot write {}", temp)});
    return false;
  }
  // What the commands made must load again, or the file is not replaced.
  auto check = state_->lib->BeginFile(temp);
  if (!check->Failed() && check->Step(1 << 30)) check->Finish();
  if (check->Failed()) {
    for (ContentError e : check->Errors()) {
      if (e.file == temp) e.file = path;
      e.message = "after the edit: " + e.message;
      errors.push_back(std::move(e));
    }
    fs::remove(temp, ec);
    return false;
  }
  fs::permissions(temp, fs::status(path, ec).permissions(), ec);
  fs::rename(temp, path, ec);
  if (ec) {
    errors.push_back({path, "", fmt::format("cannot replace the file: {}", ec.message())});
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace sky
