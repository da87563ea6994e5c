// StreakFeedback: a rise of the multiplier streak felt on screen: the
// camera rig shakes, harder the longer the streak, and a short flash
// crosses the screen. It only watches the streak and draws: nothing it
// does reaches the physics, the game clock or the bounce.
#pragma once

#include "platform/scene.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class Player;
class Bouncer_V3;

class StreakFeedback : public Component {
 public:
  // The character whose streak is watched; when unset, the scene's
  // Player, or else its thrown ball (which shakes on its own landings,
  // so it only gets the flash).
  Ref<Player> player;
  // Strength passed to the rig's shake at the first rise, added per
  // further step of the streak, and its ceiling; 0 shakes nothing.
  float shakeAmplitude = 0.3f;
  float shakeGrowth = 0.04f;
  float maxShakeAmplitude = 0.7f;
  // A full-screen image whose alpha jumps to flashAlpha and fades out
  // over flashDuration seconds of game time; optional.
  Ref<UIImage> flashImage;
  float flashAlpha = 0.22f;
  float flashDuration = 0.16f;

  // The strength the next rise to `streak` shakes with.
  float ShakeFor(int streak) const;
  bool IsFlashing() const { return flashing_; }

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<StreakFeedback>& s);

 private:
  int Streak() const;
  void Rise(int streak);
  void Fade();
  Ref<Bouncer_V3> ball_;
  int lastStreak_ = 1;
  double flashStart_ = 0.0;
  bool flashing_ = false;
};

}  // namespace sky
