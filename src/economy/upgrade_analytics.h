// The analytics report of a bought upgrade, as the upgrade shop sees it.
// AnalyticsManager (flow/) is the one implementation; the shop reaches it
// through this face without including the manager above it.
#pragma once

#include "economy/upgrades_manager.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace sky {

class UpgradeAnalytics : public Component {
 public:
  // The analytics manager of the persistent root (set when it wakes).
  static inline Ref<UpgradeAnalytics> Current;

  // A design event naming the level, the track and the steps now bought.
  virtual void Upgrade(UpgradesManager::UpgradeTypes upgradeType, int upgradeLevel) = 0;
};

}  // namespace sky
