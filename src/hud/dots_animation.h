// DotsAnimation: a text of loading dots that grows and starts over.
#pragma once

#include <cstdint>

#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class DotsAnimation : public Component {
 public:
  Ref<UIText> dotsText;
  // Seconds between steps; above 0.
  float speed = 0.3f;
  int32_t dotsCount = 3;
  int32_t curDots = 0;

  // Empties the text and steps at once, then every `speed` seconds.
  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<DotsAnimation>& s);

 private:
  void Step();
};

}  // namespace sky
