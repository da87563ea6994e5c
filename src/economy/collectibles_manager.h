// The round's collected cash: per forward jump and from cash pick-ups.
#pragma once

#include <cstdint>

#include "economy/upgrades_manager.h"
#include "platform/schema.h"
#include "util/round_control.h"

namespace sky {

class CollectiblesManager : public Component {
 public:
  static inline Ref<CollectiblesManager> Instance;

  // Cash per forward jump while no cash upgrade is bought.
  int32_t perJumpCash = 1;
  int32_t collectedCashInRound = 0;
  Ref<RoundControl> roundManager;
  Ref<UpgradesManager> upgradesManager;

  void CashCollected(int amount);
  // One forward jump's cash: the bought cash step's value, truncated, in
  // place of perJumpCash.
  void PerJumpCashCollected();
  int GetCollectedCash() const { return collectedCashInRound; }

  void OnWake() override;
  void OnBegin() override;

  static void Describe(Schema<CollectiblesManager>& s);
};

}  // namespace sky
