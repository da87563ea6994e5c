// DotsAnimation: ".", "..", "...", "" and round again.
#include "hud/dots_animation.h"

#include "platform/log.h"

namespace sky {

// Enabling empties the text and starts a repeating call that adds one dot at a time until curDots
// reaches dotsCount, then empties the text again; disabling cancels the calls.
SKY_COMPONENT(DotsAnimation)

void DotsAnimation::Describe(Schema<DotsAnimation>& s) {
  s.Field("dotsText", &DotsAnimation::dotsText);
  s.Field("speed", &DotsAnimation::speed).Positive();
  s.Field("dotsCount", &DotsAnimation::dotsCount).NonNegative();
}

void DotsAnimation::OnEnabled() {
  UIText* text = dotsText.Get();
  if (!text) {
    log::Error("DotsAnimation on \"{}\": dotsText is not set", Object().name);
    return;
  }
  text->SetText("");
  curDots = 0;
  Every(0.0, speed, [this] { Step(); });
}

void DotsAnimation::OnDisabled() { CancelCalls(); }

void DotsAnimation::Step() {
  UIText* text = dotsText.Get();
  if (!text) return;
  // With dotsCount at 3 the cycle takes four steps, the fourth being the empty text.
  if (curDots < dotsCount) {
    ++curDots;
    text->SetText(text->Text() + ".");
  } else {
    curDots = 0;
    text->SetText("");
  }
}

}  // namespace sky
