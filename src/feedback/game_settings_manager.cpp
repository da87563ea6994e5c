// The settings panel: header, settings button and vibration switch.
#include "feedback/game_settings_manager.h"

#include "platform/store.h"
#include "platform/world.h"
#include "util/level_control.h"
#include "util/player_pref_keys.h"

namespace sky {

// Keeps the vibration preference and shows or hides the header and the settings button. Waking
// restores the stored preference through SetVibration, which updates state, store and icon
// together; ToggleVibration takes the same path. Beginning subscribes to the level manager's load
// events, which hide the button when a load starts and show it again when it ends, both by way of
// SetSettingsBTN.
SKY_COMPONENT(GameSettingsManager)

void GameSettingsManager::Describe(Schema<GameSettingsManager>& s) {
  s.Field("headerUIE", &GameSettingsManager::headerUIE);
  s.Field("settingsBtnUIE", &GameSettingsManager::settingsBtnUIE);
  s.Field("vibrationOnSprite", &GameSettingsManager::vibrationOnSprite);
  s.Field("vibrationOffSprite", &GameSettingsManager::vibrationOffSprite);
  s.Field("vibrationBtnIMG", &GameSettingsManager::vibrationBtnIMG);
  s.Method("SetVibration", &GameSettingsManager::SetVibration);
  s.Method("ToggleVibration", &GameSettingsManager::ToggleVibration);
  s.Method("SetHeader", &GameSettingsManager::SetHeaderAnimated);
  s.Method("SetSettingsBTN", &GameSettingsManager::SetSettingsBTN);
}

void GameSettingsManager::OnWake() {
  Instance = this;
  if (UIElement* button = settingsBtnUIE.Get()) button->HideImmediate();
  // With nothing stored the default 1 means on; a stored value other than 1 reads as off.
  vibrationState = store::GetInt(PlayerPrefKeys::VibrationState, 1) == 1;
  // Goes through the setter so that the icon matches the loaded state; this also writes the value
  // back as 0 or 1.
  SetVibration(vibrationState);
}

void GameSettingsManager::OnBegin() {
  // Without a level manager (a scene played on its own) there is nothing
  // to listen to.
  LevelControl* levels = LevelControl::Current.Get();
  if (!levels) return;
  levels->OnLoadStart.Add(this, &GameSettingsManager::OnLoadStart);
  levels->OnLoadEnd.Add(this, &GameSettingsManager::OnLoadEnd);
}

void GameSettingsManager::SetVibration(bool value) {
  vibrationState = value;
  store::SetInt(PlayerPrefKeys::VibrationState, value ? 1 : 0);
  if (UIImage* image = vibrationBtnIMG.Get()) image->SetSprite(value ? vibrationOffSprite : vibrationOnSprite);
}

void GameSettingsManager::ToggleVibration() { SetVibration(!vibrationState); }

void GameSettingsManager::SetHeader(bool value, bool immediate) {
  UIElement* header = headerUIE.Get();
  if (!header) return;
  if (value) {
    immediate ? header->ShowImmediate() : header->Show();
  } else {
    immediate ? header->HideImmediate() : header->Hide();
  }
}

void GameSettingsManager::SetSettingsBTN(bool value) {
  const Scene* scene = World::Current().ActiveScene();
  // Below build index 2, which includes the -1 of the world's initial empty scene, a call neither
  // shows nor hides: the button keeps the state it had.
  if (!scene || scene->BuildIndex() < 2) return;
  UIElement* button = settingsBtnUIE.Get();
  if (!button) return;
  if (value) {
    button->Show();
  } else {
    button->Hide();
  }
}

void GameSettingsManager::OnLoadStart() { SetSettingsBTN(false); }
void GameSettingsManager::OnLoadEnd() { SetSettingsBTN(true); }

}  // namespace sky
