// The currency bar's authored references.
#include "economy/currency_bar.h"

namespace sky {

SKY_COMPONENT(CurrencyBar)

void CurrencyBar::Describe(Schema<CurrencyBar>& s) {
  s.Field("currencyIcon", &CurrencyBar::currencyIcon);
  s.Field("currencyText", &CurrencyBar::currencyText);
}

}  // namespace sky
