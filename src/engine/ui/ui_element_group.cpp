// UIElementGroup: shows and hides a list of elements together, staggered
// when asked, and reports when all of them are done.
#include "platform/ui_elements.h"

namespace sky {

// Moves a list of elements through showing and hiding as one unit with its own state and events.
// Show and Hide set the state, raise the starting event and run a sequence that starts the
// elements in list order, then waits until none is still on its way. The immediate forms stop that
// sequence and finish every element at once. A listener of a starting event may turn the group
// round, so the state is checked again after each of those events.
SKY_COMPONENT(UIElementGroup)

void UIElementGroup::Describe(Schema<UIElementGroup>& s) {
  s.Field("elements", &UIElementGroup::elements);
  s.Field("staggerDelay", &UIElementGroup::staggerDelay).NonNegative();
  s.Field("OnShowing", &UIElementGroup::OnShowing);
  s.Field("OnShown", &UIElementGroup::OnShown);
  s.Field("OnHiding", &UIElementGroup::OnHiding);
  s.Field("OnHidden", &UIElementGroup::OnHidden);
  s.Method("Show", &UIElementGroup::Show);
  s.Method("Hide", &UIElementGroup::Hide);
  s.Method("ShowImmediate", &UIElementGroup::ShowImmediate);
  s.Method("HideImmediate", &UIElementGroup::HideImmediate);
}

bool UIElementGroup::AnyInState(UIElementState state) const {
  for (const Ref<UIElement>& e : elements)
    if (e && e->State() == state) return true;
  return false;
}

// Empty references are skipped, so a group with no live elements counts as being in whatever state
// is asked for, while AnyInState answers false.
bool UIElementGroup::AllInState(UIElementState state) const {
  for (const Ref<UIElement>& e : elements)
    if (e && e->State() != state) return false;
  return true;
}

bool UIElementGroup::IsShown() const { return AllInState(UIElementState::Shown); }

void UIElementGroup::Show() {
  if (state_ == UIElementState::Showing) return;
  // The recorded state alone is not enough: if an element was hidden on its own since, Show runs
  // again in full, events included.
  if (state_ == UIElementState::Shown && IsShown()) return;
  Stop(sequence_);
  state_ = UIElementState::Showing;
  // The sequence runs on this object, so it has to be active.
  Object().SetActive(true);
  OnShowing.Raise();
  if (state_ != UIElementState::Showing) return;
  sequence_ = Run(C_Sequence(UIElementState::Showing));
  if (!sequence_ && state_ == UIElementState::Showing) {
    // Under an inactive parent nothing can animate.
    for (const Ref<UIElement>& e : elements)
      if (e) e->ShowImmediate();
    FinishShow();
  }
}

void UIElementGroup::Hide() {
  if (state_ == UIElementState::Hiding) return;
  if (state_ == UIElementState::Hidden && AllInState(UIElementState::Hidden)) return;
  Stop(sequence_);
  state_ = UIElementState::Hiding;
  OnHiding.Raise();
  if (state_ != UIElementState::Hiding) return;
  sequence_ = Run(C_Sequence(UIElementState::Hiding));
  if (!sequence_ && state_ == UIElementState::Hiding) {
    for (const Ref<UIElement>& e : elements)
      if (e) e->HideImmediate();
    FinishHide();
  }
}

void UIElementGroup::ShowImmediate() {
  Stop(sequence_);
  if (state_ == UIElementState::Shown && IsShown()) return;
  // A group already on its way has raised OnShowing, so it only jumps to the end and the event is
  // not repeated.
  if (state_ != UIElementState::Showing) {
    state_ = UIElementState::Showing;
    Object().SetActive(true);
    OnShowing.Raise();
    if (state_ != UIElementState::Showing) return;
  }
  for (const Ref<UIElement>& e : elements)
    if (e) e->ShowImmediate();
  FinishShow();
}

void UIElementGroup::HideImmediate() {
  Stop(sequence_);
  if (state_ == UIElementState::Hidden && AllInState(UIElementState::Hidden)) return;
  if (state_ != UIElementState::Hiding) {
    state_ = UIElementState::Hiding;
    OnHiding.Raise();
    if (state_ != UIElementState::Hiding) return;
  }
  for (const Ref<UIElement>& e : elements)
    if (e) e->HideImmediate();
  FinishHide();
}

void UIElementGroup::OnDisabled() {
  if (Object().IsDestroyQueued()) return;
  // A sequence cut off by a deactivation finishes at once.
  if (state_ == UIElementState::Showing) {
    // The state is still Showing here, so ShowImmediate skips its own SetActive(true) and does not
    // switch this object back on while it is being disabled.
    ShowImmediate();
  } else if (state_ == UIElementState::Hiding) {
    HideImmediate();
  }
}

// The state changes before the event goes out, so a listener that acts on the group finds it Shown
// rather than still Showing.
void UIElementGroup::FinishShow() {
  state_ = UIElementState::Shown;
  OnShown.Raise();
}

// Unlike an element, the group leaves its own object active after hiding.
void UIElementGroup::FinishHide() {
  state_ = UIElementState::Hidden;
  OnHidden.Raise();
}

Routine UIElementGroup::C_Sequence(UIElementState heading) {
  const bool showing = heading == UIElementState::Showing;
  for (size_t i = 0; i < elements.size(); ++i) {
    // The reference is looked up on each turn because an element may have gone during the waits.
    if (UIElement* e = elements[i].Get()) showing ? e->Show() : e->Hide();
    // Waits between starts but not after the last: three elements with a delay of 0.1 start at 0,
    // 0.1 and 0.2 seconds. An empty reference still takes up its delay.
    if (staggerDelay > 0.0f && i + 1 < elements.size()) co_await WaitRealSeconds{staggerDelay};
  }
  // Done once nothing is still on its way; an element that somebody turned
  // round meanwhile does not hold the group up.
  while (AnyInState(heading)) co_await NextFrame{};
  showing ? FinishShow() : FinishHide();
}

}  // namespace sky
