// The number reader that the browser build uses in place of floating-point
// from_chars must accept and refuse the same texts, with the same values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/number_text.h"

namespace sky {
namespace {

template <class T>
bool FromChars(const std::string& text, T& out) {
  T v{};
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || at != text.data() + text.size()) return false;
  out = v;
  return true;
}

template <class T>
void ExpectSameAsFromChars(const std::string& text) {
  T expected = T(-7), got = T(-7);
  const bool want = FromChars(text, expected);
  EXPECT_EQ(number_text::ParseWithStrtod(text, got), want) << '"' << text << '"';
  if (!want) {
    EXPECT_EQ(got, T(-7)) << "a refused text changed the value: \"" << text << '"';
  } else if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(got)) << text;
  } else {
    EXPECT_EQ(got, expected) << '"' << text << '"';
  }
}

TEST(NumberText, ReadsWhatFromCharsReads) {
  const char* texts[] = {
      // accepted
      "0", "1", "-1", "2.5", "-0.125", ".5", "5.", "1e3", "1E-3", "1e+3", "123456789", "0.1", "3.4028234e38", "1e-40", "1e-50",
      "inf", "-Infinity", "nan", "NaN(123)",
      // refused: empty, signs and spaces from_chars does not take, hex,
      // trailing junk, half-written exponents, out of range
      "", "+1", " 1", "1 ", "0x10", "1f", "1e", "1e+", "-", ".", "e5", "1.2.3", "infx", "1e999", "-1e999",
  };
  for (const char* text : texts) {
    ExpectSameAsFromChars<float>(text);
    ExpectSameAsFromChars<double>(text);
  }
}

TEST(NumberText, ParseNumberTextTakesOnlyWholeNumbers) {
  float f = 1.0f;
  EXPECT_TRUE(ParseNumberText("0.75", f));
  EXPECT_FLOAT_EQ(f, 0.75f);
  EXPECT_FALSE(ParseNumberText("0.75s", f));
  EXPECT_FLOAT_EQ(f, 0.75f);
  double d = 0.0;
  EXPECT_TRUE(ParseNumberText("-12.5e1", d));
  EXPECT_DOUBLE_EQ(d, -125.0);
}

}  // namespace
}  // namespace sky
