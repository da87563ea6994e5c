// The names of every saved key (currency balances use the currency's id).
#pragma once

namespace sky {

// Gathers the strings under which values are saved, so that the code writing a value and the code
// reading it back name the same entry. A constant holds only the key: the type and the default are
// chosen at each call, as in `store::GetInt(PlayerPrefKeys::AttemptNumber, 0)`. Changing a string
// leaves values saved under the old one unread, while renaming a constant does not touch saved
// data.
class PlayerPrefKeys {
 public:
  PlayerPrefKeys() = delete;

  static constexpr const char* LevelIndex = "LEVEL_INDEX";
  static constexpr const char* AttemptNumber = "ATTEMPT_NUMBER";
  static constexpr const char* CurrentLevel = "CURRENT_LEVEL";
  // The string is shorter than the constant's name; the tests store 1 here to play with the
  // tutorial done.
  static constexpr const char* FinishedTutorialLevel = "FINISHED_TUTORIAL";
  static constexpr const char* TapTutorial = "TAP_TUTORIAL";
  static constexpr const char* MusicState = "MUSIC_STATE";
  static constexpr const char* SFXState = "SFX_STATE";
  static constexpr const char* VibrationState = "VIBRATION_STATE";
  static constexpr const char* TrampolineUpgradeIndex = "TRAMPOLINE_UPGRADE_INDEX";
  static constexpr const char* JumpUpgradeIndex = "JUMP_UPGRADE_INDEX";
  static constexpr const char* CashUpgradeIndex = "CASH_UPGRADE_INDEX";
  static constexpr const char* currentMaxScore = "CURRENT_MAX_SCORE";
  static constexpr const char* PlayerRatedTheGame = "PLAYER_RATED_THE_GAME";
  static constexpr const char* ThanksForPlayingPopup = "THANKS_FOR_PLAYING_POPUP";
  static constexpr const char* MovementTutorialCompleted = "MOVEMENT_TUTORIAL_COMPLETED";
  static constexpr const char* D1NotificationId = "D1_NOTIFICATION_ID";
  static constexpr const char* D2NotificationId = "D2_NOTIFICATION_ID";
  static constexpr const char* D3NotificationId = "D3_NOTIFICATION_ID";
  static constexpr const char* LastSavedLevelIndex = "LAST_SAVED_LEVEL_INDEX";
  static constexpr const char* LastSavedLevel = "LAST_SAVED_LEVEL";
  static constexpr const char* PlayerFinishedTheDemo = "PLAYER_FINISHED_THE_DEMO";
};

}  // namespace sky
