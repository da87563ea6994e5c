// A whole text read as a floating-point number, in std::from_chars' general
// format (no leading space or '+', no hex), also where the standard library
// has no floating-point from_chars (libc++ 13, which the browser build uses).
#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace sky {

namespace number_text {

// Whether `t` (after an optional '-') is a decimal number with an optional
// exponent, or inf, infinity, nan or nan(...), as from_chars accepts.
inline bool IsGeneralFormat(std::string_view t) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string word = lower(t);
  if (word == "inf" || word == "infinity" || word == "nan") return true;
  if (word.size() > 4 && word.compare(0, 4, "nan(") == 0 && word.back() == ')') {
    for (size_t i = 4; i + 1 < word.size(); ++i)
      if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
    return true;
  }
  size_t i = 0, digits = 0;
  auto isDigit = [&](size_t at) { return at < t.size() && t[at] >= '0' && t[at] <= '9'; };
  while (isDigit(i)) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (isDigit(i)) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!isDigit(i)) return false;
    while (isDigit(i)) ++i;
  }
  return i == t.size();
}

// The C library's reading of a text in that format; what Parse uses where
// from_chars is missing (and what the tests hold against from_chars).
template <class T>
bool ParseWithStrtod(std::string_view text, T& out) {
  if (!IsGeneralFormat(text)) return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(copy.c_str(), &end))
                                         : static_cast<T>(std::strtod(copy.c_str(), &end));
  if (end != copy.c_str() + copy.size()) return false;
  // Out of range is overflow or a value too small to be anything but 0; a
  // tiny (subnormal) value is a number, as from_chars reads it.
  if (errno == ERANGE && (v == T(0) || std::isinf(v))) return false;
  out = v;
  return true;
}

template <class T>
bool Parse(std::string_view text, T& out) {
#if defined(__cpp_lib_to_chars)
  T v{};
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || at != text.data() + text.size()) return false;
  out = v;
  return true;
#else
  return ParseWithStrtod(text, out);
#endif
}

}  // namespace number_text

// True, with the value in `out`, when the whole text is one number; `out`
// is left alone otherwise. Out-of-range values are refused.
inline bool ParseNumberText(std::string_view text, float& out) { return number_text::Parse(text, out); }
inline bool ParseNumberText(std::string_view text, double& out) { return number_text::Parse(text, out); }

}  // namespace sky
