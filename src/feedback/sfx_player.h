// SFXPlayer: plays one authored sound when scene data asks it to.
#pragma once

#include "feedback/sfx_manager.h"
#include "platform/schema.h"

namespace sky {

class SFXPlayer : public Component {
 public:
  SFXManager::SFXClip sfx;

  // Plays `sfx` through the sound-effect manager, when there is one.
  void PlaySFX();

  static void Describe(Schema<SFXPlayer>& s);
};

}  // namespace sky
