// The world: the frame loop of steps 1 to 6, destruction, scene loading.
#include "platform/world.h"

#include <algorithm>
#include <filesystem>

#include "engine/content/content_library.h"
#include "engine/world_internals.h"
#include "platform/log.h"

namespace sky {

struct PendingLoad {
  int buildIndex = -1;
  std::unique_ptr<SceneBuild> build;
  bool built = false;
};

namespace {

World* g_current = nullptr;

std::vector<std::function<void()>>& StartupHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

enum HookIndex { kFrameList = 0, kStepList = 1, kLateList = 2 };

// Calls `fn` on every begun, live component of a hook list. Components
// added during the pass wait for the next one; holes left by removals are
// closed after it.
template <class Fn>
void RunPass(HookList& list, int which, Fn fn) {
  const size_t count = list.items.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = list.items[i];
    if (c && c->HasBegun()) fn(*c);
  }
  if (list.holes == 0) return;
  size_t out = 0;
  for (Component* c : list.items) {
    if (!c) continue;
    list.items[out] = c;
    WorldInternals::SetSlot(*c, which, static_cast<int32_t>(out));
    ++out;
  }
  list.items.resize(out);
  list.holes = 0;
}

// Wakes a loaded scene's roots in document order. A root may leave the
// list while it wakes (kept across loads), so the roots are noted first
// and found again through their handles.
void ActivateRoots(Scene& scene) {
  std::vector<RefBase> roots;
  roots.reserve(WorldInternals::Roots(scene).size());
  for (auto& root : WorldInternals::Roots(scene)) roots.emplace_back().Assign(root.get());
  for (const RefBase& r : roots) {
    auto* o = static_cast<SceneObject*>(r.Resolve());
    if (!o) continue;
    WorldInternals::ActivateTree(*o, o->Parent() ? o->Parent()->ActiveInHierarchy() : true);
  }
}

// Tears a scene's roots down. A handler may make objects meanwhile (an
// effect left behind in OnDestroyed); they join the list and go with the
// scene, so the walk is by index.
void TearDownRoots(Scene& scene) {
  auto& roots = WorldInternals::Roots(scene);
  for (size_t i = 0; i < roots.size(); ++i) WorldInternals::TearDown(*roots[i]);
}

}  // namespace

void WorldInternals::Begin(Component& c) {
  c.beginQueued_ = false;
  if (c.begun_ || !c.live_ || c.destroyQueued_) return;
  // An object destroyed while it woke does not begin.
  for (const SceneObject* o = c.object_; o; o = o->Parent())
    if (o->IsDestroyQueued()) return;
  c.begun_ = true;
  c.OnBegin();
}

void WorldInternals::SetBuilding(SceneObject& o, bool building) {
  o.building_ = building;
  for (auto& child : o.children_) SetBuilding(*child, building);
}

void FinishBuilding(SceneObject& root) { WorldInternals::SetBuilding(root, false); }

Clock& Clock::Current() { return World::Current().GetClock(); }

void clock::SetScale(float scale) { Clock::Current().scale = scale > 0.0f ? scale : 0.0f; }

// ---------------------------------------------------------------- World

World::World(WorldOptions options)
    : options_(std::move(options)), random_(options_.seed), inner_(std::make_unique<Internals>()) {
  g_current = this;
  persistent_ = std::make_unique<Scene>(-1, "Persistent");
  active_ = std::make_unique<Scene>(-1, "Empty");
  inner_->content = std::make_unique<ContentLibrary>(options_.contentDir);
}

World::~World() {
  for (auto& [id, system] : inner_->systems) system->Shutdown();
  if (active_) TearDownRoots(*active_);
  TearDownRoots(*persistent_);
  routines::DestroyAll(*inner_);
  active_.reset();
  persistent_.reset();
  inner_->load.reset();
  inner_->calls.clear();
  inner_->systems.clear();
  if (g_current == this) g_current = nullptr;
}

World& World::Current() { return *g_current; }
World* World::TryCurrent() { return g_current; }

ContentLibrary& World::Content() { return *inner_->content; }

WorldSystem* World::FindSystem(const std::type_info& id) {
  // By the name's address first: comparing two different types' infos
  // compares their names as strings, and systems are looked up many times
  // a frame. The full comparison is the fallback for a type whose info
  // exists twice (one copy per shared library).
  auto& list = inner_->systems;
  for (auto& [key, system] : list)
    if (key.name() == id.name()) return system.get();
  for (auto& [key, system] : list)
    if (key == std::type_index(id)) return system.get();
  return nullptr;
}

WorldSystem& World::AddSystem(const std::type_info& id, std::unique_ptr<WorldSystem> system) {
  auto& list = inner_->systems;
  list.emplace_back(std::type_index(id), std::move(system));
  std::stable_sort(list.begin(), list.end(),
                   [](auto& a, auto& b) { return a.second->Order() < b.second->Order(); });
  return *FindSystem(id);
}

void World::AddStartupHook(std::function<void()> hook) { StartupHooks().push_back(std::move(hook)); }

void World::Frames(int n, double realDelta) {
  for (int i = 0; i < n; ++i) Frame(realDelta);
}

void World::Frame(double realDelta) {
  Internals& w = *inner_;
  if (realDelta < 0.0) realDelta = 0.0;

  // 1. Input for this frame is fixed.
  w.phase = FramePhase::Input;
  input_.BeginFrame(clock_.frameIndex);

  clock_.realFrameDelta = static_cast<float>(realDelta);
  clock_.realNow += realDelta;
  const double scaled = std::min(realDelta, static_cast<double>(kMaxFrameTime)) * clock_.scale;

  // 2. Physics steps.
  w.phase = FramePhase::Physics;
  clock_.accumulator += scaled;
  const double step = kPhysicsStep;
  while (clock_.scale > 0.0f && clock_.accumulator >= step - 1e-9) {
    clock_.accumulator -= step;
    clock_.inPhysicsStep = true;
    clock_.frameDelta = kPhysicsStep;
    RunPass(w.hooks[kStepList], kStepList, [](Component& c) { c.OnPhysicsStep(); });
    // Index loops: a hook may create another system.
    for (size_t i = 0; i < w.systems.size(); ++i) w.systems[i].second->PhysicsStep();
    ++clock_.stepIndex;
    routines::ResumeStepWaiters(w);
    clock_.inPhysicsStep = false;
  }
  if (clock_.accumulator < 0.0) clock_.accumulator = 0.0;
  clock_.now += scaled;
  clock_.frameDelta = static_cast<float>(scaled);

  // 3. Begin what was enabled since the last frame, then the frame pass.
  w.phase = FramePhase::Frame;
  for (size_t i = 0; i < w.systems.size(); ++i) w.systems[i].second->BeforeFrame();
  while (!w.beginQueue.empty()) {
    w.beginBatch.clear();
    std::swap(w.beginBatch, w.beginQueue);
    for (const RefBase& r : w.beginBatch)
      if (auto* c = static_cast<Component*>(r.Resolve())) WorldInternals::Begin(*c);
  }
  RunPass(w.hooks[kFrameList], kFrameList, [](Component& c) { c.OnFrame(); });

  // 4. Routines and delayed calls.
  w.phase = FramePhase::Routines;
  routines::ResumeFrameWaiters(w, clock_);
  RunDueCalls();

  // 5. Late frame and the facilities that follow it.
  w.phase = FramePhase::Late;
  RunPass(w.hooks[kLateList], kLateList, [](Component& c) { c.OnLateFrame(); });
  for (size_t i = 0; i < w.systems.size(); ++i) w.systems[i].second->LateFrame();

  // 6. Destruction and scene loads.
  w.phase = FramePhase::EndOfFrame;
  // An editor command's removals stay queued: the scene writer writes
  // them from the queue.
  if (!w.editorCommand) DestroyQueued();
  AdvanceLoad();

  w.phase = FramePhase::Idle;
  ++clock_.frameIndex;
}

void World::RunDueCalls() {
  auto& calls = inner_->calls;
  const size_t count = calls.size();
  for (size_t i = 0; i < count; ++i) {
    if (calls[i].cancelled || clock_.now < calls[i].due) continue;
    if (!calls[i].owner.Resolve()) {
      calls[i].cancelled = true;
      continue;
    }
    if (calls[i].repeat) {
      calls[i].due += calls[i].period;
      if (calls[i].due < clock_.now && calls[i].period > 0.0) calls[i].due = clock_.now;
    } else {
      calls[i].cancelled = true;
    }
    // Moved out for the call, which may schedule more calls and so grow
    // the vector; unlike a copy, a move never touches the heap.
    std::function<void()> fn = std::move(calls[i].fn);
    fn();
    if (calls[i].repeat && !calls[i].cancelled) calls[i].fn = std::move(fn);
  }
  std::erase_if(calls, [](const DelayedCall& c) { return c.cancelled; });
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
  return Adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

SceneObject* World::Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent) {
  SceneObject* raw = object.get();
  FinishBuilding(*raw);
  if (parent) {
    WorldInternals::SetParentRaw(*raw, parent);
    WorldInternals::SetScene(*raw, parent->GetScene());
    WorldInternals::Children(*parent).push_back(std::move(object));
    raw->GetTransform().SetLocalPosition(raw->GetTransform().LocalPosition());
    WorldInternals::ActivateTree(*raw, parent->ActiveInHierarchy());
  } else {
    WorldInternals::SetParentRaw(*raw, nullptr);
    WorldInternals::SetScene(*raw, active_.get());
    WorldInternals::Roots(*active_).push_back(std::move(object));
    WorldInternals::ActivateTree(*raw, true);
  }
  return raw;
}

void World::Destroy(SceneObject* object) {
  if (!object || object->IsDestroyQueued()) return;
  WorldInternals::MarkDestroyed(*object);
  RefBase r;
  r.Assign(object);
  inner_->destroyObjects.push_back(r);
}

void World::Destroy(Component* component) {
  if (!component || WorldInternals::Destroyed(*component)) return;
  RefBase r;
  r.Assign(component);
  inner_->destroyComponents.push_back(r);
  // Lookups stop finding it at once; hooks run until the end of the frame.
  WorldInternals::MarkDestroyed(*component);
}

void World::DestroyQueued() {
  Internals& w = *inner_;
  // Destroy handlers may queue more; loop until nothing is left.
  while (!w.destroyComponents.empty() || !w.destroyObjects.empty()) {
    auto components = std::move(w.destroyComponents);
    w.destroyComponents.clear();
    for (const RefBase& r : components) {
      auto* c = static_cast<Component*>(r.Resolve());
      if (!c) continue;
      SceneObject& owner = c->Object();
      WorldInternals::TearDownComponent(*c);
      auto& list = WorldInternals::ComponentsOf(owner);
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    auto objects = std::move(w.destroyObjects);
    w.destroyObjects.clear();
    for (const RefBase& r : objects) {
      auto* o = static_cast<SceneObject*>(r.Resolve());
      if (!o) continue;
      WorldInternals::TearDown(*o);
      auto& list = o->Parent() ? WorldInternals::Children(*o->Parent())
                               : WorldInternals::Roots(*o->GetScene());
      std::erase_if(list, [o](const std::unique_ptr<SceneObject>& p) { return p.get() == o; });
    }
  }
}

void World::KeepAcrossLoads(SceneObject* object) {
  if (!object) return;
  // Only whole trees move: keeping a child keeps its root.
  SceneObject* root = object;
  while (root->Parent()) root = root->Parent();
  if (root->GetScene() == persistent_.get()) return;
  Scene* from = root->GetScene();
  if (!from) return;
  auto& roots = WorldInternals::Roots(*from);
  for (auto it = roots.begin(); it != roots.end(); ++it) {
    if (it->get() != root) continue;
    std::unique_ptr<SceneObject> moved = std::move(*it);
    roots.erase(it);
    WorldInternals::SetScene(*moved, persistent_.get());
    WorldInternals::Roots(*persistent_).push_back(std::move(moved));
    return;
  }
}

void World::ForEachRoot(const std::function<void(SceneObject&)>& fn) const {
  for (auto& r : WorldInternals::Roots(*active_)) fn(*r);
  for (auto& r : WorldInternals::Roots(*persistent_)) fn(*r);
}

uint64_t World::TreeEpoch() const { return WorldInternals::treeEpoch; }

SceneObject* World::FindObject(std::string_view path) const {
  if (SceneObject* o = active_->Find(path)) return o;
  return persistent_->Find(path);
}

// ---------------------------------------------------------------- scenes

int World::SceneCount() const {
  std::vector<ContentError> errors;
  if (!inner_->content->IndexLoaded()) inner_->content->LoadIndex(errors);
  return static_cast<int>(inner_->content->SceneNames().size());
}

std::string World::SceneName(int buildIndex) const {
  const int count = SceneCount();
  if (buildIndex < 0 || buildIndex >= count) return {};
  return inner_->content->SceneNames()[static_cast<size_t>(buildIndex)];
}

Scene& World::CreateEmptyScene(int buildIndex, std::string name) {
  ReplaceActiveScene(std::make_unique<Scene>(buildIndex, std::move(name)));
  return *active_;
}

void World::ReplaceActiveScene(std::unique_ptr<Scene> scene) {
  TearDownRoots(*active_);
  active_ = std::move(scene);
}

void World::RunStartupHooks() {
  if (inner_->startupRan) return;
  inner_->startupRan = true;
  for (auto& hook : StartupHooks()) hook();
}

std::shared_ptr<LoadOperation> World::LoadSceneAsync(int buildIndex) {
  RunStartupHooks();
  auto op = std::make_shared<LoadOperation>();
  op->buildIndex = buildIndex;
  if (inner_->loadOp && !inner_->loadOp->done) {
    // It will never finish: say so, so that nobody waits on it forever.
    inner_->loadOp->failed = true;
    inner_->loadOp->done = true;
    inner_->loadOp->error = "replaced by another scene load";
  }
  inner_->loadOp = op;
  inner_->load = std::make_unique<PendingLoad>();
  inner_->load->buildIndex = buildIndex;
  inner_->load->build = inner_->content->BeginScene(buildIndex);
  if (inner_->load->build->Failed()) FailLoad();
  return op;
}

void World::FailLoad() {
  ++failedLoads_;
  auto& op = *inner_->loadOp;
  op.failed = true;
  op.done = true;
  const auto& errors = inner_->load->build->Errors();
  op.error = errors.empty() ? "the scene failed to load" : errors.front().Text();
  for (const auto& e : errors) log::Error("{}", e.Text());
  inner_->load.reset();
}

void World::AdvanceLoad() {
  Internals& w = *inner_;
  if (!w.load) return;
  PendingLoad& load = *w.load;
  if (!load.built) {
    if (load.build->Step(options_.objectsPerLoadFrame)) {
      load.build->Finish();
      load.built = true;
    }
    if (load.build->Failed()) {
      FailLoad();
      return;
    }
    w.loadOp->progress = 0.9f * load.build->Progress();
    if (load.built) w.loadOp->progress = 0.9f;
    return;
  }
  // Activation: the new scene replaces the old one in one go.
  auto scene = std::make_unique<Scene>(load.buildIndex,
                                       w.content->SceneNames()[static_cast<size_t>(load.buildIndex)]);
  auto roots = load.build->TakeRoots();
  Scene* target = scene.get();
  ReplaceActiveScene(std::move(scene));
  for (auto& root : roots) {
    FinishBuilding(*root);
    WorldInternals::SetScene(*root, target);
    WorldInternals::Roots(*target).push_back(std::move(root));
  }
  w.loadOp->progress = 1.0f;
  w.loadOp->done = true;
  w.load.reset();
  ActivateRoots(*target);
  routines::StockFramePool();
}

bool World::LoadSceneNow(int buildIndex, std::string* error) {
  auto op = LoadSceneAsync(buildIndex);
  while (inner_->load && !inner_->load->built) {
    if (inner_->load->build->Step(1 << 30)) {
      inner_->load->build->Finish();
      inner_->load->built = true;
    }
    if (inner_->load->build->Failed()) {
      FailLoad();
      break;
    }
  }
  if (inner_->load) AdvanceLoad();
  if (op->failed && error) *error = op->error;
  return !op->failed;
}

bool World::HasTemplate(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(inner_->content->TemplatePath(name), ec);
}

SceneObject* World::CloneTemplate(const std::string& name, SceneObject* parent) {
  auto build = inner_->content->BeginTemplate(name);
  if (!build->Failed() && build->Step(1 << 30)) build->Finish();
  if (build->Failed()) {
    for (const auto& e : build->Errors()) log::Error("{}", e.Text());
    return nullptr;
  }
  auto roots = build->TakeRoots();
  if (roots.empty()) return nullptr;
  return Adopt(std::move(roots.front()), parent);
}

}  // namespace sky
