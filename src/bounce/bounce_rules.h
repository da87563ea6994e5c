// Bounce rules the bouncing character and the thrown ball share, as free
// functions either controller can call.
#pragma once

#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "feedback/sfx_manager.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace sky::bounce {

// The predicted top (world y) of a bounce launched straight up at `speed`
// from height `y` under `gravity`; gravity is validated above 0.
inline float JumpTop(float speed, float gravity, float y) { return speed * speed / gravity * 0.5f + y; }

// Streak entries by their `multiplier` value, in list order.
template <class Entry>
void IndexStreakEntries(const std::vector<Entry>& entries, std::map<int, int>& byValue) {
  byValue.clear();
  for (size_t i = 0; i < entries.size(); ++i) byValue.emplace(entries[i].multiplier, static_cast<int>(i));
}

// The entry at `index`, or nullptr when the list has no such entry.
template <class Entry>
const Entry* StreakEntryAt(const std::vector<Entry>& entries, int index) {
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
  return &entries[static_cast<size_t>(index)];
}

// Makes the entry for `value` current: the old entry's trail group goes
// off, the new one's on (off and on again when it is the same entry).
// Without an entry for the value the current one stays, effects and all.
template <class Entry>
void SwitchStreakEntry(const std::vector<Entry>& entries, const std::map<int, int>& byValue, int value,
                       int& current) {
  const auto found = byValue.find(value);
  if (found == byValue.end()) return;
  if (const Entry* old = StreakEntryAt(entries, current))
    if (SceneObject* group = old->vfxParent.Get()) group->SetActive(false);
  current = found->second;
  if (const Entry* now = StreakEntryAt(entries, current))
    if (SceneObject* group = now->vfxParent.Get()) group->SetActive(true);
}

// For content checks: a streak value given to two entries would leave one
// of them unreachable.
template <class Entry, class Report>
void ReportRepeatedStreakValues(const std::vector<Entry>& entries, const Report& report) {
  std::set<int> seen;
  for (const Entry& e : entries)
    if (!seen.insert(e.multiplier).second)
      report("multipliers", fmt::format("expected unique multiplier values, {} appears twice", e.multiplier));
}

// Lines up ground tiles 2, 3, … each `spacing` further along local x than
// the one before it, at that one's local y and z. Stops with an error line
// naming `owner` at the first missing tile.
void LayTilesAlongX(const std::vector<Ref<SceneObject>>& tiles, float spacing, std::string_view owner);

// Plays a sound definition through the sound manager, when there is one.
void PlaySfx(const SFXManager::SFXClip& clip);

}  // namespace sky::bounce
