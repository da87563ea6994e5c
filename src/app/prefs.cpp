// `skyhoop prefs`: read and change the save store from the command line.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "app/nearest.h"
#include "app/options.h"
#include "economy/currency.h"
#include "flow/level_manager.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/store.h"
#include "util/player_pref_keys.h"

namespace sky::app {
namespace {

using store::ValueType;

// A key of the game: its type and the default its readers pass (none for
// a key that nothing reads).
struct KnownKey {
  const char* key;
  ValueType type;
  std::optional<double> fallback;
  const char* note;  // what the default is, for the line on stderr
  // A currency's balance is not in the key table: `set` wants --int for it.
  bool inTable = true;
};

const std::vector<KnownKey>& KnownKeys() {
  using K = PlayerPrefKeys;
  constexpr auto I = ValueType::Int;
  static const std::vector<KnownKey> keys = {
      {K::LevelIndex, I, LevelManager().firstLevelIndex, "the level manager's first level"},
      {K::AttemptNumber, I, 1, nullptr},
      {K::CurrentLevel, I, 1, nullptr},
      {K::FinishedTutorialLevel, I, 0, nullptr},
      {K::TapTutorial, I, 0, nullptr},
      {K::MusicState, I, 1, nullptr},
      {K::SFXState, I, 1, nullptr},
      {K::VibrationState, I, 1, "the settings panel's; the vibration gate drops requests until it is written"},
      {K::TrampolineUpgradeIndex, I, 0, nullptr},
      {K::JumpUpgradeIndex, I, 0, nullptr},
      {K::CashUpgradeIndex, I, 0, nullptr},
      {K::currentMaxScore, ValueType::Float, 0.0, nullptr},
      {K::PlayerRatedTheGame, I, 0, nullptr},
      {K::ThanksForPlayingPopup, I, std::nullopt, "nothing reads it"},
      {K::MovementTutorialCompleted, I, 0, nullptr},
      {K::LastSavedLevelIndex, I, 0, nullptr},
      {K::LastSavedLevel, I, 0, nullptr},
      {K::PlayerFinishedTheDemo, I, 0, nullptr},
      {"cash", I, Currency().startAmount, "the currency's start amount", false},
  };
  return keys;
}

const KnownKey* FindKnown(std::string_view key) {
  for (const KnownKey& k : KnownKeys())
    if (key == k.key) return &k;
  return nullptr;
}

// The reserved notification ids: names of the game that hold nothing.
bool Reserved(std::string_view key) {
  using K = PlayerPrefKeys;
  return key == K::D1NotificationId || key == K::D2NotificationId || key == K::D3NotificationId;
}

// "; did you mean A or B?" from the game's keys and the stored ones.
std::string Suggest(std::string_view key) {
  std::vector<std::string> names;
  for (const KnownKey& k : KnownKeys()) names.push_back(k.key);
  for (const store::Entry& e : store::List())
    if (!FindKnown(e.key)) names.push_back(e.key);
  const std::vector<std::string> near = Nearest(key, names, 3);
  return near.empty() ? std::string() : fmt::format("did you mean {}?", OrList(near));
}

const char* TypeName(ValueType type) { return type == ValueType::Int ? "int" : "float"; }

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
  if (o.key.empty()) {
    fmt::print(stderr, "prefs set: expected a key, got \"\"\n");
    return 2;
  }
  const KnownKey* known = FindKnown(o.key);
  std::optional<ValueType> type;
  if (known && known->inTable) type = known->type;
  const std::optional<ValueType> asked =
      o.forceInt ? std::optional(ValueType::Int) : o.forceFloat ? std::optional(ValueType::Float) : std::nullopt;
  if (asked && known && *asked != known->type && !o.force) {
    fmt::print(stderr, "prefs set {}: expected {} (the game reads it as one and would ignore {}); add --force to store it anyway\n",
               o.key, known->type == ValueType::Int ? "an int" : "a float", *asked == ValueType::Int ? "an int" : "a float");
    return 2;
  }
  if (asked) type = asked;
  if (!type) {
    std::string aside = Reserved(o.key) ? "a reserved name" : Suggest(o.key);
    if (!aside.empty()) aside = " (" + aside + ")";
    fmt::print(stderr, "prefs set: \"{}\" is not a saved key{}; give --int or --float to set it anyway\n", o.key, aside);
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

// The stored value; for an absent key of the game its default (the value
// the game reads), said so on stderr, still with exit code 1 for scripts
// that test for presence.
int Get(const std::string& key) {
  for (const store::Entry& e : store::List())
    if (e.key == key) {
      fmt::print("{}\n", FormatValue(e));
      return 0;
    }
  if (const KnownKey* k = FindKnown(key)) {
    if (!k->fallback) {
      fmt::print(stderr, "prefs get {}: not in the save, and it has no default ({})\n", key, k->note);
      return 1;
    }
    store::Entry e;
    e.type = k->type;
    e.intValue = static_cast<int32_t>(*k->fallback);
    e.floatValue = static_cast<float>(*k->fallback);
    fmt::print("{}\n", FormatValue(e));
    fmt::print(stderr, "prefs get {}: not in the save; printed the game's default{}\n", key,
               k->note ? fmt::format(" ({})", k->note) : std::string());
    return 1;
  }
  if (Reserved(key)) {
    fmt::print(stderr, "prefs get {}: not in the save (a reserved name that nothing writes)\n", key);
    return 1;
  }
  fmt::print(stderr, "prefs get: \"{}\" is neither in the save nor a key of the game{}\n", key,
             Suggest(key).empty() ? "" : "; " + Suggest(key));
  return 2;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One object, keys sorted as the store lists them; a float always with a
// decimal point so that readers keep the type.
void PrintJson(const std::vector<store::Entry>& entries) {
  std::string out = "{";
  for (const store::Entry& e : entries) {
    if (out.size() > 1) out += ",";
    out += JsonString(e.key) + ":";
    if (e.type == ValueType::Int) out += std::to_string(e.intValue);
    else if (!std::isfinite(e.floatValue)) out += "null";
    else if (std::string v = fmt::format("{}", e.floatValue); v.find_first_of(".e") == std::string::npos)
      out += v + ".0";
    else out += v;
  }
  fmt::print("{}}}\n", out);
}

}  // namespace

int RunPrefs(const RunOptions& common, const PrefsOptions& o) {
  log::SetLevel(common.logLevel);
  // A read-only store, or one on a full disk, can still be listed; a store
  // in use by another program is left alone.
  if (!store::Open(common.saveDir) && store::CurrentStatus() == store::Status::Busy) return 1;
  int rc = 0;
  if (o.action == "list" && o.json) {
    PrintJson(store::List());
  } else if (o.action == "list") {
    for (const store::Entry& e : store::List())
      fmt::print("{}\t{}\t{}\n", e.key, TypeName(e.type), FormatValue(e));
  } else if (o.action == "get") {
    rc = Get(o.key);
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
