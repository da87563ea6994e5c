// Counts a cash pick-up's amount into the round's collected cash.
#include "economy/collectible_cash.h"

#include "economy/collectibles_manager.h"

namespace sky {

SKY_COMPONENT(CollectibleCash)

void CollectibleCash::Describe(Schema<CollectibleCash>& s) {
  DescribeFields(s);
  s.Field("cash", &CollectibleCash::cash);
}

void CollectibleCash::Collect(Collider* other) {
  Collectible::Collect(other);
  // A touch during the end-of-round delay would otherwise still raise the
  // count that the end screen pays in.
  if (RoundIsOver()) return;
  if (CollectiblesManager* manager = CollectiblesManager::Instance.Get()) manager->CashCollected(cash);
}

}  // namespace sky
