// The persistent root and its spawn before the first scene.
#include "flow/global_manager.h"

#include "platform/log.h"
#include "platform/world.h"

namespace sky {

SKY_COMPONENT(GlobalManager)

namespace {
[[maybe_unused]] const bool kSpawnRegistered = [] {
  World::AddStartupHook(&GlobalManager::SpawnGlobalManager);
  return true;
}();
}  // namespace

void GlobalManager::SpawnGlobalManager() {
  World& world = World::Current();
  if (world.CloneTemplate("GlobalManager")) return;
  // A template that is there but broken is bad content, said with its file
  // and place like a scene that does not load: the run cannot start
  // without the managers it was meant to carry.
  if (world.HasTemplate("GlobalManager")) {
    world.CountFailedLoad();
    return;
  }
  log::Error("Global Manager Prefab is Null, Check the (Resources) folder!");
}

void GlobalManager::OnWake() {
  if (Instance && Instance.Get() != this) {
    World::Current().Destroy(&Object());
    return;
  }
  Instance = this;
  World::Current().KeepAcrossLoads(&Object());
}

}  // namespace sky
