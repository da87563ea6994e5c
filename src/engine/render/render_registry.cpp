// The lists of enabled render components of the current world.
#include "engine/render/render_registry.h"

#include <algorithm>

#include "engine/component_list.h"

namespace sky {
// Keeps each kind of component in its own list, whose last entry is the active one for cameras and
// suns, and reaches the registry through the current world.
void RenderRegistry::Add(ShapeModel* model) { AddOnce(models_, model); }
void RenderRegistry::Remove(ShapeModel* model) { std::erase(models_, model); }
void RenderRegistry::Add(ViewCamera* camera) { AddOnce(cameras_, camera); }
// Erasing keeps the rest in order, and a camera not listed changes nothing.
void RenderRegistry::Remove(ViewCamera* camera) { std::erase(cameras_, camera); }
void RenderRegistry::Add(SunLight* sun) { AddOnce(suns_, sun); }
void RenderRegistry::Remove(SunLight* sun) { std::erase(suns_, sun); }

RenderRegistry* RenderRegistry::Find() { return World::FindCurrentSystem<RenderRegistry>(); }

RenderRegistry& RenderRegistry::Get() { return World::Current().GetSystem<RenderRegistry>(); }

}  // namespace sky
