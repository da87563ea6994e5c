// One currency's definition: its id (the balance's save key), start amount and cap.
#pragma once

#include <cstdint>
#include <string>

#include "platform/schema.h"

namespace sky {

// Authored as a record in the currency manager's list; no behaviour.
struct Currency {
  // The save key of the balance and the key of the manager's map.
  std::string id;
  // The balance assumed while nothing is stored under `id`.
  int32_t startAmount = 0;
  // Additions are clamped to maxCap when set.
  bool isCapped = false;
  int32_t maxCap = 0;

  const std::string& GetID() const { return id; }
  int GetStartAmount() const { return startAmount; }
  bool IsCapped() const { return isCapped; }
  int GetMaxCap() const { return maxCap; }

  static void Describe(Schema<Currency>& s);
};

}  // namespace sky
