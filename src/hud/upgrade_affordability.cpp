// UpgradeAffordability: the dimmed look of a step the wallet cannot pay.
#include "hud/upgrade_affordability.h"

#include <charconv>

#include "platform/log.h"
#include "platform/store.h"

namespace sky {

// OnBegin records the colours of the button image and the cost text; from then on each frame
// checks the stored balance against the price read from that text. Each restyle starts from the
// recorded colours, so the tint does not build up. If the panel is incomplete at begin, captured_
// stays false and frames do nothing.
SKY_COMPONENT(UpgradeAffordability)

void UpgradeAffordability::Describe(Schema<UpgradeAffordability>& s) {
  s.Field("panel", &UpgradeAffordability::panel);
  s.Field("currencyId", &UpgradeAffordability::currencyId);
  s.Field("dimmedTint", &UpgradeAffordability::dimmedTint);
  s.Field("warningCostColour", &UpgradeAffordability::warningCostColour);
}

void UpgradeAffordability::OnBegin() {
  const UpgradeUIData* data = panel.Get();
  if (!data || !data->upgradeIMG || !data->costTxt) {
    log::Error(
        "UpgradeAffordability on \"{}\": expected a panel with a button image and a cost text",
        Object().name);
    return;
  }
  imageColour_ = data->upgradeIMG->colour;
  costColour_ = data->costTxt->colour;
  captured_ = true;
  Refresh();
}

void UpgradeAffordability::OnFrame() {
  if (captured_) Refresh();
}

void UpgradeAffordability::Refresh() {
  const UpgradeUIData* data = panel.Get();
  UIImage* image = data ? data->upgradeIMG.Get() : nullptr;
  UIText* cost = data ? data->costTxt.Get() : nullptr;
  if (!image || !cost) return;
  // A completed track hides its price; the maxed look is the panel's own.
  const bool maxed = !cost->Object().ActiveInHierarchy();
  const int balance = store::GetInt(currencyId.c_str(), 0);
  // Colours are written only after a change in balance, price text or maxed state.
  if (balance == lastBalance_ && maxed == lastMaxed_ && cost->Text() == lastCost_) return;
  lastBalance_ = balance;
  lastMaxed_ = maxed;
  lastCost_ = cost->Text();

  int price = 0;
  const char* begin = lastCost_.data();
  // The number must stand at the very start of the text. A text such as "MAX" does not parse, and
  // the step then counts as affordable.
  const bool parsed = std::from_chars(begin, begin + lastCost_.size(), price).ec == std::errc{};
  // A balance equal to the price is enough.
  unaffordable_ = !maxed && parsed && balance < price;
  image->colour = unaffordable_ ? imageColour_ * dimmedTint : imageColour_;
  cost->SetColour(unaffordable_ ? warningCostColour : costColour_);
}

}  // namespace sky
