// One round of a level: the start screen, the single end of the round, the
// attempt counter, the delayed end screen and leaving the level.
#pragma once

#include <functional>

#include "platform/events.h"
#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "util/round_control.h"

namespace sky {

class DistanceBar;
class TravelDistance;

class RoundManager : public RoundControl {
 public:
  static inline Ref<RoundManager> Instance;

  Ref<UIElementGroup> roundStartScreen_UIEG;
  float uiDelay = 1.25f;
  Ref<UIElementGroup> roundEndScreenUIEG;
  Ref<UIElement> highScoreUIE;
  Ref<TravelDistance> travelDistance;
  Ref<DistanceBar> roundEndDistanceBar;
  Ref<UIText> collectedCashText;
  bool roundWon = false;
  bool roundEnded = false;

  void StartRound();
  void EndRound(bool won) override;
  bool RoundEnded() const override { return roundEnded; }
  void ShowRoundUI();
  void Next();
  void RecordBroken();

  // What the round reported, for the program's round summary.
  struct Summary {
    int scene = -1;
    int level = 0;
    int attempt = 0;
    bool won = false;
    double startTime = 0.0;  // scaled time of the start control
    double endTime = 0.0;    // scaled time of the end of the round
    bool started = false;
    bool newBest = false;
    int cash = 0;  // the round's collected cash, paid in at the end screen
  };
  const Summary& GetSummary() const { return summary_; }
  // Called when a round is left through the next control, after the level
  // manager has saved the level's progress (the program prints its round
  // line from here).
  static inline std::function<void(const RoundManager&)> roundLeftObserver;

  void OnWake() override;
  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<RoundManager>& s);

 private:
  void LeaveLevel();

  Summary summary_;
  bool startPressed_ = false;
  bool nextPressed_ = false;
};

}  // namespace sky
