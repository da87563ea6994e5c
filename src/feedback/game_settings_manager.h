// The HUD header, the settings button and the vibration switch.
#pragma once

#include <string>

#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"

namespace sky {

class GameSettingsManager : public Component {
 public:
  static inline Ref<GameSettingsManager> Instance;

  Ref<UIElement> headerUIE;
  Ref<UIElement> settingsBtnUIE;
  std::string vibrationOnSprite;   // shown while vibration is off
  std::string vibrationOffSprite;  // shown while vibration is on
  Ref<UIImage> vibrationBtnIMG;
  bool vibrationState = true;

  void SetVibration(bool value);
  void ToggleVibration();
  void SetHeader(bool value, bool immediate = false);
  // The one-argument form that buttons and events can call.
  void SetHeaderAnimated(bool value) { SetHeader(value, false); }
  void SetSettingsBTN(bool value);
  void OnLoadStart();
  void OnLoadEnd();

  void OnWake() override;
  void OnBegin() override;

  static void Describe(Schema<GameSettingsManager>& s);
};

}  // namespace sky
