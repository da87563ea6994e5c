// The wallet: saved balances per currency, their HUD bars and the animated pay-in.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "economy/currency.h"
#include "economy/currency_bar.h"
#include "platform/schema.h"
#include "platform/ui.h"
#include "util/easing.h"

namespace sky {

class CurrencyManager : public Component {
 public:
  // One currency with its bar and the pool of its flying unit icons.
  struct CurrencyItem {
    Currency currency;
    Ref<CurrencyBar> currencyBar;
    // An inactive object in the level that each unit icon is cloned from.
    Ref<SceneObject> currencyPrefab;
    // Units are cloned under it; they pop up around its origin.
    Ref<SceneObject> poolHolder;
    // Every unit cloned so far; an inactive one is free. Never shrinks.
    std::vector<Ref<SceneObject>> currencyPool;
    Colour additionColor{1.0f, 0.85f, 0.2f, 1.0f};
    Colour defaultColor{1.0f, 1.0f, 1.0f, 1.0f};

    static void Describe(Schema<CurrencyItem>& s);
  };

  static inline Ref<CurrencyManager> Instance;

  std::vector<CurrencyItem> currencies;
  // Built from `currencies` when the manager starts; points into it.
  std::map<std::string, CurrencyItem*> currenciesDictionary;

  // --- pay-in animation, seconds of scaled time
  glm::vec2 randomDelayRange{0.05f, 0.15f};  // x = min, y = max stagger
  int32_t maxUnitsToShow = 10;
  float currencyAppearDuration = 1.0f;
  float currencyMovementDuration = 0.5f;
  EasingType currencyAppearMotionType;
  EasingType currencyMovementMotionType;
  glm::vec3 targetIconScale{1.1f, 1.1f, 1.1f};
  float scaleDuration = 0.1f;  // the whole punch; each half takes half

  // Adds to the stored balance (capped when the currency is); animated, it
  // also starts the pay-in of `amount` units, at most maxUnitsToShow.
  void AddCurrency(const std::string& currencyId, int amount, bool animated = true);
  // Spends when the balance covers `amount`; the bar shows the result at
  // once. The caller flushes the store.
  bool DeductCurrency(const std::string& currencyId, int amount);
  // Writes every stored balance on its bar.
  void InitializeCurrenciesText();
  // The stored balance of a known currency (its start amount when unsaved).
  int GetBalance(const CurrencyItem& item) const;

  void OnWake() override;
  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<CurrencyManager>& s);

 private:
  Routine C_AnimatingCurrency(CurrencyItem* item, int amountToAdd);
  Routine C_ShowingUnits(Ref<SceneObject> unit);
  Routine C_MovingUnitsToBar(Ref<SceneObject> unit, CurrencyItem* item);
  Routine C_EnlargingTransform(Ref<UIRect> icon);
  Routine C_ColoringText(Colour target, Ref<UIText> text);
  Routine C_IncreasingText(CurrencyItem* item, float duration);

  // A free unit of the item's pool, cloning one when none is free.
  SceneObject* TakeUnit(CurrencyItem& item);
  SceneObject* CloneUnit(CurrencyItem& item);
  float RandomDelay();

  // The manager that registered as Instance; a second one stays idle.
  bool registered_ = false;
};

}  // namespace sky
