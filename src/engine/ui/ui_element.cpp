// UIElement: animated and immediate show and hide with their events.
#include <algorithm>

#include "platform/time.h"
#include "platform/ui_elements.h"

namespace sky {

SKY_COMPONENT(UIElement)

void UIElement::Describe(Schema<UIElement>& s) {
  s.Field("showDuration", &UIElement::showDuration).NonNegative();
  s.Field("hideDuration", &UIElement::hideDuration).NonNegative();
  s.Field("showCurve", &UIElement::showCurve);
  s.Field("hideCurve", &UIElement::hideCurve);
  s.Field("hiddenScale", &UIElement::hiddenScale).NonNegative();
  s.Field("OnShowing", &UIElement::OnShowing);
  s.Field("OnShown", &UIElement::OnShown);
  s.Field("OnHiding", &UIElement::OnHiding);
  s.Field("OnHidden", &UIElement::OnHidden);
  s.Method("Show", &UIElement::Show);
  s.Method("Hide", &UIElement::Hide);
  s.Method("ShowImmediate", &UIElement::ShowImmediate);
  s.Method("HideImmediate", &UIElement::HideImmediate);
}

UIElementState UIElement::State() const {
  // Deactivated from outside (a wired SetActive, say): hidden.
  if (!Object().ActiveSelf()) return UIElementState::Hidden;
  return state_;
}

bool UIElement::IsShown() const { return State() == UIElementState::Shown; }

void UIElement::RememberShownScale() {
  if (scaleKnown_) return;
  scaleKnown_ = true;
  shownScale_ = GetTransform().LocalScale();
}

void UIElement::ApplyLook() { GetTransform().SetLocalScale(shownScale_ * scaleFactor_); }

void UIElement::OnWake() { RememberShownScale(); }

void UIElement::OnEnabled() {
  // Activated again by something other than Show: it is simply there.
  if (state_ == UIElementState::Hidden) {
    state_ = UIElementState::Shown;
    alpha_ = 1.0f;
    scaleFactor_ = 1.0f;
  }
}

void UIElement::OnDisabled() {
  if (Object().IsDestroyQueued()) return;  // going away: nobody to tell
  // An animation cut off by a deactivation from above ends where it was
  // heading, so the element is not left half-shown when it comes back.
  if (state_ == UIElementState::Showing) {
    FinishShow();
  } else if (state_ == UIElementState::Hiding) {
    FinishHide();
  } else if (!Object().ActiveSelf()) {
    state_ = UIElementState::Hidden;
    alpha_ = 0.0f;
  }
}

void UIElement::Show() {
  RememberShownScale();
  const UIElementState now = State();
  if (now == UIElementState::Shown || now == UIElementState::Showing) return;
  Stop(animation_);
  if (now == UIElementState::Hidden) {
    alpha_ = 0.0f;
    scaleFactor_ = hiddenScale;
  }
  state_ = UIElementState::Showing;
  Object().SetActive(true);
  if (state_ != UIElementState::Showing) return;  // something woken with it changed course
  ApplyLook();
  OnShowing.Raise();
  if (state_ != UIElementState::Showing) return;  // a listener changed course
  animation_ = Run(C_Animating(showDuration, showCurve, 1.0f, 1.0f));
  // Under an inactive parent (or disabled) it cannot animate: it is shown.
  if (!animation_ && state_ == UIElementState::Showing) FinishShow();
}

void UIElement::Hide() {
  RememberShownScale();
  const UIElementState now = State();
  if (now == UIElementState::Hidden || now == UIElementState::Hiding) {
    state_ = now;
    return;
  }
  Stop(animation_);
  state_ = UIElementState::Hiding;
  OnHiding.Raise();
  if (state_ != UIElementState::Hiding) return;
  animation_ = Run(C_Animating(hideDuration, hideCurve, 0.0f, hiddenScale));
  if (!animation_ && state_ == UIElementState::Hiding) FinishHide();
}

void UIElement::ShowImmediate() {
  RememberShownScale();
  Stop(animation_);
  const UIElementState now = State();
  if (now == UIElementState::Shown) return;
  state_ = UIElementState::Showing;
  Object().SetActive(true);
  if (state_ != UIElementState::Showing) return;
  if (now != UIElementState::Showing) {
    OnShowing.Raise();
    if (state_ != UIElementState::Showing) return;
  }
  FinishShow();
}

void UIElement::HideImmediate() {
  RememberShownScale();
  Stop(animation_);
  const UIElementState now = State();
  if (now == UIElementState::Hidden) {
    state_ = now;
    return;
  }
  state_ = UIElementState::Hiding;
  if (now != UIElementState::Hiding) {
    OnHiding.Raise();
    if (state_ != UIElementState::Hiding) return;
  }
  FinishHide();
}

void UIElement::FinishShow() {
  state_ = UIElementState::Shown;
  alpha_ = 1.0f;
  scaleFactor_ = 1.0f;
  ApplyLook();
  OnShown.Raise();
}

void UIElement::FinishHide() {
  state_ = UIElementState::Hidden;
  alpha_ = 0.0f;
  // Hidden objects keep their own scale; the next show starts from small.
  scaleFactor_ = 1.0f;
  ApplyLook();
  Object().SetActive(false);
  OnHidden.Raise();
}

Routine UIElement::C_Animating(float duration, const Curve& curve, float toAlpha, float toScale) {
  const double start = clock::RealNow();
  const float fromAlpha = alpha_;
  const float fromScale = scaleFactor_;
  while (clock::RealNow() < start + duration) {
    const auto t = static_cast<float>((clock::RealNow() - start) / duration);
    // The fade is linear; the scale follows the curve and may overshoot.
    alpha_ = fromAlpha + std::clamp(t, 0.0f, 1.0f) * (toAlpha - fromAlpha);
    scaleFactor_ = fromScale + curve.Evaluate(t) * (toScale - fromScale);
    ApplyLook();
    co_await NextFrame{};
  }
  if (state_ == UIElementState::Showing) {
    FinishShow();
  } else {
    FinishHide();
  }
}

namespace ui {

bool IsFinishedShowing(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (const UIElement* e = o->Get<UIElement>(); e && e->Enabled() && !e->IsShown()) return false;
  return true;
}

float ElementAlpha(const SceneObject& object) {
  float alpha = 1.0f;
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (const UIElement* e = o->Get<UIElement>(); e && e->Enabled()) alpha *= e->Alpha();
  return alpha;
}

}  // namespace ui
}  // namespace sky
