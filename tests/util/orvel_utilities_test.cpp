// OrvelUtilities: the shared wait objects and the linear remap.
#include "util/orvel_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/routine.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks that a wait is created once per duration, keeps its address and can serve several
// routines at once, and that the remap stays linear outside its source range and finite when that
// range is empty. The cache is static and outlives each test, so its size is compared with an
// earlier reading and not with a fixed number. The routine test runs in a World whose frames move
// the clock on.
TEST(GetWaitForSeconds, KeepsOneWaitPerDuration) {
  auto& cache = OrvelUtilities::yieldersDictionary;
  const WaitSeconds& half = OrvelUtilities::GetWaitForSeconds(0.5f);
  EXPECT_EQ(&OrvelUtilities::GetWaitForSeconds(0.5f), &half);
  EXPECT_EQ(half.seconds, 0.5);

  // Read before the call below, since afterwards the entry exists either way.
  const bool hadQuarter = cache.count(0.25f) > 0;
  const size_t before = cache.size();
  const WaitSeconds& quarter = OrvelUtilities::GetWaitForSeconds(0.25f);
  EXPECT_NE(&quarter, &half);
  EXPECT_EQ(quarter.seconds, 0.25);
  EXPECT_EQ(cache.size(), before + (hadQuarter ? 0 : 1));
  OrvelUtilities::GetWaitForSeconds(0.25f);
  EXPECT_EQ(cache.size(), before + (hadQuarter ? 0 : 1));
  // Many distinct durations later the first waits are still the same ones.
  for (int i = 1; i <= 64; ++i) OrvelUtilities::GetWaitForSeconds(100.0f + static_cast<float>(i));
  // Callers hold on to these references, so growth of the cache must not move or drop an entry.
  EXPECT_EQ(&OrvelUtilities::GetWaitForSeconds(0.5f), &half);
  EXPECT_EQ(&OrvelUtilities::GetWaitForSeconds(0.25f), &quarter);
}

struct Host : Component {};

// The coroutine stores both parameters as references, so the wait and the vector must outlive its
// last resume.
Routine WaitTwice(const WaitSeconds& wait, std::vector<double>& resumedAt) {
  co_await wait;
  resumedAt.push_back(clock::Now());
  co_await wait;
  resumedAt.push_back(clock::Now());
}

TEST(GetWaitForSeconds, OneWaitServesManyRoutines) {
  World world;
  auto* host = world.CreateObject("host")->Add<Host>();
  const WaitSeconds& wait = OrvelUtilities::GetWaitForSeconds(0.5f);
  std::vector<double> first, second;
  host->Run(WaitTwice(wait, first));
  // 15 frames at 60 a second are 0.25 s, so the second routine starts halfway through the first
  // one's wait. The 90 frames after that are 1.5 s, enough for both waits of the second.
  world.Frames(15);
  host->Run(WaitTwice(wait, second));
  world.Frames(90);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  const double frame = 1.0 / 60.0;
  EXPECT_NEAR(first[0], 0.5, frame * 1.01);
  // A wait can end up to a frame away from its exact time, and here two such errors add up.
  EXPECT_NEAR(first[1], 1.0, frame * 2.01);
  EXPECT_NEAR(second[0] - first[0], 0.25, frame * 1.01);
  EXPECT_NEAR(second[1] - second[0], 0.5, frame * 1.01);
}

TEST(Remap, MapsLinearlyWithoutClamping) {
  struct Case {
    float value, from1, to1, from2, to2, expected;
  };
  // For example, 15 lies 1.5 times the way along 0..10, which gives 100 + 1.5 * 100 = 250. In the
  // reversed source 10..0, the value 2 is 0.8 of the way.
  const std::vector<Case> cases = {
      {5, 0, 10, 100, 200, 150},   {15, 0, 10, 100, 200, 250},  // past the end
      {-5, 0, 10, 100, 200, 50},                                // before the start
      {2, 10, 0, 0, 1, 0.8f},                                   // reversed source
      {2, 0, 10, 200, 100, 180},                                // reversed target
      {0.25f, 0, 1, -1, 1, -0.5f}, {3, 4, 4, 7, 9, 7},  // empty source range: the target's start
      {4, 4, 4, 7, 9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " " << c.from1 << ".." << c.to1);
    const float v = OrvelUtilities::Remap(c.value, c.from1, c.to1, c.from2, c.to2);
    // With the source range 4..4 a plain division would give an infinity for 3 and not-a-number
    // for 4.
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, c.expected, 1e-5f);
  }
}

}  // namespace
}  // namespace sky
