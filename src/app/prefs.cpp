// `skyhoop prefs`: read and change the save store from the command line.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>

#include "app/options.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/store.h"
#include "util/player_pref_keys.h"

namespace sky::app {
namespace {

using store::ValueType;

// The saved keys and their types; the reserved notification ids have none.
std::optional<ValueType> KnownType(std::string_view key) {
  using K = PlayerPrefKeys;
  if (key == K::currentMaxScore) return ValueType::Float;
  for (const char* k : {K::LevelIndex, K::AttemptNumber, K::CurrentLevel, K::FinishedTutorialLevel,
                        K::TapTutorial, K::MusicState, K::SFXState, K::VibrationState,
                        K::TrampolineUpgradeIndex, K::JumpUpgradeIndex, K::CashUpgradeIndex,
                        K::PlayerRatedTheGame, K::ThanksForPlayingPopup, K::MovementTutorialCompleted,
                        K::LastSavedLevelIndex, K::LastSavedLevel, K::PlayerFinishedTheDemo})
    if (key == k) return ValueType::Int;
  return std::nullopt;
}

std::string FormatValue(const store::Entry& e) {
  return e.type == ValueType::Int ? std::to_string(e.intValue) : fmt::format("{}", e.floatValue);
}

// A change that did not reach the disk is a failure, said as one line
// (the store has said why when it opened or flushed).
int Save(const char* action) {
  if (store::Flush()) return 0;
  if (store::CurrentStatus() == store::Status::ReadOnly)
    fmt::print(stderr, "prefs {}: the save {} is read-only; nothing was changed\n", action, store::Path());
  return 1;
}

int Set(const PrefsOptions& o) {
  std::optional<ValueType> type = KnownType(o.key);
  if (o.forceInt) type = ValueType::Int;
  if (o.forceFloat) type = ValueType::Float;
  if (!type) {
    fmt::print(stderr, "prefs set: \"{}\" is not a saved key; give --int or --float to set it anyway\n", o.key);
    return 2;
  }
  const char* begin = o.value.data();
  const char* end = begin + o.value.size();
  if (*type == ValueType::Int) {
    int v = 0;
    auto [p, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || p != end) {
      fmt::print(stderr, "prefs set {}: expected a 32-bit integer, got \"{}\"\n", o.key, o.value);
      return 2;
    }
    store::SetInt(o.key, v);
  } else {
    float v = 0.0f;
    if (!ParseNumberText(o.value, v) || !std::isfinite(v)) {
      fmt::print(stderr, "prefs set {}: expected a number, got \"{}\"\n", o.key, o.value);
      return 2;
    }
    store::SetFloat(o.key, v);
  }
  return Save("set");
}

}  // namespace

int RunPrefs(const RunOptions& common, const PrefsOptions& o) {
  log::SetLevel(common.logLevel);
  // A read-only store, or one on a full disk, can still be listed; a store
  // in use by another program is left alone.
  if (!store::Open(common.saveDir) && store::CurrentStatus() == store::Status::Busy) return 1;
  int rc = 0;
  if (o.action == "list") {
    for (const store::Entry& e : store::List())
      fmt::print("{}\t{}\t{}\n", e.key, e.type == ValueType::Int ? "int" : "float", FormatValue(e));
  } else if (o.action == "get") {
    rc = 1;
    for (const store::Entry& e : store::List())
      if (e.key == o.key) {
        fmt::print("{}\n", FormatValue(e));
        rc = 0;
      }
  } else if (o.action == "set") {
    rc = Set(o);
  } else if (o.action == "clear") {
    store::Clear();
    rc = Save("clear");
  }
  store::Close();
  return rc;
}

}  // namespace sky::app
