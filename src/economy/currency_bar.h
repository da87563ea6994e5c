// The HUD bar of one currency: the icon that pay-in units fly to and the balance text.
#pragma once

#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class CurrencyBar : public Component {
 public:
  // Where flying units land; punched in scale on every arrival.
  Ref<UIRect> currencyIcon;
  // The balance as plain decimal digits; the roll-up parses it back.
  Ref<UIText> currencyText;

  static void Describe(Schema<CurrencyBar>& s);
};

}  // namespace sky
