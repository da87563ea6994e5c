// Bounce rules shared by the character and the thrown ball: tile layout
// and sounds.
#include "bounce/bounce_rules.h"

#include "platform/log.h"

namespace sky::bounce {

void LayTilesAlongX(const std::vector<Ref<SceneObject>>& tiles, float spacing, std::string_view owner) {
  for (size_t k = 2; k < tiles.size(); ++k) {
    const SceneObject* previous = tiles[k - 1].Get();
    SceneObject* tile = tiles[k].Get();
    if (!previous || !tile) {
      log::Error("ReplacePlanes on \"{}\": ground tile {} is missing", owner, previous ? k : k - 1);
      return;
    }
    const glm::vec3 p = previous->GetTransform().LocalPosition();
    tile->GetTransform().SetLocalPosition({p.x + spacing, p.y, p.z});
  }
}

void PlaySfx(const SFXManager::SFXClip& clip) {
  if (SFXManager* sfx = SFXManager::Instance.Get()) sfx->PlayClip(clip);
}

}  // namespace sky::bounce
