// LevelTitle: the start screen's "LEVEL n", the player's level number
// (which keeps counting after the level order starts over), not the
// scene's place in the order.
#pragma once

#include <string>

#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class LevelTitle : public Component {
 public:
  Ref<UIText> titleTxt;
  // Shown before the number.
  std::string prefix = "LEVEL ";
  // Off for a scene that is not a numbered level (the tutorial): the
  // prefix alone is the title.
  bool showNumber = true;

  void OnBegin() override;
  void OnDisabled() override;
  // Handler of the level manager's level start: the number it announces.
  void ShowLevel(int level);

  static void Describe(Schema<LevelTitle>& s);

 private:
  bool listening_ = false;
};

}  // namespace sky
