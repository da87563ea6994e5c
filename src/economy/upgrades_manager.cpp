// Buying upgrade steps with cash, the saved step counts and the track panels.
#include "economy/upgrades_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "economy/currency_manager.h"
#include "economy/upgrade_analytics.h"
#include "platform/log.h"
#include "platform/store.h"
#include "util/player_pref_keys.h"

namespace sky {

// Each track is described by a Track of references to its steps, count, panel, sound and save key,
// so buying and painting are written once for all three. OnWake loads the saved counts and paints
// the panels; a purchase runs through Buy, which charges the wallet, raises the count, repaints
// and saves. A count is both the number of steps bought and the index of the next one to buy.
// Calculate stands apart from play and only refills the values of the cash steps.
SKY_COMPONENT(UpgradesManager)

using K = PlayerPrefKeys;

void UpgradesManager::Upgrade::Describe(Schema<Upgrade>& s) {
  s.Field("upgradeValue", &Upgrade::upgradeValue);
  s.Field("scoreValue", &Upgrade::scoreValue);
  s.Field("cost", &Upgrade::cost).NonNegative();
}

void UpgradesManager::Describe(Schema<UpgradesManager>& s) {
  s.Field("firstCashUpgradeValue", &UpgradesManager::firstCashUpgradeValue);
  s.Field("steps", &UpgradesManager::steps);
  s.Field("percentage", &UpgradesManager::percentage);
  s.Field("trampolineUpgrades", &UpgradesManager::trampolineUpgrades);
  s.Field("trampolineUiData", &UpgradesManager::trampolineUiData);
  s.Field("jumpUpgrades", &UpgradesManager::jumpUpgrades);
  s.Field("jumpUiData", &UpgradesManager::jumpUiData);
  s.Field("cashUpgrades", &UpgradesManager::cashUpgrades);
  s.Field("cashUiData", &UpgradesManager::cashUiData);
  s.Field("trampolineUpgradeSFX", &UpgradesManager::trampolineUpgradeSFX);
  s.Field("jumpUpgradeSFX", &UpgradesManager::jumpUpgradeSFX);
  s.Field("cashUpgradeSFX", &UpgradesManager::cashUpgradeSFX);
  s.Method("UpgradeTrampoline", &UpgradesManager::UpgradeTrampoline);
  s.Method("UpgradeJump", &UpgradesManager::UpgradeJump);
  s.Method("UpgradeCash", &UpgradesManager::UpgradeCash);
  s.Method("ResetUpgrades", &UpgradesManager::ResetUpgrades);
  s.Command("Calculate", &UpgradesManager::Calculate, "Set Cash Upgrades");
}

// The Track refers to this manager's own members, so a change made through it lands in the
// manager, and it must not outlive it.
UpgradesManager::Track UpgradesManager::TrampolineTrack() {
  return {trampolineUpgrades, trampolineUpgradeIndex, trampolineUiData, trampolineUpgradeSFX,
          UpgradeTypes::Trampoline, K::TrampolineUpgradeIndex};
}
UpgradesManager::Track UpgradesManager::JumpTrack() {
  return {jumpUpgrades, jumpUpgradeIndex, jumpUiData, jumpUpgradeSFX, UpgradeTypes::Jump, K::JumpUpgradeIndex};
}
UpgradesManager::Track UpgradesManager::CashTrack() {
  return {cashUpgrades, cashUpgradeIndex, cashUiData, cashUpgradeSFX, UpgradeTypes::Cash, K::CashUpgradeIndex};
}

int32_t UpgradesManager::ReadCount(std::string_view key, size_t length) {
  // A count saved against a longer track (or a damaged store) must not
  // index past this level's track.
  const int stored = store::GetInt(key, 0);
  // With 5 steps, a stored 7 becomes 5 (complete) and a stored -2 becomes 0. The store itself is
  // not corrected here.
  return std::clamp(stored, 0, static_cast<int>(length));
}

void UpgradesManager::OnWake() {
  Instance = this;
  // The counts must be in place before the panels are painted from them below.
  trampolineUpgradeIndex = ReadCount(K::TrampolineUpgradeIndex, trampolineUpgrades.size());
  jumpUpgradeIndex = ReadCount(K::JumpUpgradeIndex, jumpUpgrades.size());
  cashUpgradeIndex = ReadCount(K::CashUpgradeIndex, cashUpgrades.size());
  UpdateTrampolineUI();
  UpdateJumpUI();
  UpdateCashUI();
}

const UpgradesManager::Upgrade* UpgradesManager::Current(const std::vector<Upgrade>& track, int32_t index) {
  // The count is one ahead of the last step bought: a count of 3 gives track[2], and 0 gives
  // nullptr.
  if (index <= 0 || static_cast<size_t>(index) > track.size()) return nullptr;
  return &track[static_cast<size_t>(index) - 1];
}

const UpgradesManager::Upgrade* UpgradesManager::GetCurrentTrampolineUpgrade() const {
  return Current(trampolineUpgrades, trampolineUpgradeIndex);
}
const UpgradesManager::Upgrade* UpgradesManager::GetCurrentJumpUpgrade() const {
  return Current(jumpUpgrades, jumpUpgradeIndex);
}
const UpgradesManager::Upgrade* UpgradesManager::GetCurrentCashUpgrade() const {
  return Current(cashUpgrades, cashUpgradeIndex);
}

void UpgradesManager::UpdateUI(const Track& track) {
  UpgradeUIData* panel = track.panel.Get();
  if (!panel) return;
  const auto i = static_cast<size_t>(track.index);
  // With 5 steps, a count of 2 shows level 3 at the cost of steps[2]; a count of 5 shows level 5
  // as complete. An empty track counts as complete too.
  if (i >= track.steps.size()) {
    panel->UpdateUI(track.index, 0, true);
  } else {
    panel->UpdateUI(track.index + 1, track.steps[i].cost, false);
  }
}

void UpgradesManager::UpdateTrampolineUI() { UpdateUI(TrampolineTrack()); }
void UpgradesManager::UpdateJumpUI() { UpdateUI(JumpTrack()); }
void UpgradesManager::UpdateCashUI() { UpdateUI(CashTrack()); }

void UpgradesManager::Buy(const Track& track) {
  // A complete track leaves before any cash is taken, which also keeps the index below in range.
  if (static_cast<size_t>(track.index) >= track.steps.size()) return;
  const Upgrade& step = track.steps[static_cast<size_t>(track.index)];
  CurrencyManager* wallet = CurrencyManager::Instance.Get();
  // The charge is the last condition that can stop the purchase, so once cash is taken the step is
  // always granted.
  if (!wallet || !wallet->DeductCurrency("cash", step.cost)) return;
  // The count has not been raised yet, so the first purchase reports 1.
  if (UpgradeAnalytics* analytics = UpgradeAnalytics::Current.Get()) analytics->Upgrade(track.type, track.index + 1);
  if (SFXManager* sfx = SFXManager::Instance.Get()) sfx->PlayClip(track.sound);
  // The Track is const, but its index is a reference, so this raises the manager's own count.
  // UpdateUI and the save below rely on the new value.
  ++track.index;
  UpdateUI(track);
  store::SetInt(track.key, track.index);
  // Also persists the balance the purchase just lowered.
  store::Flush();
}

void UpgradesManager::UpgradeTrampoline() { Buy(TrampolineTrack()); }
void UpgradesManager::UpgradeJump() { Buy(JumpTrack()); }
void UpgradesManager::UpgradeCash() { Buy(CashTrack()); }

// The counts in memory stay as they are, so the getters keep returning the bought steps until
// OnWake reads the zeros.
void UpgradesManager::ResetUpgrades() {
  store::SetInt(K::TrampolineUpgradeIndex, 0);
  store::SetInt(K::JumpUpgradeIndex, 0);
  store::SetInt(K::CashUpgradeIndex, 0);
  store::Flush();
}

void UpgradesManager::Calculate() {
  if (steps == 0) {
    log::Error("Set Cash Upgrades: steps is 0; the growth divides by it, so the cash track was left as it was.");
    return;
  }
  if (cashUpgrades.empty()) return;
  cashUpgrades[0].upgradeValue = static_cast<float>(firstCashUpgradeValue);
  const float s = static_cast<float>(steps);
  // Each value builds on the rounded one before it, so the order matters and rounding carries
  // forward. With the defaults, 10 gives a = 80, b = 4, c = 14; then 14 gives 19.6, stored as 20,
  // and 20 gives 28. Since steps multiplies and then divides, it changes the result by no more
  // than float rounding.
  for (size_t i = 1; i < cashUpgrades.size(); ++i) {
    const float p = cashUpgrades[i - 1].upgradeValue;
    const float a = percentage * (p * s) / 100.0f;
    const float b = a / s;
    const float c = b + p;
    if (i == 1) log::Info("{} {} {}", a, b, c);
    cashUpgrades[i].upgradeValue = std::nearbyint(c);
  }
}

}  // namespace sky
