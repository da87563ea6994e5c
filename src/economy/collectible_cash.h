// A cash pick-up: the pick-up's effects plus its amount added to the round's cash.
#pragma once

#include <cstdint>

#include "economy/collectible.h"

namespace sky {

class CollectibleCash : public Collectible {
 public:
  int32_t cash = 5;

  void Collect(Collider* other) override;

  static void Describe(Schema<CollectibleCash>& s);
};

}  // namespace sky
