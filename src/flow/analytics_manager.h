// Turns the game's progress into analytics reports and matching log lines.
#pragma once

#include "economy/upgrade_analytics.h"
#include "platform/ref.h"
#include "platform/schema.h"

namespace sky {

class AnalyticsManager : public UpgradeAnalytics {
 public:
  static inline Ref<AnalyticsManager> Instance;

  int curLoadedLevel = 0;

  void OnLevelStart(int _level);
  void OnLevelEnd(bool won);
  void Upgrade(UpgradesManager::UpgradeTypes upgradeType, int upgradeLevel) override;

  void OnWake() override;
  void OnBegin() override;

  static void Describe(Schema<AnalyticsManager>& s);
};

}  // namespace sky
