// The lists of enabled render components of the current world.
#include "engine/render/render_registry.h"

#include <algorithm>

namespace sky {
namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

void RenderRegistry::Add(ShapeModel* model) { AddOnce(models_, model); }
void RenderRegistry::Remove(ShapeModel* model) { std::erase(models_, model); }
void RenderRegistry::Add(ViewCamera* camera) { AddOnce(cameras_, camera); }
void RenderRegistry::Remove(ViewCamera* camera) { std::erase(cameras_, camera); }
void RenderRegistry::Add(SunLight* sun) { AddOnce(suns_, sun); }
void RenderRegistry::Remove(SunLight* sun) { std::erase(suns_, sun); }

RenderRegistry* RenderRegistry::Find() {
  World* world = World::TryCurrent();
  return world ? world->TryGetSystem<RenderRegistry>() : nullptr;
}

RenderRegistry& RenderRegistry::Get() { return World::Current().GetSystem<RenderRegistry>(); }

}  // namespace sky
