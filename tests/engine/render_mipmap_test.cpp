// The font atlas's smaller mipmap levels, averaged on the CPU.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/ui_pass.h"

namespace sky {
namespace {

// Feeds small single-channel images, stored row by row, through HalveCoverage and compares the
// whole result, so a wrong output size fails as well as a wrong value.
struct HalveCase {
  const char* what;
  glm::ivec2 size;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> want;
};

class HalveCoverageTest : public ::testing::TestWithParam<HalveCase> {};

TEST_P(HalveCoverageTest, EachTexelIsTheRoundedMeanOfWhatItCovers) {
  const HalveCase& c = GetParam();
  EXPECT_EQ(HalveCoverage(c.pixels, c.size), c.want) << c.what;
}

// In the first case the left block sums to 510, and 510 / 4 = 127.5 becomes 128; the right sums to
// 101, and 25.25 becomes 25.
INSTANTIATE_TEST_SUITE_P(
    Levels, HalveCoverageTest,
    ::testing::Values(
        HalveCase{"a 4x2 into 2x1, rounding halves up", {4, 2}, {0, 255, 10, 20, 255, 0, 30, 41}, {128, 25}},
        HalveCase{"an odd last column is left out: the size rounds down", {3, 2}, {100, 200, 50, 100, 200, 50}, {150}},
        HalveCase{"one row halves along it, the row standing for the missing one", {4, 1}, {0, 0, 255, 255}, {0, 255}},
        HalveCase{"the last level stays one texel", {1, 1}, {77}, {77}}));

}  // namespace
}  // namespace sky
