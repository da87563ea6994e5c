// The settings panel's vibration switch, its gate and the settings button.
#include "feedback/game_settings_manager.h"

#include "flow/flow_fixture.h"
#include "feedback/vibration_gate.h"
#include "platform/vibration.h"

namespace sky::test {
namespace {

using K = PlayerPrefKeys;

TEST(GameSettingsManagerTest, VibrationSwitchAndGate) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}});
  w.Boot(2);
  GameSettingsManager& settings = *GameSettingsManager::Instance.Get();
  UIImage& button = *settings.vibrationBtnIMG.Get();
  EXPECT_EQ(store::GetInt(K::VibrationState, -1), 1);  // written at the first wake
  EXPECT_EQ(button.sprite, "vibration_off");

  vibration::Recorder motor;
  VibrationGate::Vibrate(40);
  VibrationGate::Vibrate(0);  // below a millisecond: dropped
  settings.ToggleVibration();
  EXPECT_EQ(button.sprite, "vibration_on");
  EXPECT_EQ(store::GetInt(K::VibrationState, -1), 0);
  VibrationGate::Vibrate(40);
  settings.ToggleVibration();
  EXPECT_EQ(store::GetInt(K::VibrationState, -1), 1);
  EXPECT_EQ(motor.Requests(), std::vector<int64_t>{40});
}

TEST(GameSettingsManagerTest, GateDropsRequestsWithoutTheKey) {
  store::Close();
  vibration::Recorder motor;
  VibrationGate::Vibrate(25);
  EXPECT_TRUE(motor.Requests().empty());
}

}  // namespace
}  // namespace sky::test
