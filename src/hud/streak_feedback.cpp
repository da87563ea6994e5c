// StreakFeedback: polls the character's streak each frame; a rise shakes
// the rig and starts the flash.
#include "hud/streak_feedback.h"

#include <algorithm>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "camera/camera_rig.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {

// Each frame compares the current multiplier with the last one seen; a rise shakes the camera rig
// and lights flashImage, which then fades over the following frames. The multiplier comes from
// player, else from ball_, else it is 1. A fall only lowers the remembered value, so the next
// climb counts as a rise again.
SKY_COMPONENT(StreakFeedback)

void StreakFeedback::Describe(Schema<StreakFeedback>& s) {
  s.Field("player", &StreakFeedback::player);
  s.Field("shakeAmplitude", &StreakFeedback::shakeAmplitude).NonNegative();
  s.Field("shakeGrowth", &StreakFeedback::shakeGrowth).NonNegative();
  s.Field("maxShakeAmplitude", &StreakFeedback::maxShakeAmplitude).NonNegative();
  s.Field("flashImage", &StreakFeedback::flashImage);
  s.Field("flashAlpha", &StreakFeedback::flashAlpha).Range(0.0f, 1.0f);
  s.Field("flashDuration", &StreakFeedback::flashDuration).Positive();
}

void StreakFeedback::OnBegin() {
  if (!player)
    if (Player* found = FindInScenes<Player>()) player.Assign(found);
  if (!player)
    if (Bouncer_V3* found = FindInScenes<Bouncer_V3>()) ball_.Assign(found);
  // Starting from the current streak keeps a multiplier that is already above 1 from flashing on
  // the first frame.
  lastStreak_ = Streak();
  // At rest the flash is switched off, so it costs the UI pass nothing.
  if (UIImage* image = flashImage.Get()) {
    image->colour.a = 0.0f;
    image->SetEnabled(false);
  }
}

int StreakFeedback::Streak() const {
  if (const Player* p = player.Get()) return p->GetCurMultiplier();
  if (const Bouncer_V3* b = ball_.Get()) return b->GetCurMultiplier();
  return 1;
}

float StreakFeedback::ShakeFor(int streak) const {
  if (shakeAmplitude <= 0.0f) return 0.0f;
  // Growth begins at a streak of 3. With the defaults a streak of 5 gives 0.3 + 0.04 * 3 = 0.42,
  // and the ceiling of 0.7 is reached at 12.
  const float grown = shakeAmplitude + shakeGrowth * static_cast<float>(std::max(0, streak - 2));
  // A ceiling set below shakeAmplitude does not weaken the first shake; it only stops the growth.
  return std::min(grown, std::max(shakeAmplitude, maxShakeAmplitude));
}

void StreakFeedback::OnFrame() {
  const int streak = Streak();
  if (streak > lastStreak_) Rise(streak);
  lastStreak_ = streak;
  if (flashing_) Fade();
}

void StreakFeedback::Rise(int streak) {
  if (player)
    if (CameraRig* rig = CameraRig::Instance.Get(); rig && ShakeFor(streak) > 0.0f)
      rig->ShakeCamera(ShakeFor(streak));
  UIImage* image = flashImage.Get();
  if (!image) return;
  image->SetEnabled(true);
  // A rise during a fade restarts it at full brightness.
  flashStart_ = clock::Now();
  flashing_ = true;
  Fade();
}

void StreakFeedback::Fade() {
  UIImage* image = flashImage.Get();
  if (!image) {
    flashing_ = false;
    return;
  }
  const auto t = static_cast<float>((clock::Now() - flashStart_) / flashDuration);
  if (t >= 1.0f) {
    image->colour.a = 0.0f;
    image->SetEnabled(false);
    flashing_ = false;
    return;
  }
  // Bright at once, then an ease-out fade.
  const float left = 1.0f - t;
  // Halfway through, the default 0.22 is down to a quarter, 0.055.
  image->colour.a = flashAlpha * left * left;
}

}  // namespace sky
