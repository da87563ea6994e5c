// The round's start, its single end, the end screen and leaving the level.
#include "flow/round_manager.h"

#include "economy/collectibles_manager.h"
#include "economy/currency_manager.h"
#include "economy/upgrades_manager.h"
#include "feedback/game_settings_manager.h"
#include "flight/travel_distance.h"
#include "flow/analytics_manager.h"
#include "flow/level_manager.h"
#include "hud/distance_bar.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky {

SKY_COMPONENT(RoundManager)

using K = PlayerPrefKeys;

void RoundManager::Describe(Schema<RoundManager>& s) {
  s.Field("roundStartScreen_UIEG", &RoundManager::roundStartScreen_UIEG);
  s.Field("uiDelay", &RoundManager::uiDelay).NonNegative();
  s.Field("roundEndScreenUIEG", &RoundManager::roundEndScreenUIEG);
  s.Field("highScoreUIE", &RoundManager::highScoreUIE);
  s.Field("travelDistance", &RoundManager::travelDistance);
  s.Field("roundEndDistanceBar", &RoundManager::roundEndDistanceBar);
  s.Field("collectedCashText", &RoundManager::collectedCashText);
  s.Method("StartRound", &RoundManager::StartRound);
  s.Method("EndRound", &RoundManager::EndRound);
  s.Method("ShowRoundUI", &RoundManager::ShowRoundUI);
  s.Method("Next", &RoundManager::Next);
  s.Method("RecordBroken", &RoundManager::RecordBroken);
}

void RoundManager::OnWake() {
  Instance = this;
  Current = this;
}

void RoundManager::OnBegin() {
  if (UIElementGroup* start = roundStartScreen_UIEG.Get()) start->Show();
  if (DistanceBar* bar = roundEndDistanceBar.Get()) bar->OnNewHighscoreSet.Add(this, &RoundManager::RecordBroken);
}

void RoundManager::StartRound() {
  // The start control can be pressed again while its screen fades out.
  if (startPressed_) return;
  startPressed_ = true;
  summary_.started = true;
  summary_.startTime = clock::Now();
  if (GameSettingsManager* settings = GameSettingsManager::Instance.Get()) settings->SetHeader(false, false);
  if (UIElementGroup* start = roundStartScreen_UIEG.Get()) start->Hide();
  OnRoundStart.Raise();
}

void RoundManager::EndRound(bool won) {
  if (roundEnded) return;
  roundEnded = true;
  roundWon = won;
  After(uiDelay, [this] { ShowRoundUI(); });

  const Scene* scene = World::Current().ActiveScene();
  summary_.scene = scene ? scene->BuildIndex() : -1;
  summary_.level = store::GetInt(K::CurrentLevel, 1);
  summary_.attempt = store::GetInt(K::AttemptNumber, 1);
  summary_.won = won;
  summary_.endTime = clock::Now();
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get()) analytics->OnLevelEnd(won);

  store::SetInt(K::AttemptNumber, won ? 1 : store::PlusOne(store::GetInt(K::AttemptNumber, 1)));
  store::Flush();
}

void RoundManager::ShowRoundUI() {
  if (GameSettingsManager* settings = GameSettingsManager::Instance.Get()) settings->SetHeader(true, false);
  OnRoundEnd.Raise(roundWon);
  if (CollectiblesManager* collectibles = CollectiblesManager::Instance.Get()) {
    const int cash = collectibles->collectedCashInRound;
    summary_.cash = cash;
    if (UIText* text = collectedCashText.Get()) text->SetText(std::to_string(cash));
    if (CurrencyManager* wallet = CurrencyManager::Instance.Get()) wallet->AddCurrency("cash", cash, true);
  }
  if (UIElementGroup* end = roundEndScreenUIEG.Get()) end->Show();
}

void RoundManager::Next() {
  // A second press while the end screen fades would load the level twice.
  if (nextPressed_) return;
  nextPressed_ = true;
  LeaveLevel();
  // Told only now: the level manager has written and flushed the level's
  // progress, so a round reported as left is a round saved (a kill right
  // after the report loses nothing that it claimed).
  if (roundLeftObserver) roundLeftObserver(*this);
}

void RoundManager::LeaveLevel() {
  // The upgrades' reset, the balance and the level's progress are saved
  // together: one write, and never half of it.
  store::FlushGroup saveOnce;
  LevelManager* levels = LevelManager::Instance.Get();
  if (!roundWon) {
    if (levels) levels->OnLevelEnd.Raise(false);
    return;
  }
  store::SetFloat(K::currentMaxScore, 0.0f);
  if (UpgradesManager* upgrades = UpgradesManager::Instance.Get()) upgrades->ResetUpgrades();
  if (!levels) return;
  if (levels->IsTutorialLevel()) {
    levels->FinishedTutorialLevel();
  } else {
    levels->OnLevelEnd.Raise(true);
  }
}

void RoundManager::RecordBroken() {
  summary_.newBest = true;
  if (UIElement* badge = highScoreUIE.Get()) badge->Show();
}

void RoundManager::OnDisabled() {
  OnRoundStart.RemoveAllListeners();
  OnRoundEnd.RemoveAllListeners();
  if (DistanceBar* bar = roundEndDistanceBar.Get()) bar->OnNewHighscoreSet.Remove(this, &RoundManager::RecordBroken);
}

}  // namespace sky
