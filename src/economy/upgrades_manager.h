// The three upgrade tracks bought with cash: trampoline power, jump power, cash per jump.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "economy/upgrade_ui_data.h"
#include "feedback/sfx_manager.h"
#include "platform/schema.h"

namespace sky {

class UpgradesManager : public Component {
 public:
  enum class UpgradeTypes : int32_t { Trampoline = 0, Jump = 1, Cash = 2 };

  // One step of a track.
  struct Upgrade {
    // Trampoline: added to the power. Jump: replaces the bounce power.
    // Cash: replaces the per-jump cash, truncated to a whole number.
    float upgradeValue = 0.0f;
    float scoreValue = 0.0f;
    int32_t cost = 0;  // in cash

    static void Describe(Schema<Upgrade>& s);
  };

  // Inputs of the "Set Cash Upgrades" editor command.
  int32_t firstCashUpgradeValue = 10;
  int32_t steps = 20;
  float percentage = 40.0f;  // growth per step

  static inline Ref<UpgradesManager> Instance;

  std::vector<Upgrade> trampolineUpgrades;
  Ref<UpgradeUIData> trampolineUiData;
  std::vector<Upgrade> jumpUpgrades;
  Ref<UpgradeUIData> jumpUiData;
  std::vector<Upgrade> cashUpgrades;
  Ref<UpgradeUIData> cashUiData;
  SFXManager::SFXClip trampolineUpgradeSFX;
  SFXManager::SFXClip jumpUpgradeSFX;
  SFXManager::SFXClip cashUpgradeSFX;
  // Steps bought per track: 0 = none, the track's length = complete.
  int32_t trampolineUpgradeIndex = 0;
  int32_t jumpUpgradeIndex = 0;
  int32_t cashUpgradeIndex = 0;

  // The last step bought on a track, or nullptr when none is.
  const Upgrade* GetCurrentTrampolineUpgrade() const;
  const Upgrade* GetCurrentJumpUpgrade() const;
  const Upgrade* GetCurrentCashUpgrade() const;

  // Buy the next step of a track if the cash covers it.
  void UpgradeTrampoline();
  void UpgradeJump();
  void UpgradeCash();
  // Stores 0 steps on every track; the panels keep their looks until the
  // next level's manager reads the zeros.
  void ResetUpgrades();

  void UpdateTrampolineUI();
  void UpdateJumpUI();
  void UpdateCashUI();

  // Editor command "Set Cash Upgrades": each cash step's value grows by
  // `percentage` over the one before, from firstCashUpgradeValue.
  void Calculate();

  void OnWake() override;

  static void Describe(Schema<UpgradesManager>& s);

 private:
  struct Track {
    std::vector<Upgrade>& steps;
    int32_t& index;
    Ref<UpgradeUIData>& panel;
    const SFXManager::SFXClip& sound;
    UpgradeTypes type;
    std::string_view key;
  };
  Track TrampolineTrack();
  Track JumpTrack();
  Track CashTrack();
  void Buy(const Track& track);
  static void UpdateUI(const Track& track);
  static const Upgrade* Current(const std::vector<Upgrade>& steps, int32_t index);
  // The stored count, held within 0..length of its track.
  static int32_t ReadCount(std::string_view key, size_t length);
};

}  // namespace sky

SKY_ENUM(sky::UpgradesManager::UpgradeTypes, false, {{"Trampoline", 0}, {"Jump", 1}, {"Cash", 2}})
