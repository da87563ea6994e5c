// The character's multiplier streak: label, colour flash, pulse and trail.
#include <fmt/format.h>

#include <algorithm>

#include "bounce/player.h"
#include "bounce/bounce_rules.h"
#include "feedback/ui_scaler.h"
#include "platform/time.h"

namespace sky {

// Moves the streak up or down one step at a time and keeps the label, bounce power and trail in
// line with it. Both directions change currentMultiplier before calling SetTrail, which reads it
// to pick the entry. The colour flash runs beside this as a routine, one at a time.
const Player::Multiplier* Player::ActiveMultiplier() const {
  return bounce::StreakEntryAt(multipliers, curActiveMultiplier);
}

void Player::SetLabel(const std::string& text) {
  if (UIText* label = multiplierText.Get()) label->SetText(text);
}

void Player::IncreaseMultiplier() {
  ColorText(true);
  ++currentMultiplier;
  highestMultiplier_ = std::max(highestMultiplier_, currentMultiplier);
  if (UIText* label = multiplierText.Get())
    if (UIScaler* pulse = label->Object().Get<UIScaler>()) pulse->Animate();
  SetLabel(fmt::format("x{}", currentMultiplier));
  curBouncePower += bouncePowerIncrement;
  SetTrail();
}

// Even at x1, where there is no step to lose, the label flashes and lostStreak is set.
void Player::LoseMultiplier() {
  ColorText(false);
  lostStreak = true;
  if (currentMultiplier <= 1) return;
  --currentMultiplier;
  if (currentMultiplier == 1) {
    SetLabel("");
    curBouncePower = bouncePower;
  } else {
    SetLabel(fmt::format("x{}", currentMultiplier));
    curBouncePower -= bouncePowerIncrement;
  }
  SetTrail();
}

void Player::SetTrail() {
  bounce::SwitchStreakEntry(multipliers, multipliersDictionary, currentMultiplier, curActiveMultiplier);
}

void Player::ColorText(bool correct) {
  Stop(coloringTextEnumerator);
  coloringTextEnumerator = Run(C_ColoringMultiplierText(correct));
}

Routine Player::C_ColoringMultiplierText(bool correct) {
  UIText* label = multiplierText.Get();
  if (!label) co_return;
  // Looked up again after each wait, since the label may be destroyed between frames.
  const Ref<UIText> labelRef = label;
  double start = clock::Now();
  // Half the duration goes each way: 0.1 gives 0.05 seconds to the hit colour and 0.05 back.
  const double d = multiplierColorLerpDuration * 0.5;
  Colour from = label->colour;
  Colour to = correct ? rightMulitplierColor : wrongMulitplierColor;
  // Captures start, from and to by reference, so reassigning them below turns the same lambda into
  // the return phase.
  auto lerpPhase = [&]() -> bool {
    const float t = d > 0.0 ? static_cast<float>(std::clamp((clock::Now() - start) / d, 0.0, 1.0)) : 1.0f;
    if (UIText* l = labelRef.Get()) {
      l->SetColour(from + (to - from) * t);
      return true;
    }
    return false;
  };
  while (clock::Now() < start + d) {
    if (!lerpPhase()) co_return;
    co_await NextFrame{};
  }
  if (UIText* l = labelRef.Get()) l->SetColour(to);
  start = clock::Now();
  from = to;
  to = defaultMulitplierColor;
  while (clock::Now() < start + d) {
    if (!lerpPhase()) co_return;
    co_await NextFrame{};
  }
  if (UIText* l = labelRef.Get()) l->SetColour(defaultMulitplierColor);
}

}  // namespace sky
