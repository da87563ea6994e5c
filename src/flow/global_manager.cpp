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
  if (!World::Current().CloneTemplate("GlobalManager"))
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
