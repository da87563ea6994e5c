// The moments: each a plain test on the state of the round, the character
// (or the thrown ball) and the pieces near it.
#include "app/moment.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "economy/collectible_cash.h"
#include "flight/final_trampoline.h"
#include "flow/round_manager.h"
#include "platform/physics.h"
#include "platform/ui_elements.h"

namespace sky::app {
namespace {

// Turns the `--shot-at` text into a moment plus a frame delay, then tests the world each frame for
// that moment. ParseShotAt looks the name up in this table, which also supplies the list in its
// error message. MomentWatch::Due asks MomentHolds until the first hit and from then on only
// counts frames. Start, End and Dunk are read from the round manager or the finish; the rest work
// on a Hero snapshot rebuilt on every call.
constexpr std::array<std::pair<std::string_view, Moment>, 9> kMoments{{
    {"start", Moment::Start},
    {"streak", Moment::Streak},
    {"trampoline", Moment::Trampoline},
    {"hazard", Moment::Hazard},
    {"cash", Moment::Cash},
    {"death", Moment::Death},
    {"dunk", Moment::Dunk},
    {"end", Moment::End},
    {"tutorial", Moment::Tutorial},
}};

std::string MomentNames() {
  std::string names;
  for (const auto& [name, moment] : kMoments)
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

// What the moments read of whichever one bounces: the character, or the
// thrown ball in the levels that have one.
struct Hero {
  const SceneObject* object = nullptr;
  int streak = 1;
  bool trampoline = false;
  bool dead = false;
  bool frozen = false;
  LayerMask killers;
};

// A Player takes precedence; the ball is looked up only when there is none. With neither, `object`
// stays null, so callers must check it before using JustAhead.
Hero FindHero(World& world) {
  Hero hero;
  if (const Player* p = world.FindInScenes<Player>(true)) {
    hero = {&p->Object(), p->GetCurMultiplier(), p->trampolineHit,
            p->isDead,    p->timeFreezed,        p->killerLayer};
  } else if (const Bouncer_V3* b = world.FindInScenes<Bouncer_V3>(true)) {
    // Positional, in Hero's field order: the literal false fills `frozen`, so the tutorial moment
    // can't hold for a ball.
    hero = {&b->Object(), b->GetCurMultiplier(), b->trampolineHit, b->isDead,
            false,        b->killerLayer};
  }
  return hero;
}

// Something at x lies "just ahead": clear of the character, and near
// enough to share even the narrow portrait view with it.
bool JustAhead(const Hero& hero, float x) {
  // Signed and along x only: with the hero at 10, a piece at 11.5 counts, while 11, 12.5 and
  // anything behind do not. Height is ignored.
  const float gap = x - hero.object->GetTransform().Position().x;
  return gap > 1.0f && gap < 2.5f;
}

// The name of the piece an object belongs to: its top object in the scene.
const std::string& PieceName(const SceneObject& object) {
  const SceneObject* top = &object;
  while (top->Parent()) top = top->Parent();
  return top->name;
}

bool HazardAhead(World& world, const Hero& hero, const std::string& kind) {
  // Distance is taken from the collider's transform, not its edges. `kind` must equal the top
  // object's name exactly, case included; empty accepts any piece.
  for (const Collider* c : world.FindAllInScenes<Collider>())
    if (!c->isTrigger && hero.killers.Contains(c->Object().layer) &&
        JustAhead(hero, c->GetTransform().Position().x) &&
        (kind.empty() || PieceName(c->Object()) == kind))
      return true;
  return false;
}

bool CashAhead(World& world, const Hero& hero) {
  for (const CollectibleCash* cash : world.FindAllInScenes<CollectibleCash>())
    if (JustAhead(hero, cash->GetTransform().Position().x)) return true;
  return false;
}

bool GroupShown(const Ref<UIElementGroup>& group) {
  const UIElementGroup* g = group.Get();
  return g && g->Object().ActiveInHierarchy() && g->IsShown();
}

// The start control has been pressed and the round is on.
bool Underway(const RoundManager* round) {
  // A missing round or start screen counts as not underway, as does any state of the screen other
  // than Hidden.
  const UIElementGroup* start = round ? round->roundStartScreen_UIEG.Get() : nullptr;
  return start && !round->roundEnded && start->State() == UIElementState::Hidden;
}

}  // namespace

std::string ParseShotAt(const std::string& text, ShotAt& out) {
  // The first "+" splits the text: "hazard:Windmill+20" gives kind "Windmill", name "hazard" and
  // after 20. Without one, substr takes the whole text.
  const size_t plus = text.find('+');
  std::string_view name = std::string_view(text).substr(0, plus);
  out.kind.clear();
  if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
    out.kind = std::string(name.substr(colon + 1));
    name = name.substr(0, colon);
    if (name != "hazard" || out.kind.empty())
      return fmt::format("--shot-at: expected a piece's name only after \"hazard:\", got \"{}\"",
                         text);
  }
  bool known = false;
  for (const auto& [n, moment] : kMoments)
    if (n == name) {
      // Written before the frame count is read, so `out` can be partly changed when an error is
      // returned.
      out.moment = moment;
      known = true;
    }
  if (!known)
    return fmt::format("--shot-at: expected a moment ({}), got \"{}\"", MomentNames(), name);
  out.after = 0;
  if (plus == std::string::npos) return {};
  const std::string_view frames = std::string_view(text).substr(plus + 1);
  const auto [end, error] =
      std::from_chars(frames.data(), frames.data() + frames.size(), out.after);
  // from_chars stops quietly at the first non-digit, so the end check is what rejects "20x"; it
  // accepts a minus sign, hence the test for negatives.
  if (error != std::errc() || end != frames.data() + frames.size() || out.after < 0 ||
      frames.empty())
    return fmt::format("--shot-at: expected a whole number of frames after \"+\", got \"{}\"",
                       frames);
  return {};
}

bool MomentHolds(const ShotAt& at, World& world) {
  const Moment moment = at.moment;
  const RoundManager* round = RoundManager::Instance.Get();
  // Start, End and Dunk are answered before the hero lookup, so they can hold with no character or
  // ball in the scene.
  if (moment == Moment::Start)
    return round && !round->roundEnded && GroupShown(round->roundStartScreen_UIEG);
  if (moment == Moment::End)
    return round && round->roundEnded && GroupShown(round->roundEndScreenUIEG);
  if (moment == Moment::Dunk) {
    const FinalTrampoline* finish = world.FindInScenes<FinalTrampoline>();
    return finish && finish->triggeredDunk;
  }
  const Hero hero = FindHero(world);
  if (!hero.object) return false;
  switch (moment) {
    case Moment::Streak:
      // At least 4 rather than exactly 4, so a streak that skips past 4 still counts.
      return hero.streak >= 4;
    case Moment::Trampoline:
      return hero.trampoline;
    case Moment::Hazard:
      return Underway(round) && !hero.dead && HazardAhead(world, hero, at.kind);
    case Moment::Cash:
      return Underway(round) && !hero.dead && CashAhead(world, hero);
    case Moment::Death:
      return hero.dead;
    case Moment::Tutorial:
      return hero.frozen;
    default:
      return false;
  }
}

bool MomentWatch::Due(World& world) {
  // Latches the first hit, so a moment that lasts one frame is enough. Call once per frame: with
  // after = 20 and a hit on the 6th call, cameAt_ is 5 and the 26th call is the first to return
  // true. Later calls stay true, so the caller must act on the first.
  if (cameAt_ < 0 && MomentHolds(at_, world)) cameAt_ = frame_;
  ++frame_;
  return cameAt_ >= 0 && frame_ - 1 - cameAt_ >= at_.after;
}

}  // namespace sky::app
