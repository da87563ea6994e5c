// Input state per frame, fed by devices, the bot and scripted files.
#include "platform/input.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "platform/number_text.h"
#include "platform/world.h"

namespace sky {
namespace {

// Turns presses and keys from scripts and live queues into the state of one frame. The parsers
// read text line by line into lists sorted by frame, and SetScript hands such lists to Input.
// Devices queue events at any time between frames; BeginFrame then merges the script's entries for
// that frame with the queues and empties them. What KeyDown reports therefore holds until the next
// BeginFrame.
struct KeyNameEntry {
  Key key;
  const char* name;
};

const std::vector<KeyNameEntry>& KeyNames() {
  static const std::vector<KeyNameEntry> names = [] {
    std::vector<KeyNameEntry> n = {{Key::Space, "space"}, {Key::Escape, "escape"},
                                   {Key::Enter, "enter"}, {Key::Left, "left"},
                                   {Key::Right, "right"}, {Key::Up, "up"},
                                   {Key::Down, "down"},   {Key::F1, "f1"},
                                   {Key::F12, "f12"}};
    static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // Relies on the digit keys having consecutive values from Num0 on, as the letters below do
    // from A on.
    for (int i = 0; i < 10; ++i)
      n.push_back({static_cast<Key>(static_cast<int>(Key::Num0) + i), digits[i]});
    static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                    "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                    "s", "t", "u", "v", "w", "x", "y", "z"};
    for (int i = 0; i < 26; ++i)
      n.push_back({static_cast<Key>(static_cast<int>(Key::A) + i), letters[i]});
    return n;
  }();
  return names;
}

// Splits a line into fields separated by blanks, dropping a '#' comment.
std::vector<std::string_view> Fields(std::string_view line) {
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole field must be a number: "12" passes, while "12x" stops at the x and fails.
bool ToInt(std::string_view s, int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ToFloat(std::string_view s, float& out) { return ParseNumberText(s, out); }

// Written so that NaN, which from_chars accepts, is out of range too.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// Calls fn with the fields of each line that has some. An empty string from fn means success;
// other text stops the walk and becomes the error, prefixed with file and line. Blank and comment
// lines are skipped but still counted, so the reported number matches an editor's.
template <class Fn>
bool ForEachLine(std::string_view text, std::string_view file, std::string& error, Fn fn) {
  int lineNo = 0;
  size_t start = 0;
  // A text without a final line break still gets its last line read: end becomes text.size(),
  // start moves one past it and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++lineNo;
    auto fields = Fields(text.substr(start, end - start));
    if (!fields.empty()) {
      std::string what = fn(fields);
      if (!what.empty()) {
        error = fmt::format("{}:{}: {}", file, lineNo, what);
        return false;
      }
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

Key KeyFromName(std::string_view name) {
  std::string lower(name);
  // Names match in either case, so "Space" finds the entry "space". The unsigned char parameter
  // keeps bytes above 127 from reaching tolower as negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (auto& e : KeyNames())
    if (lower == e.name) return e.key;
  return Key::None;
}

const char* KeyName(Key key) {
  for (auto& e : KeyNames())
    if (e.key == key) return e.name;
  return "none";
}

// Adds to out rather than replacing it. The sort runs only when every line parsed; on failure the
// entries read before the bad line stay in out. It is stable, so presses of the same frame keep
// their order, which matters because BeginFrame takes the first.
bool ParseTaps(std::string_view text, std::string_view fileName,
               std::vector<ScriptedPress>& out, std::string& error) {
  return ForEachLine(text, fileName, error, [&](const std::vector<std::string_view>& f) -> std::string {
    ScriptedPress p;
    if (!ToInt(f[0], p.frame) || p.frame < 0)
      return fmt::format("expected a frame number (0 or more), got \"{}\"", f[0]);
    // A line with only a frame keeps the position a new ScriptedPress starts with.
    if (f.size() == 3) {
      if (!ToFloat(f[1], p.position.x) || !ToFloat(f[2], p.position.y) ||
          !InUnitRange(p.position.x) || !InUnitRange(p.position.y))
        return "expected X and Y between 0 and 1";
    } else if (f.size() != 1) {
      return "expected FRAME or FRAME X Y";
    }
    out.push_back(p);
    return {};
  }) && (std::stable_sort(out.begin(), out.end(),
                          [](auto& a, auto& b) { return a.frame < b.frame; }), true);
}

bool ParseKeys(std::string_view text, std::string_view fileName,
               std::vector<ScriptedKey>& out, std::string& error) {
  return ForEachLine(text, fileName, error, [&](const std::vector<std::string_view>& f) -> std::string {
    ScriptedKey k;
    if (f.size() != 2) return "expected FRAME KEY";
    if (!ToInt(f[0], k.frame) || k.frame < 0)
      return fmt::format("expected a frame number (0 or more), got \"{}\"", f[0]);
    k.key = KeyFromName(f[1]);
    if (k.key == Key::None) return fmt::format("unknown key \"{}\"", f[1]);
    out.push_back(k);
    return {};
  }) && (std::stable_sort(out.begin(), out.end(),
                          [](auto& a, auto& b) { return a.frame < b.frame; }), true);
}

bool Input::KeyDown(Key key) const {
  const int k = static_cast<int>(key);
  // One bit per key in 64-bit words: key value 70 is bit 6 of word 1.
  return (keysDown_[k / 64] >> (k % 64)) & 1;
}

void Input::QueuePress(glm::vec2 position) { queuedPresses_.push_back(position); }
void Input::QueueKey(Key key) { queuedKeys_.push_back(key); }

void Input::QueueKeyboardKey(Key key) {
  QueueKey(key);
  // These keys also count as a press at the centre of the unit square. Space does so only while
  // developer shortcuts are off.
  const bool tapKey = key == Key::Enter || key == Key::Up || (key == Key::Space && !devShortcuts_);
  if (tapKey) QueuePress({0.5f, 0.5f});
}

void Input::SetScript(std::vector<ScriptedPress> presses, std::vector<ScriptedKey> keys) {
  scriptPresses_ = std::move(presses);
  scriptKeys_ = std::move(keys);
  // The cursors go back to the start, since they index the lists just replaced.
  nextPress_ = nextKey_ = 0;
}

// Starts from nothing held: a key is down only in frames where the script or the queue names it,
// so a held key must be queued again for each frame.
void Input::BeginFrame(int64_t frame) {
  pressBegan_ = false;
  keysDown_[0] = keysDown_[1] = 0;
  auto press = [&](glm::vec2 at) {
    // One primary press per frame: the first one counts.
    if (pressBegan_) return;
    pressBegan_ = true;
    pressPosition_ = at;
    if (recording_) history_.push_back({frame, at});
  };
  // The cursor only moves forward, so the list must be in frame order. Entries for frames already
  // passed are dropped, not played late: with entries at 5 and 8, a jump from frame 4 to 8 plays
  // only the second.
  while (nextPress_ < scriptPresses_.size() && scriptPresses_[nextPress_].frame <= frame) {
    if (scriptPresses_[nextPress_].frame == frame) press(scriptPresses_[nextPress_].position);
    ++nextPress_;
  }
  // Queued presses come after the script's, so a scripted press wins the frame. The losers are
  // discarded, not kept for the next one.
  for (auto& p : queuedPresses_) press(p);
  queuedPresses_.clear();
  auto setKey = [&](Key key) {
    const int k = static_cast<int>(key);
    keysDown_[k / 64] |= uint64_t{1} << (k % 64);
  };
  while (nextKey_ < scriptKeys_.size() && scriptKeys_[nextKey_].frame <= frame) {
    if (scriptKeys_[nextKey_].frame == frame) setKey(scriptKeys_[nextKey_].key);
    ++nextKey_;
  }
  for (Key k : queuedKeys_) setKey(k);
  queuedKeys_.clear();
}

const Input& GetInput() { return World::Current().GetInput(); }

}  // namespace sky
