// "Did you mean": the known names closest to a mistyped one.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace sky::app {

// Edits (insert, remove, replace a letter) from `a` to `b`, ignoring case.
inline size_t EditDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t replace = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Up to `most` names within a third of the typed name's length (at least
// two edits), closest first; a name that contains the typed one, or is
// contained in it, counts as close too ("LEVEL" finds "LEVEL_INDEX").
inline std::vector<std::string> Nearest(std::string_view typed, const std::vector<std::string>& names,
                                        size_t most = 3) {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  const std::string typedUpper = upper(std::string(typed));
  const size_t limit = std::max<size_t>(2, typed.size() / 3);
  std::vector<std::pair<size_t, std::string>> close;
  for (const std::string& name : names) {
    size_t d = EditDistance(typed, name);
    const std::string nameUpper = upper(name);
    const bool contains = typed.size() >= 3 && (nameUpper.find(typedUpper) != std::string::npos ||
                                                typedUpper.find(nameUpper) != std::string::npos);
    if (d > limit && !contains) continue;
    if (contains) d = std::min(d, limit);
    close.emplace_back(d, name);
  }
  std::stable_sort(close.begin(), close.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < close.size() && i < most; ++i) out.push_back(close[i].second);
  return out;
}

// "A", "A or B", "A, B or C".
inline std::string OrList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace sky::app
