// Animated UI elements (a fade and a scale pop on show and hide) and groups
// of them shown and hidden together.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/curve.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/schema.h"

namespace sky {

enum class UIElementState : uint8_t { Hidden, Showing, Shown, Hiding };

// A piece of UI that shows and hides itself. Hidden means its object is
// inactive, so nothing in it can be pressed; showing activates it first.
// The animations run on unscaled time, so they also play while the game's
// time is frozen. While hiding, the element lets presses through.
class UIElement : public Component {
 public:
  // Seconds of unscaled time; 0 completes within the call.
  float showDuration = 0.25f;
  float hideDuration = 0.2f;
  // Progress of the scale from hiddenScale to full over normalised time;
  // values above 1 overshoot, which makes the pop.
  Curve showCurve = Curve::FromPoints({{0.0f, 0.0f}, {0.7f, 1.08f}, {1.0f, 1.0f}});
  Curve hideCurve = Curve::Linear01();
  // The element's size when hidden, as a share of its own scale.
  float hiddenScale = 0.8f;

  Event<> OnShowing;
  Event<> OnShown;
  Event<> OnHiding;
  Event<> OnHidden;

  // Animated show and hide; showing an element that is shown or on its
  // way there does nothing, and the same for hiding. Each reverses the
  // other from wherever the animation is.
  void Show();
  void Hide();
  // Without animation; the events are raised all the same.
  void ShowImmediate();
  void HideImmediate();

  // Finished showing and not hiding.
  bool IsShown() const;
  UIElementState State() const;
  // Opacity, 0..1; drawing multiplies it down the tree.
  float Alpha() const { return alpha_; }

  void OnWake() override;
  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<UIElement>& s);

 private:
  // Fades and scales from where the element is towards these values, then
  // finishes the show or hide under way.
  Routine C_Animating(float duration, const Curve& curve, float toAlpha, float toScale);
  void RememberShownScale();
  void ApplyLook();
  void FinishShow();
  void FinishHide();

  // Where the element stands while its object is active: an element that
  // nobody has hidden is shown, woken or not. Inactive always reads hidden.
  UIElementState state_ = UIElementState::Shown;
  float alpha_ = 1.0f;
  float scaleFactor_ = 1.0f;
  glm::vec3 shownScale_{1.0f};
  bool scaleKnown_ = false;
  RoutineHandle animation_;
};

// A list of elements shown and hidden together, one after another when a
// stagger is set. The group's own object should stay active: the group only
// activates it when asked to show and never deactivates it.
class UIElementGroup : public Component {
 public:
  std::vector<Ref<UIElement>> elements;
  // Unscaled seconds between starting one element and the next.
  float staggerDelay = 0.0f;

  // Raised when the group starts showing, and once no element is still on
  // its way in; the same for hiding.
  Event<> OnShowing;
  Event<> OnShown;
  Event<> OnHiding;
  Event<> OnHidden;

  void Show();
  void Hide();
  void ShowImmediate();
  void HideImmediate();

  // Every element has finished showing.
  bool IsShown() const;
  UIElementState State() const { return state_; }

  void OnDisabled() override;

  static void Describe(Schema<UIElementGroup>& s);

 private:
  // Starts each element towards `heading` (Showing or Hiding), then waits
  // until none of them is still on the way.
  Routine C_Sequence(UIElementState heading);
  bool AnyInState(UIElementState state) const;
  bool AllInState(UIElementState state) const;
  void FinishShow();
  void FinishHide();

  UIElementState state_ = UIElementState::Hidden;
  RoutineHandle sequence_;
};

namespace ui {
// Every animated element on this object and above it has finished showing.
bool IsFinishedShowing(const SceneObject& object);
// The product of the alphas of the elements on this object and above it.
float ElementAlpha(const SceneObject& object);
}  // namespace ui

}  // namespace sky
