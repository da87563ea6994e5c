// The level order: the start-up choice, asynchronous loads behind the
// loading screen, and the progress written when a level ends.
#pragma once

#include "platform/events.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "util/level_control.h"

namespace sky {

class LevelManager : public LevelControl {
 public:
  static inline Ref<LevelManager> Instance;

  int firstLevelIndex = 2;
  int lastLevelIndex = 2;
  int tutorialLevelIndex = 1;
  Ref<UIElementGroup> loadingScreenUIEG;
  Ref<UIImage> loadingBarFillIMG;

  Event<int> OnLevelStart;
  Event<bool> OnLevelEnd;

  void LoadLevel(int sceneIndex);
  void NextLevel();
  void ReloadCurrentScene();
  void LoadFirstLevel();
  void LoadTutorialLevel();
  void FinishedTutorialLevel();
  bool IsTutorialLevel() const override;
  int GetCurLevel() const;
  void UpdateProgressToNewVersion();
  void ResetCycle();
  void OnLevelStarted(int level);
  void OnLevelFinished(bool won);

  // 30 frames per second below 1024 MB, 40 below 2048 MB, 60 from there.
  static int FrameRateForMemory(int megabytes);

  void OnWake() override;
  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<LevelManager>& s);

 private:
  Routine C_Loading(int sceneIndex);
  // The stored level to load, or the first level when the stored one is
  // not a level of this build.
  int StoredLevelIndex() const;
  void ChooseStartScene();

  RoutineHandle loadingEnumerator;
  bool listening_ = false;
};

}  // namespace sky
