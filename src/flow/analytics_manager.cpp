// Analytics reports of the game start, level starts and ends, and upgrades.
#include "flow/analytics_manager.h"

#include <fmt/format.h>

#include "util/player_pref_keys.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/store.h"

namespace sky {

// Reports game start, level starts and ends, and upgrades to analytics, with a log line beside
// each report. LevelManager calls OnLevelStart after a load, which stores the level number that
// Upgrade later puts into its event name. RoundManager calls OnLevelEnd once per round, while the
// saved level and attempt still describe that round.
SKY_COMPONENT(AnalyticsManager)

void AnalyticsManager::Describe(Schema<AnalyticsManager>& s) {
  s.Method("OnLevelStart", &AnalyticsManager::OnLevelStart);
  s.Method("OnLevelEnd", &AnalyticsManager::OnLevelEnd);
}

void AnalyticsManager::OnWake() {
  Instance = this;
  Current = this;
}

void AnalyticsManager::OnBegin() {
  analytics::GameStart();
  log::Info("<color=yellow> [Analysis Event] GameStart </color>");
}

void AnalyticsManager::OnLevelStart(int _level) {
  curLoadedLevel = _level;
  log::Info("<color=yellow> [Analysis Event] LevelStart: level{} </color>", _level);
  const int attempt = store::GetInt(PlayerPrefKeys::AttemptNumber, 1);
  analytics::LevelStart(_level, attempt);
}

void AnalyticsManager::OnLevelEnd(bool won) {
  // Read from the store, not from curLoadedLevel. RoundManager::EndRound calls this before it
  // changes AttemptNumber, so the attempt reported is the one just played.
  const int level = store::GetInt(PlayerPrefKeys::CurrentLevel, 1);
  const std::string name = fmt::format("level{}", level);
  const int attempt = store::GetInt(PlayerPrefKeys::AttemptNumber, 1);
  if (won) {
    log::Info("<color=yellow> [Analysis Event] LevelComplete: {} </color>", name);
    analytics::LevelComplete(level, attempt);
  } else {
    log::Info("<color=yellow> [Analysis Event] LevelFail: {} </color>", name);
    analytics::LevelFail(level, attempt);
  }
}

void AnalyticsManager::Upgrade(UpgradesManager::UpgradeTypes upgradeType, int upgradeLevel) {
  // A type other than Jump or Cash is reported as Trampoline.
  const char* track = "Trampoline";
  if (upgradeType == UpgradesManager::UpgradeTypes::Jump) track = "Jump";
  if (upgradeType == UpgradesManager::UpgradeTypes::Cash) track = "Cash";
  // A Cash upgrade to 3 in level 5 gives "Upgrade:Level5:Cash:UL_3"; before the first OnLevelStart
  // the level part is Level0.
  const std::string name = fmt::format("Upgrade:Level{}:{}:UL_{}", curLoadedLevel, track, upgradeLevel);
  analytics::DesignEvent(name);
  log::Info("<color=yellow> [Analysis Event]: {} </color>", name);
}

}  // namespace sky
