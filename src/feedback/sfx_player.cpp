// SFXPlayer: a sound definition wired to animation and UI events.
#include "feedback/sfx_player.h"

namespace sky {

SKY_COMPONENT(SFXPlayer)

void SFXPlayer::Describe(Schema<SFXPlayer>& s) {
  s.Field("sfx", &SFXPlayer::sfx);
  s.Method("PlaySFX", &SFXPlayer::PlaySFX);
}

void SFXPlayer::PlaySFX() {
  if (SFXManager* manager = SFXManager::Instance.Get()) manager->PlayClip(sfx);
}

}  // namespace sky
