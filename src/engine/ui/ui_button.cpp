// UIButton: the wired calls a press on the button runs.
#include "platform/ui.h"

namespace sky {

SKY_COMPONENT(UIButton)

void UIButton::Describe(Schema<UIButton>& s) {
  s.Field("interactable", &UIButton::interactable);
  s.Field("OnClick", &UIButton::OnClick);
  s.Method("SetInteractable", &UIButton::SetInteractable);
}

bool UIButton::CanBeClicked() const { return interactable && IsActiveAndEnabled(); }

void UIButton::Click() {
  if (CanBeClicked()) OnClick.Raise();
}

}  // namespace sky
