// The autoplay bot's control presses.
#include "app/autoplay.h"

#include <string_view>

#include "bounce/player.h"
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

uint64_t KeyOf(const UIButton& b) {
  return (static_cast<uint64_t>(b.HandleIndex()) << 32) | b.HandleGeneration();
}

}  // namespace

bool Autoplay::TapCharacter() {
  const Player* player = world_.FindInScenes<Player>();
  if (!player || !player->canMove || player->isDead) return false;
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

void Autoplay::BeforeFrame() {
  const double now = world_.GetClock().realNow;
  std::map<uint64_t, double> stillReady;
  bool pressed = false;
  for (const UIButtonView& view : ui::VisibleButtons()) {
    const UIButton* button = view.button.Get();
    if (!button || !view.finishedShowing || !view.reachable || !IsRoundControl(*button)) continue;
    const uint64_t key = KeyOf(*button);
    auto it = readySince_.find(key);
    const double since = it == readySince_.end() ? now : it->second;
    if (!pressed && now - since >= kPressDelay - 1e-9) {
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
