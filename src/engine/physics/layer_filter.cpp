// The layer collision table as a broadphase filter.
#include "engine/physics/layer_filter.h"

#include "engine/content/content_library.h"

namespace sky {

// Keeps one 32-bit mask for each layer, all ones at first, which Refresh replaces from the content
// library and the broadphase callback consults for each candidate pair.
LayerFilter::LayerFilter() {
  // Until content says otherwise every layer touches every layer.
  for (auto& m : masks_) m = ~uint32_t{0};
}

// Reads the table once: calls before the index is loaded, or after the first read, return false
// and leave the masks alone.
bool LayerFilter::Refresh(ContentLibrary& content) {
  if (loaded_ || !content.IndexLoaded()) return false;
  loaded_ = true;
  bool changed = false;
  for (int a = 0; a < 32; ++a) {
    // Bit b stands for layer b, so a layer that meets just 1 and 3 gets 2 + 8 = 10.
    uint32_t mask = 0;
    for (int b = 0; b < 32; ++b)
      if (content.LayersCollide(a, b)) mask |= uint32_t{1} << b;
    changed = changed || mask != masks_[a];
    masks_[a] = mask;
  }
  return changed;
}

bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  const auto* objectA = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* objectB = static_cast<const btCollisionObject*>(b->m_clientObject);
  if (objectA->isStaticOrKinematicObject() && objectB->isStaticOrKinematicObject()) return false;
  return Collide(objectA->getUserIndex(), objectB->getUserIndex());
}

}  // namespace sky
