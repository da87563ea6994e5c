// Adds up the cash of one round.
#include "economy/collectibles_manager.h"

namespace sky {

// Keeps the round's cash count, which starts again from zero at begin; pick-ups and forward jumps
// both add to it through CashCollected.
SKY_COMPONENT(CollectiblesManager)

void CollectiblesManager::Describe(Schema<CollectiblesManager>& s) {
  s.Field("perJumpCash", &CollectiblesManager::perJumpCash);
  s.Method("CashCollected", &CollectiblesManager::CashCollected);
}

void CollectiblesManager::OnWake() { Instance = this; }

void CollectiblesManager::OnBegin() {
  roundManager = RoundControl::Current;
  upgradesManager = UpgradesManager::Instance;
  collectedCashInRound = 0;
}

void CollectiblesManager::CashCollected(int amount) { collectedCashInRound += amount; }

void CollectiblesManager::PerJumpCashCollected() {
  const UpgradesManager* upgrades = upgradesManager.Get();
  const UpgradesManager::Upgrade* step = upgrades ? upgrades->GetCurrentCashUpgrade() : nullptr;
  // A null step, whether from a missing upgrades manager or from no current upgrade, pays
  // perJumpCash; a step value of 2.9 pays 2.
  CashCollected(step ? static_cast<int>(step->upgradeValue) : perJumpCash);
}

}  // namespace sky
