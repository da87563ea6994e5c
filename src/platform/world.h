// The world: the loaded scenes, the frame loop, time, loading and lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/input.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace sky {

class ContentLibrary;

// An engine facility that takes part in the frame (physics, animation,
// audio, cameras). Created on first use through World::GetSystem<T>().
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // At the start of the frame pass, before OnBegin and OnFrame (the UI
  // hit-tests the frame's press here, so clicks run as frame work).
  virtual void BeforeFrame() {}
  // After the components' physics-step handlers: step the simulation and
  // deliver its contacts.
  virtual void PhysicsStep() {}
  // After OnLateFrame: blend, sample, simulate effects.
  virtual void LateFrame() {}
  // Before the world tears its scenes down.
  virtual void Shutdown() {}
  // Lower runs first.
  virtual int Order() const { return 0; }
};

// A scene load in progress. Progress runs from 0 to 0.9 while the scene's
// objects are built over several frames and reaches 1 with `done` when the
// new scene replaces the old one at the end of a frame.
struct LoadOperation {
  float progress = 0.0f;
  bool done = false;
  bool failed = false;
  int buildIndex = -1;
  std::string error;
};

struct WorldOptions {
  std::string contentDir = "content";
  uint64_t seed = 1;
  // Objects the loader builds per frame while a scene loads in the
  // background.
  int objectsPerLoadFrame = 64;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The one live world; every facility reads it.
  static World& Current();
  static World* TryCurrent();

  // Runs one frame (input fixed, physics steps, frame handlers, routines,
  // late frame, destruction and load completion) with this much unscaled
  // time since the previous frame.
  void Frame(double realDelta);
  // Runs n frames of the given length.
  void Frames(int n, double realDelta = 1.0 / 60.0);

  // Asks the play loop to end after this frame (the game's own quit).
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // Scene loads that failed on bad content (not those replaced by a newer
  // load), and content the run cannot start without that failed to load:
  // the game cannot go on.
  int FailedLoads() const { return failedLoads_; }
  void CountFailedLoad() { ++failedLoads_; }

  Clock& GetClock() { return clock_; }
  Input& GetInput() { return input_; }
  Random& GetRandom() { return random_; }
  ContentLibrary& Content();
  const WorldOptions& Options() const { return options_; }

  // --- objects
  // Creates an empty active object, a root of the active scene or a child.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Adds a finished object tree to the active scene (or under parent) and
  // wakes it if it is active.
  SceneObject* Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent = nullptr);
  // Marks for destruction at the end of the frame (step 6). Destroying a
  // component removes just that component.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Copies an object tree with its components' field values; references
  // into the copied tree point at the copies. The copy is woken at once.
  SceneObject* Clone(const SceneObject& source, SceneObject* parent = nullptr);
  // Clones a template from content/templates by name; nullptr (and an
  // error line) when it does not exist or does not load.
  SceneObject* CloneTemplate(const std::string& name, SceneObject* parent = nullptr);
  // Whether content/templates has a file of that name, loadable or not.
  bool HasTemplate(const std::string& name);
  // Keeps a root object (and its children) alive across scene loads.
  void KeepAcrossLoads(SceneObject* object);

  // --- scenes
  // Starts loading the scene with this build index in the background; it
  // replaces the active scene when done. A load already in progress is
  // cancelled.
  std::shared_ptr<LoadOperation> LoadSceneAsync(int buildIndex);
  // Loads and activates at once (tests, --scene).
  bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
  // A scene built by hand (tests): empty, with this build index.
  Scene& CreateEmptyScene(int buildIndex, std::string name);
  Scene* ActiveScene() const { return active_.get(); }
  Scene& PersistentScene() { return *persistent_; }
  int SceneCount() const;  // number of scenes in content/build.json
  // The build list's name for this index ("level_03"); "" when none.
  std::string SceneName(int buildIndex) const;

  // Runs once, before the first scene loads (the first LoadScene call).
  static void AddStartupHook(std::function<void()> hook);

  // --- lookup across the active and the persistent scene
  template <class T>
  T* FindInScenes(bool includeInactive = false) const {
    T* found = nullptr;
    ForEachRoot([&](SceneObject& root) {
      if (!found) found = root.GetInChildren<T>(includeInactive);
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAllInScenes(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachRoot([&](SceneObject& root) { root.GetAllInChildren<T>(out, includeInactive); });
    return out;
  }
  // The first object with this name (or path) among the scenes' roots.
  SceneObject* FindObject(std::string_view path) const;
  // Changes whenever an object or component is made, moved, freed or
  // destroyed, or an object is switched on or off: while it stands, what a
  // search of the scenes found is what it would find again.
  uint64_t TreeEpoch() const;

  template <class S>
  S& GetSystem() {
    if (auto* s = FindSystem(typeid(S))) return static_cast<S&>(*s);
    return static_cast<S&>(AddSystem(typeid(S), std::make_unique<S>()));
  }
  // The current world's system of this kind, if there is a world and it
  // has one.
  template <class S>
  static S* FindCurrentSystem() {
    World* world = TryCurrent();
    return world ? world->TryGetSystem<S>() : nullptr;
  }
  template <class S>
  S* TryGetSystem() {
    return static_cast<S*>(FindSystem(typeid(S)));
  }

  // Internal state shared with the engine's implementation files.
  struct Internals;
  Internals& Inner() { return *inner_; }

 private:
  void RunDueCalls();
  void DestroyQueued();
  void AdvanceLoad();
  void FailLoad();
  void RunStartupHooks();
  void ReplaceActiveScene(std::unique_ptr<Scene> scene);
  WorldSystem* FindSystem(const std::type_info& id);
  WorldSystem& AddSystem(const std::type_info& id, std::unique_ptr<WorldSystem> system);
  void ForEachRoot(const std::function<void(SceneObject&)>& fn) const;

  WorldOptions options_;
  bool quitRequested_ = false;
  int failedLoads_ = 0;
  Clock clock_;
  Input input_;
  Random random_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Internals> inner_;
};

// Shorthands for the current world.
inline void Destroy(SceneObject* o) { World::Current().Destroy(o); }
inline void Destroy(Component* c) { World::Current().Destroy(c); }
template <class T>
T* FindInScenes(bool includeInactive = false) {
  return World::Current().FindInScenes<T>(includeInactive);
}

}  // namespace sky
