// Which layers touch: the collision table of content/layers.json, applied
// to the broadphase pairs of the Bullet world.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace sky {

class ContentLibrary;

// Collision objects carry their object's layer (0..31) in their user
// index. Pairs of layers the table ignores never meet, and neither do two
// objects that nothing moves (static colliders and kinematic bodies).
class LayerFilter : public btOverlapFilterCallback {
 public:
  LayerFilter();

  // Reads the table from the content library once its index is loaded.
  // Returns true when the table changed.
  bool Refresh(ContentLibrary& content);
  bool Loaded() const { return loaded_; }

  bool Collide(int a, int b) const {
    return a >= 0 && a < 32 && b >= 0 && b < 32 && ((masks_[a] >> b) & 1u) != 0;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

 private:
  uint32_t masks_[32];
  bool loaded_ = false;
};

}  // namespace sky
