// The render components live in the current world: the lists the renderer
// walks each frame, kept up to date as components are enabled and disabled
// so that drawing never searches the scenes.
#pragma once

#include <vector>

#include "platform/render.h"
#include "platform/world.h"

namespace sky {

class RenderRegistry : public WorldSystem {
 public:
  void Add(ShapeModel* model);
  void Remove(ShapeModel* model);
  void Add(ViewCamera* camera);
  void Remove(ViewCamera* camera);
  void Add(SunLight* sun);
  void Remove(SunLight* sun);

  // In the order they were enabled.
  const std::vector<ShapeModel*>& Models() const { return models_; }
  // The camera and sun enabled most recently, or nullptr.
  ViewCamera* ActiveCamera() const { return cameras_.empty() ? nullptr : cameras_.back(); }
  SunLight* ActiveSun() const { return suns_.empty() ? nullptr : suns_.back(); }

  // The current world's registry, or nullptr when nothing registered yet.
  static RenderRegistry* Find();
  // The current world's registry, created on first use.
  static RenderRegistry& Get();

 private:
  std::vector<ShapeModel*> models_;
  std::vector<ViewCamera*> cameras_;
  std::vector<SunLight*> suns_;
};

}  // namespace sky
