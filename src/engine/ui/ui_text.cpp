// UIText: the text, its colour, size and alignment.
#include "platform/ui.h"

namespace sky {

SKY_COMPONENT(UIText)

void UIText::Describe(Schema<UIText>& s) {
  s.Field("text", &UIText::text);
  s.Field("colour", &UIText::colour);
  s.Field("fontSize", &UIText::fontSize).Positive();
  s.Field("alignment", &UIText::alignment);
  s.Method("SetText", &UIText::SetText);
}

void UIText::SetText(const std::string& value) { text = value; }

}  // namespace sky
