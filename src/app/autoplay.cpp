// The autoplay bot's control presses.
#include "app/autoplay.h"

#include <string_view>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "economy/currency_manager.h"
#include "economy/upgrades_manager.h"
#include "flow/level_manager.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky::app {
namespace {

// Whether the button's wired calls start a round or leave one.
bool IsRoundControl(const UIButton& button) {
  for (const WiredCall& call : button.OnClick.Wired()) {
    if (!call.method) continue;
    const std::string_view name = call.method->name;
    if (name == "StartRound" || name == "Next") return true;
  }
  return false;
}

bool Calls(const UIButton& button, std::string_view method) {
  for (const WiredCall& call : button.OnClick.Wired())
    if (call.method && call.method->name == method) return true;
  return false;
}

// The price of the next step the button buys, or -1 when it buys none
// (not an upgrade button, or its track is complete).
int NextUpgradeCost(const UIButton& button, const UpgradesManager& upgrades) {
  const auto next = [](const std::vector<UpgradesManager::Upgrade>& track, int index) {
    return index >= 0 && static_cast<size_t>(index) < track.size() ? track[static_cast<size_t>(index)].cost : -1;
  };
  if (Calls(button, "UpgradeTrampoline")) return next(upgrades.trampolineUpgrades, upgrades.trampolineUpgradeIndex);
  if (Calls(button, "UpgradeJump")) return next(upgrades.jumpUpgrades, upgrades.jumpUpgradeIndex);
  if (Calls(button, "UpgradeCash")) return next(upgrades.cashUpgrades, upgrades.cashUpgradeIndex);
  return -1;
}

uint64_t KeyOf(const UIButton& b) {
  return (static_cast<uint64_t>(b.HandleIndex()) << 32) | b.HandleGeneration();
}

}  // namespace

// The ball takes a tap whenever it may slam, even during a forward jump.
bool Autoplay::TapBall() {
  const Bouncer_V3* ball = world_.FindInScenes<Bouncer_V3>();
  if (!ball || !ball->canMove || ball->isDead || !ball->roundStarted) return false;
  const float y = ball->GetTransform().Position().y;
  const bool nearTop = y >= ball->curMaxHeight - ball->multiplierHeight * 0.5f;
  if (!ball->canSlam || !ball->controllable || !nearTop) return false;
  world_.GetInput().QueuePress({0.5f, 0.6f});
  return true;
}

bool Autoplay::TapCharacter() {
  const Player* player = world_.FindInScenes<Player>();
  if (!player) return TapBall();
  if (!player->canMove || player->isDead) return false;
  // The tutorial takes its taps while time is frozen on a prompt.
  if (player->tutorialCanTap) {
    world_.GetInput().QueuePress({0.5f, 0.6f});
    return true;
  }
  const float y = player->GetTransform().Position().y;
  const bool nearTop = y >= player->curMaxHeight - player->multiplierHeight * 0.5f;
  if (!player->canSlam || !player->canMoveForward || !player->controllable || !nearTop) return false;
  world_.GetInput().QueuePress({0.5f, 0.6f});
  return true;
}

bool Autoplay::BuyCheapestUpgrade(const std::vector<UIButtonView>& views) {
  const UpgradesManager* upgrades = UpgradesManager::Instance.Get();
  const CurrencyManager* wallet = CurrencyManager::Instance.Get();
  if (!upgrades || !wallet) return false;
  auto cash = wallet->currenciesDictionary.find("cash");
  if (cash == wallet->currenciesDictionary.end()) return false;
  const int balance = wallet->GetBalance(*cash->second);
  const UIButtonView* cheapest = nullptr;
  int cheapestCost = 0;
  for (const UIButtonView& view : views) {
    const UIButton* button = view.button.Get();
    if (!button || !view.finishedShowing || !view.reachable) continue;
    const int cost = NextUpgradeCost(*button, *upgrades);
    if (cost < 0 || cost > balance) continue;
    if (!cheapest || cost < cheapestCost) {
      cheapest = &view;
      cheapestCost = cost;
    }
  }
  if (!cheapest) return false;
  world_.GetInput().QueuePress(cheapest->centre);
  return true;
}

void Autoplay::BeforeFrame() {
  const double now = world_.GetClock().realNow;
  std::map<uint64_t, double> stillReady;
  bool pressed = false;
  const std::vector<UIButtonView> views = ui::VisibleButtons();
  for (const UIButtonView& view : views) {
    const UIButton* button = view.button.Get();
    if (!button || !view.finishedShowing || !view.reachable || !IsRoundControl(*button)) continue;
    const uint64_t key = KeyOf(*button);
    auto it = readySince_.find(key);
    const double since = it == readySince_.end() ? now : it->second;
    if (!pressed && now - since >= kPressDelay - 1e-9) {
      // One purchase per start screen, through the same press path; the
      // start control follows in a later frame.
      if (gameplay_ && Calls(*button, "StartRound") && boughtFor_ != key) {
        boughtFor_ = key;
        if (BuyCheapestUpgrade(views)) {
          pressed = true;
          stillReady[key] = since;
          continue;
        }
      }
      world_.GetInput().QueuePress(view.centre);
      pressed = true;
      continue;  // pressed: it waits afresh if it stays on screen
    }
    stillReady[key] = since;
  }
  readySince_ = std::move(stillReady);
  if (gameplay_ && !pressed) TapCharacter();
}

}  // namespace sky::app
