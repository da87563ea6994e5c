// The start screen's level number, from the saved level count.
#include "flow/level_title.h"

#include "flow/level_manager.h"
#include "platform/store.h"
#include "util/player_pref_keys.h"

namespace sky {

SKY_COMPONENT(LevelTitle)

void LevelTitle::Describe(Schema<LevelTitle>& s) {
  s.Field("titleTxt", &LevelTitle::titleTxt);
  s.Field("prefix", &LevelTitle::prefix);
  s.Field("showNumber", &LevelTitle::showNumber);
}

void LevelTitle::OnBegin() {
  // The level manager announces the number only after a load; a level
  // opened directly, or one whose announcement came before this scene's
  // objects began, still shows the saved one.
  ShowLevel(store::GetInt(PlayerPrefKeys::CurrentLevel, 1));
  if (LevelManager* levels = LevelManager::Instance.Get()) {
    levels->OnLevelStart.Add(this, &LevelTitle::ShowLevel);
    listening_ = true;
  }
}

void LevelTitle::OnDisabled() {
  if (!listening_) return;
  if (LevelManager* levels = LevelManager::Instance.Get()) levels->OnLevelStart.Remove(this, &LevelTitle::ShowLevel);
  listening_ = false;
}

void LevelTitle::ShowLevel(int level) {
  if (UIText* text = titleTxt.Get()) text->SetText(showNumber ? prefix + std::to_string(level) : prefix);
}

}  // namespace sky
