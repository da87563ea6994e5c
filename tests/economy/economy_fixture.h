// A headless world built in code: a "cash" wallet with its bar and unit icon, and upgrade panels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/currency_manager.h"
#include "economy/upgrades_manager.h"
#include "flow/analytics_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace sky::test {

// Builds a small world for the economy tests without loading a shipped level. The constructor
// makes the scene, the bar and the wallet's item; Wallet() and Upgrades() then add the managers on
// request. Each manager sits on an inactive object until its fields are filled, and one frame
// after activation lets it start. Saved values must be seeded after the constructor, which closes
// the store, and before the manager that reads them is created. The raw pointers are valid only
// while `world` lives.
struct Panel {
  UpgradeUIData* data = nullptr;
  SceneObject* whileOpen = nullptr;  // shown while steps remain
  SceneObject* whenMaxed = nullptr;  // shown once the track is complete
};

class EconomyWorld {
 public:
  // The currency of the wallet's one item; Wallet() creates the wallet.
  explicit EconomyWorld(Currency cash = {"cash", 0, false, 0}) {
    // Closing drops what an earlier test saved: a refused purchase in PriceTest expects no saved
    // count even after a case that bought a step.
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "economy");
    SceneObject* barObject = world->CreateObject("CashBar");
    bar = barObject->Add<CurrencyBar>();
    icon = world->CreateObject("Icon", barObject)->Add<UIRect>();
    icon->GetTransform().SetPosition({400.0f, 900.0f, 0.0f});
    text = world->CreateObject("Amount", barObject)->Add<UIText>();
    bar->currencyIcon = icon;
    bar->currencyText = text;
    prefab = world->CreateObject("CashUnit");
    prefab->SetActive(false);
    holder = world->CreateObject("Pool");
    holder->GetTransform().SetPosition({0.0f, 300.0f, 0.0f});
    // `cash` is moved from here; later code reads item.currency instead.
    item.currency = std::move(cash);
    item.currencyBar = bar;
    item.currencyPrefab = prefab;
    item.poolHolder = holder;
    item.additionColor = {1.0f, 0.8f, 0.0f, 1.0f};
    item.defaultColor = {1.0f, 1.0f, 1.0f, 1.0f};
  }
  ~EconomyWorld() {
    // Members are destroyed only after this body has run, so without the reset the components
    // would be torn down after the store had closed.
    world.reset();
    store::Close();
  }

  // Creates the wallet (inactive until its fields are in) and starts it.
  CurrencyManager& Wallet(std::vector<CurrencyManager::CurrencyItem> items = {}) {
    SceneObject* o = world->CreateObject("CurrencyManager");
    o->SetActive(false);
    wallet = o->Add<CurrencyManager>();
    // An empty list stands for the fixture's own item, so a wallet with no currencies can't be
    // made through this call.
    wallet->currencies = items.empty() ? std::vector<CurrencyManager::CurrencyItem>{item} : std::move(items);
    o->SetActive(true);
    world->Frames(1);
    return *wallet;
  }

  // An upgrades manager with these tracks, its panels and the analytics
  // manager a purchase reports to.
  UpgradesManager& Upgrades(std::vector<UpgradesManager::Upgrade> trampoline,
                            std::vector<UpgradesManager::Upgrade> jump = {},
                            std::vector<UpgradesManager::Upgrade> cashTrack = {}) {
    analytics = world->CreateObject("Analytics")->Add<AnalyticsManager>();
    SceneObject* o = world->CreateObject("UpgradesManager");
    o->SetActive(false);
    upgrades = o->Add<UpgradesManager>();
    // A track left out is empty, which the manager treats as complete: its panel shows the maxed
    // state at level 0.
    upgrades->trampolineUpgrades = std::move(trampoline);
    upgrades->jumpUpgrades = std::move(jump);
    upgrades->cashUpgrades = std::move(cashTrack);
    for (Panel* p : {&trampolinePanel, &jumpPanel, &cashPanel}) {
      SceneObject* panel = world->CreateObject("Panel");
      p->data = panel->Add<UpgradeUIData>();
      p->data->levelTxt = world->CreateObject("Level", panel)->Add<UIText>();
      p->data->costTxt = world->CreateObject("Cost", panel)->Add<UIText>();
      p->data->upgradeIMG = world->CreateObject("Image", panel)->Add<UIImage>();
      p->data->upgradeAvailbleSprite = "buy";
      p->data->maxUpgradeSprite = "maxed";
      p->whileOpen = world->CreateObject("Open", panel);
      p->whenMaxed = world->CreateObject("Maxed", panel);
      // One object in each list is enough for a test to see whether the panel has swapped from
      // open to maxed.
      p->data->maxUpgradeDisabledObjects = {p->whileOpen};
      p->data->maxUpgradeEnabledObjects = {p->whenMaxed};
    }
    upgrades->trampolineUiData = trampolinePanel.data;
    upgrades->jumpUiData = jumpPanel.data;
    upgrades->cashUiData = cashPanel.data;
    o->SetActive(true);
    world->Frames(1);
    return *upgrades;
  }

  // The added half makes the cast round to the nearest frame: 0.5 s gives 30.5 and so 30 frames,
  // and a product of 59.999 gives 60 instead of 59.
  void Seconds(double s) { world->Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Until something is saved this gives the start amount of the fixture's item, so it suits a
  // wallet whose cash entry is that item.
  int Cash() const { return store::GetInt("cash", item.currency.startAmount); }
  // Needs Wallet() first and looks at the first currency only. Empty pool slots are skipped.
  int ActiveUnits() const {
    int n = 0;
    for (const auto& u : wallet->currencies[0].currencyPool)
      if (u && u->ActiveSelf()) ++n;
    return n;
  }

  std::unique_ptr<World> world;
  CurrencyBar* bar = nullptr;
  UIRect* icon = nullptr;
  UIText* text = nullptr;
  SceneObject* prefab = nullptr;
  SceneObject* holder = nullptr;
  CurrencyManager::CurrencyItem item;
  CurrencyManager* wallet = nullptr;
  UpgradesManager* upgrades = nullptr;
  AnalyticsManager* analytics = nullptr;
  Panel trampolinePanel, jumpPanel, cashPanel;
};

}  // namespace sky::test
