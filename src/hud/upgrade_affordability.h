// UpgradeAffordability: an upgrade panel whose next step costs more than
// the wallet holds looks it: the button dims and the cost turns to a
// warning colour. It follows the balance as it changes (a pay-in, a
// purchase on another panel), and leaves a completed track's look alone.
#pragma once

#include <string>

#include "economy/upgrade_ui_data.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class UpgradeAffordability : public Component {
 public:
  // The panel whose cost is read; its image and cost text are restyled.
  Ref<UpgradeUIData> panel;
  std::string currencyId = "cash";
  // Multiplies the button's colour while the step is out of reach.
  Colour dimmedTint{0.55f, 0.55f, 0.6f, 0.85f};
  Colour warningCostColour{1.0f, 0.38f, 0.3f, 1.0f};

  // Whether the dimmed look is on.
  bool Unaffordable() const { return unaffordable_; }

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<UpgradeAffordability>& s);

 private:
  void Refresh();

  Colour imageColour_{1.0f};
  Colour costColour_{1.0f};
  bool captured_ = false;
  bool unaffordable_ = false;
  int lastBalance_ = -1;
  std::string lastCost_;
  bool lastMaxed_ = false;
};

}  // namespace sky
