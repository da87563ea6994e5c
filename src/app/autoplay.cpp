// The autoplay bot's control presses.
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "economy/currency_manager.h"
#include "economy/upgrades_manager.h"
#include "flow/level_manager.h"
#include "platform/schema.h"
#include "platform/time.h"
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

void Autoplay::FindPieces() {
  if (piecesEpoch_ == world_.TreeEpoch()) return;
  piecesEpoch_ = world_.TreeEpoch();
  colliders_.clear();
  player_ = nullptr;
  ball_ = nullptr;
  // One walk for the three, finding what the scenes' searches would find:
  // every active collider in tree order, and the first character and ball.
  for (const Scene* scene : {world_.ActiveScene(), &world_.PersistentScene()})
    for (const auto& root : scene->Roots()) FindPieces(*root);
}

void Autoplay::FindPieces(const SceneObject& o) {
  if (!o.ActiveInHierarchy()) return;
  o.GetAll<Collider>(colliders_);
  // The ball is played only where there is no character: once one is
  // found, the ball is not looked for.
  if (!player_) {
    player_ = o.Get<Player>();
    if (!ball_) ball_ = o.Get<Bouncer_V3>();
  }
  for (const auto& child : o.Children()) FindPieces(*child);
}

void Autoplay::TrackHazards(LayerMask killers) {
  // Motion is measured from frame to frame (the moving pieces move in
  // frames); a frame of frozen time measures nothing.
  constexpr double kSpan = 1e-6;
  const double now = world_.GetClock().now;
  const auto measure = [now](HazardTrack& t) {
    if (now - t.since < kSpan) return;
    t.measured = true;
    t.sinceBefore = t.since;
    t.positionBefore = t.positionThen;
    t.rotationBefore = t.rotationThen;
    t.since = now;
    t.positionThen = t.position;
    t.rotationThen = t.rotation;
  };
  // While the tree stands the hazards are the same live colliders (layers
  // and trigger flags are set when objects are made): each pose is read
  // again only when its transform moved.
  if (hazardsEpoch_ == piecesEpoch_ && hazardsMask_ == killers) {
    for (HazardTrack& t : hazards_) {
      const Transform& tf = t.collider->GetTransform();
      if (tf.Version() != t.version) {
        t.version = tf.SettledVersion();
        t.position = tf.Position();
        t.rotation = tf.Rotation();
      }
      measure(t);
    }
    return;
  }
  hazardsEpoch_ = piecesEpoch_;
  hazardsMask_ = killers;
  std::vector<HazardTrack>& tracks = tracked_;
  tracks.clear();
  // The hazards come in the same order frame after frame: each one's last
  // track is looked for where the one before it was found.
  size_t next = 0;
  for (const Collider* c : colliders_) {
    if (c->isTrigger || !killers.Contains(c->Object().layer)) continue;
    const HazardTrack* before = next < hazards_.size() && hazards_[next].collider == c ? &hazards_[next] : nullptr;
    for (size_t i = 0; !before && i < hazards_.size(); ++i)
      if (hazards_[i].collider == c) before = &hazards_[i];
    HazardTrack& t = tracks.emplace_back();
    const Transform& tf = c->GetTransform();
    if (before) {
      next = static_cast<size_t>(before - hazards_.data()) + 1;
      t = *before;
    } else {
      t.collider = c;
      t.since = now;
    }
    t.version = tf.SettledVersion();
    t.position = tf.Position();
    t.rotation = tf.Rotation();
    if (!before) {
      t.positionThen = t.position;
      t.rotationThen = t.rotation;
      continue;
    }
    measure(t);
  }
  std::swap(hazards_, tracked_);
}

namespace {

// Whether the segment from `a` to `b` meets the box of half extents `half`
// centred on the origin (slab test), all in the box's own frame.
bool SegmentHitsBox(glm::vec3 a, glm::vec3 b, glm::vec3 half) {
  float enter = 0.0f, leave = 1.0f;
  const glm::vec3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-7f) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    float t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

// A margin around every hazard for the step by which the bot's look ahead
// may be off, and more around a moving one, whose path is extrapolated.
constexpr float kHazardMargin = 0.1f;
constexpr float kMovingHazardMargin = 0.3f;
// Bounces the character may let pass waiting for a clear moment before it
// takes its chance at the top anyway (a bounce on the spot costs a streak
// step, so waiting for ever only makes the jump harder).
constexpr int kMaxWaits = 6;

}  // namespace

bool Autoplay::JumpIsClear(glm::vec3 p, float vy, float reach, float forwardDistance, float forwardSpeed,
                           float slamDrop, float gravity, float bounceSpeed, float landingHeight, float step) {
  // Each hazard's motion over the span between its last two measures, and
  // what does not change along the jump.
  motions_.resize(hazards_.size());
  for (size_t i = 0; i < hazards_.size(); ++i) {
    const HazardTrack& h = hazards_[i];
    HazardMotion& m = motions_[i];
    m = HazardMotion{};
    const glm::vec3 scale = h.collider->GetTransform().WorldScale();
    glm::vec3 spin(0.0f);  // axis times radians per second
    if (h.measured) {
      const auto seconds = static_cast<float>(h.since - h.sinceBefore);
      m.velocity = (h.positionThen - h.positionBefore) / seconds;
      const glm::quat turn = h.rotationThen * glm::inverse(h.rotationBefore);
      const float angle = glm::angle(turn);
      if (angle > 1e-5f && angle < glm::pi<float>()) spin = glm::axis(turn) * (angle / seconds);
    }
    m.spinRate = glm::length(spin);
    m.spinAxis = m.spinRate > 0.0f ? glm::normalize(spin) : glm::vec3(0.0f);
    m.inverseNow = glm::inverse(h.rotation);
    m.centre = h.collider->centre * scale;
    const glm::vec3 extent = glm::abs(h.collider->size * scale) * 0.5f;
    // A moving hazard's far end sweeps fastest: the margin grows with the
    // distance it covers in a physics step.
    const float sweep = glm::length(m.velocity) + m.spinRate * glm::length(extent);
    const bool moving = sweep > 1e-3f;
    m.half = extent + glm::vec3(moving ? kMovingHazardMargin + sweep * kPhysicsStep : kHazardMargin);
  }
  // The tap is taken in this frame; the jump starts at the next physics
  // step, and the character falls freely until then.
  const Clock& clock = world_.GetClock();
  const float delay = std::max(0.0f, kPhysicsStep - static_cast<float>(clock.accumulator));
  p.y += vy * delay;
  vy -= gravity * delay;
  const float endX = p.x + forwardDistance;
  bool slamming = true;
  // In each step the character falls first and the jump then moves it on
  // and looks for hazards: the first look is from the height it falls to
  // before the jump starts, in the step that starts it.
  for (float t = delay; p.x < endX && t < 2.0f; t += step) {
    p.x = std::min(endX, p.x + forwardSpeed * step);
    if (t > delay) {
      p.y += vy * step;
      vy -= (slamming ? slamDrop : gravity) * step;
      if (p.y < landingHeight) {
        p.y = landingHeight;
        vy = bounceSpeed;
        slamming = false;
      }
    }
    for (size_t i = 0; i < hazards_.size(); ++i) {
      const HazardTrack& h = hazards_[i];
      const HazardMotion& m = motions_[i];
      // Where the hazard will be `t` seconds from now, going on as it goes
      // now.
      const glm::vec3 at = h.position + m.velocity * t;
      const float turned = m.spinRate * t;
      const glm::quat inverse =
          std::fabs(turned) > 1e-6f ? glm::inverse(glm::angleAxis(turned, m.spinAxis) * h.rotation) : m.inverseNow;
      const glm::vec3 a = inverse * (p - at) - m.centre;
      const glm::vec3 b = inverse * (p + glm::vec3(reach, 0.0f, 0.0f) - at) - m.centre;
      if (SegmentHitsBox(a, b, m.half)) return false;
    }
  }
  return true;
}

// The ball takes a tap whenever it may slam, even during a forward jump.
bool Autoplay::TapBall() {
  FindPieces();
  const Bouncer_V3* ball = ball_;
  if (!ball || !ball->canMove || ball->isDead || !ball->roundStarted) return false;
  TrackHazards(ball->killerLayer);
  const glm::vec3 at = ball->GetTransform().Position();
  const bool pastTop = ball->motionDirection.y <= 0.0f;
  const bool inWindow = at.y >= ball->curMaxHeight - ball->multiplierHeight * 0.5f;
  if (!ball->canSlam || !ball->controllable) return false;
  if (!inWindow && ball->motionDirection.y < 0.0f && windowSeen_) {
    windowSeen_ = false;
    ++waits_;
  }
  if (!pastTop || !inWindow) return false;
  windowSeen_ = true;
  const float frame = 1.0f / 60.0f;
  if (waits_ < kMaxWaits && !JumpIsClear(at, ball->motionDirection.y, ball->myRadius, ball->forwardDistance,
                                          ball->forwardSpeed, ball->slamPower, ball->gravityPower,
                                          ball->curBouncePower, ball->myRadius, frame))
    return false;
  waits_ = 0;
  windowSeen_ = false;
  world_.GetInput().QueuePress({0.5f, 0.6f});
  return true;
}

// The character takes its tap at the top of the bounce, the middle of the
// slam window, or later in the window when a hazard would be in the way of
// a jump started at the top; a bounce without a clear moment passes by.
bool Autoplay::TapCharacter() {
  FindPieces();
  const Player* player = player_;
  if (!player) return TapBall();
  if (!player->canMove || player->isDead) return false;
  // The tutorial takes its taps while time is frozen on a prompt.
  if (player->tutorialCanTap) {
    world_.GetInput().QueuePress({0.5f, 0.6f});
    return true;
  }
  TrackHazards(player->killerLayer);
  const glm::vec3 at = player->GetTransform().Position();
  const bool pastTop = player->motionDirection.y <= 0.0f;
  const bool inWindow = at.y >= player->curMaxHeight - player->multiplierHeight;
  if (!player->canSlam || !player->canMoveForward || !player->controllable) return false;
  // A bounce whose window passed without a tap is one waited out.
  if (!inWindow && player->motionDirection.y < 0.0f && windowSeen_) {
    windowSeen_ = false;
    ++waits_;
  }
  if (!pastTop || !inWindow) return false;
  windowSeen_ = true;
  if (waits_ < kMaxWaits &&
      !JumpIsClear(at, player->motionDirection.y, player->myRadius, player->forwardDistance, player->forwardSpeed,
                   player->slamPower, player->gravityPower, player->curBouncePower, player->groundDetectionHeight,
                   kPhysicsStep))
    return false;
  waits_ = 0;
  windowSeen_ = false;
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
