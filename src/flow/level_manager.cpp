// The level order and scene loading behind the loading screen.
#include "flow/level_manager.h"

#include <algorithm>

#include "flow/analytics_manager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky {

// Chooses which scene to play, loads it behind the loading screen and writes progress when a level
// is won. In build scene 0 OnBegin picks the start scene; LoadLevel runs C_Loading, which raises
// OnLevelStart once the scene is in. RoundManager raises OnLevelEnd as a round is left, and
// OnLevelFinished stores the next LevelIndex before NextLevel loads whatever is stored. LevelIndex
// is a scene's place in the build and CurrentLevel the player's level number; the two drift apart
// once the order starts over.
SKY_COMPONENT(LevelManager)

using K = PlayerPrefKeys;

void LevelManager::Describe(Schema<LevelManager>& s) {
  s.Field("firstLevelIndex", &LevelManager::firstLevelIndex);
  s.Field("lastLevelIndex", &LevelManager::lastLevelIndex);
  s.Field("tutorialLevelIndex", &LevelManager::tutorialLevelIndex);
  s.Field("loadingScreenUIEG", &LevelManager::loadingScreenUIEG);
  s.Field("loadingBarFillIMG", &LevelManager::loadingBarFillIMG);
  s.Field("OnLevelStart", &LevelManager::OnLevelStart);
  s.Field("OnLevelEnd", &LevelManager::OnLevelEnd);
  s.Validate([](const LevelManager& m, const auto& report) {
    const int scenes = World::Current().SceneCount();
    // Scene 0 is not accepted as a level: it is where OnBegin chooses the start scene, so loading
    // it as one would lead back into that choice.
    auto isLevel = [&](int index) { return index >= 1 && index < scenes; };
    if (m.firstLevelIndex > m.lastLevelIndex)
      report("lastLevelIndex", "expected lastLevelIndex to be at least firstLevelIndex");
    if (!isLevel(m.firstLevelIndex) || !isLevel(m.lastLevelIndex))
      report("firstLevelIndex", fmt::format("expected the level indices within the build's scenes 1 to {}", scenes - 1));
    if (!isLevel(m.tutorialLevelIndex))
      report("tutorialLevelIndex", fmt::format("expected a scene index from 1 to {}", scenes - 1));
  });
  s.Method("LoadLevel", &LevelManager::LoadLevel);
  s.Method("NextLevel", &LevelManager::NextLevel);
  s.Method("ReloadCurrentScene", &LevelManager::ReloadCurrentScene);
  s.Method("LoadFirstLevel", &LevelManager::LoadFirstLevel);
  s.Method("LoadTutorialLevel", &LevelManager::LoadTutorialLevel);
  s.Method("FinishedTutorialLevel", &LevelManager::FinishedTutorialLevel);
  s.Method("ResetCycle", &LevelManager::ResetCycle);
}

int LevelManager::FrameRateForMemory(int megabytes) {
  if (megabytes < 1024) return 30;
  if (megabytes < 2048) return 40;
  return 60;
}

void LevelManager::OnWake() {
  Instance = this;
  Current = this;
  device::SetTargetFrameRate(FrameRateForMemory(device::SystemMemoryMB()));
}

void LevelManager::OnBegin() {
  // The flag keeps a repeated OnBegin from adding the handlers twice, which would advance the
  // level number twice for one win.
  if (!listening_) {
    OnLevelStart.Add(this, &LevelManager::OnLevelStarted);
    OnLevelEnd.Add(this, &LevelManager::OnLevelFinished);
    listening_ = true;
  }
  const Scene* scene = World::Current().ActiveScene();
  // A level scene opened directly has another build index and stays as it is, with no load started
  // here.
  if (scene && scene->BuildIndex() == 0) ChooseStartScene();
}

void LevelManager::OnDisabled() {
  if (!listening_) return;
  OnLevelStart.Remove(this, &LevelManager::OnLevelStarted);
  OnLevelEnd.Remove(this, &LevelManager::OnLevelFinished);
  listening_ = false;
}

void LevelManager::ChooseStartScene() {
  // Either sign is enough to skip the tutorial: the finished flag, or a level number already past
  // 1.
  const bool played = store::GetInt(K::FinishedTutorialLevel, 0) != 0 || store::GetInt(K::CurrentLevel, 1) > 1;
  if (!played) {
    LoadLevel(tutorialLevelIndex);
    return;
  }
  // Read before UpdateProgressToNewVersion clears the store, since the load below still needs it.
  const int s = store::GetInt(K::LastSavedLevelIndex, 0);
  // True when the player finished the level order in a build that had fewer levels. With 5 saved
  // as the last index and lastLevelIndex now 8, play resumes at scene 6 instead of repeating old
  // levels.
  if (store::GetInt(K::PlayerFinishedTheDemo, 0) >= 1 && s < lastLevelIndex) {
    UpdateProgressToNewVersion();
    LoadLevel(s + 1);
    return;
  }
  LoadLevel(StoredLevelIndex());
}

int LevelManager::StoredLevelIndex() const {
  const int index = store::GetInt(K::LevelIndex, firstLevelIndex);
  // The saved index can outlive the build that wrote it, so it is checked against both the level
  // range and the scene count before a load uses it.
  if (index >= firstLevelIndex && index <= lastLevelIndex && index < World::Current().SceneCount()) return index;
  log::Error("The saved level index {} is not a level of this build; loading the first level", index);
  return firstLevelIndex;
}

void LevelManager::LoadLevel(int sceneIndex) {
  if (UIElementGroup* screen = loadingScreenUIEG.Get()) screen->Show();
  // Ends the routine of an earlier request, so that two routines do not both drive the bar and
  // announce a level start.
  Stop(loadingEnumerator);
  loadingEnumerator = Run(C_Loading(sceneIndex));
}

Routine LevelManager::C_Loading(int sceneIndex) {
  OnLoadStart.Raise();
  if (UIImage* bar = loadingBarFillIMG.Get()) bar->SetFillAmount(0.0f);
  co_await WaitSeconds{0.5};
  std::shared_ptr<LoadOperation> load = World::Current().LoadSceneAsync(sceneIndex);
  while (!load->done) {
    // Progress of 0.9 counts as a full bar: 0.45 fills half of it, and the clamp holds anything
    // above 0.9 at 1.
    if (UIImage* bar = loadingBarFillIMG.Get()) bar->SetFillAmount(std::clamp(load->progress / 0.9f, 0.0f, 1.0f));
    co_await NextFrame{};
  }
  if (load->failed) {
    // Announcing a level that never loaded would report a start that did
    // not happen; the loading screen stays up over the scene that is left.
    log::Error("Scene {} did not load: {}", sceneIndex, load->error);
    co_return;
  }
  OnLoadEnd.Raise();
  if (UIElementGroup* screen = loadingScreenUIEG.Get()) screen->Hide();
  // Raised after the load has succeeded, and with the player's level number rather than
  // sceneIndex.
  OnLevelStart.Raise(store::GetInt(K::CurrentLevel, 1));
}

// Does not advance by itself: it loads the stored index, so after a win the new index must be
// written first.
void LevelManager::NextLevel() { LoadLevel(StoredLevelIndex()); }
void LevelManager::ReloadCurrentScene() { NextLevel(); }
void LevelManager::LoadFirstLevel() { LoadLevel(firstLevelIndex); }
void LevelManager::LoadTutorialLevel() { LoadLevel(tutorialLevelIndex); }

// Takes the place of OnLevelFinished for the tutorial, so winning it does not raise CurrentLevel:
// numbered play begins at level 1 in the first level's scene. The flag set here makes
// ChooseStartScene pass over the tutorial from then on.
void LevelManager::FinishedTutorialLevel() {
  store::SetInt(K::FinishedTutorialLevel, 1);
  store::SetInt(K::LevelIndex, firstLevelIndex);
  store::SetInt(K::CurrentLevel, 1);
  store::Flush();
  NextLevel();
}

bool LevelManager::IsTutorialLevel() const {
  const Scene* scene = World::Current().ActiveScene();
  return scene && scene->BuildIndex() == tutorialLevelIndex;
}

int LevelManager::GetCurLevel() const { return store::GetInt(K::CurrentLevel, 1); }

void LevelManager::UpdateProgressToNewVersion() {
  log::Info("<color=cyan> Update detected! </color>");
  // Everything to be kept is read before the Clear below; a key missing from this list is lost.
  // PlayerFinishedTheDemo is dropped this way, so the next start takes the ordinary path and
  // finishing the longer order can be recorded again.
  const int a = store::GetInt(K::LastSavedLevelIndex, 0);
  const int b = store::GetInt(K::LastSavedLevel, 0);
  const int finishedTutorial = store::GetInt(K::FinishedTutorialLevel, 0);
  const int music = store::GetInt(K::MusicState, 0);
  const int sfx = store::GetInt(K::SFXState, 0);
  const int rated = store::GetInt(K::PlayerRatedTheGame, 0);
  const int movement = store::GetInt(K::MovementTutorialCompleted, 0);
  store::Clear();
  store::SetInt(K::LevelIndex, store::PlusOne(a));
  store::SetInt(K::CurrentLevel, store::PlusOne(b));
  store::SetInt(K::FinishedTutorialLevel, finishedTutorial);
  store::SetInt(K::MusicState, music);
  store::SetInt(K::SFXState, sfx);
  store::SetInt(K::PlayerRatedTheGame, rated);
  store::SetInt(K::MovementTutorialCompleted, movement);
}

// CurrentLevel is left alone, so the level number keeps counting while the scenes start over.
void LevelManager::ResetCycle() {
  store::SetInt(K::ThanksForPlayingPopup, 1);
  store::SetInt(K::LevelIndex, firstLevelIndex);
}

void LevelManager::OnLevelStarted(int level) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get()) analytics->OnLevelStart(level);
}

void LevelManager::OnLevelFinished(bool won) {
  if (won) {
    const Scene* scene = World::Current().ActiveScene();
    // Without an active scene this is -1 and a win stores index 0, which StoredLevelIndex replaces
    // with the first level when levels start at 1 or above.
    const int idx = scene ? scene->BuildIndex() : -1;
    const int cur = store::GetInt(K::CurrentLevel, 1);
    // With levels 2 to 5, winning scene 3 stores 4, and winning scene 5 stores 2 again through
    // ResetCycle.
    if (idx == lastLevelIndex) {
      ResetCycle();
      // The record is written at the first finish and not on later rounds through the order. It
      // holds the level number before the increment below, because UpdateProgressToNewVersion adds
      // one itself.
      if (store::GetInt(K::PlayerFinishedTheDemo, 0) <= 0) {
        store::SetInt(K::LastSavedLevelIndex, lastLevelIndex);
        store::SetInt(K::PlayerFinishedTheDemo, 1);
        store::SetInt(K::LastSavedLevel, cur);
      }
    } else {
      store::SetInt(K::LevelIndex, idx + 1);
    }
    store::SetInt(K::CurrentLevel, store::PlusOne(cur));
    store::Flush();
  }
  // A lost round has written nothing here, so this loads the LevelIndex that was already stored.
  NextLevel();
}

}  // namespace sky
