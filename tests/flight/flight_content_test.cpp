// Authored flight values that could never work are reported by the content
// checker with the file and the place.
#include <gtest/gtest.h>

#include <string>

#include "app/options.h"
#include "util/temp_content.h"

namespace sky::test {
namespace {

// `skyhoop check` on the content: its exit code, and what it printed to stderr.
int Check(const test_support::FixtureContent& content, std::string& err) {
  app::RunOptions common;
  app::CheckOptions options;
  options.dir = content.dir;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both streams are captured around the run, which keeps the checker's output out of the test's
  // own. The errors are handed back and the standard output is dropped.
  const int code = app::RunCheck(common, options);
  err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  return code;
}

std::string CheckErrors(const test_support::FixtureContent& content) {
  std::string err;
  // An unexpected pass is recorded as a failure here, and the text is still returned. An ASSERT
  // would not compile in a function that returns a value.
  EXPECT_NE(Check(content, err), 0);
  return err;
}

TEST(FlightContentTest, BadFlightValuesNameTheFileAndThePointer) {
  struct Case {
    const char* component;
    const char* expected;
  };
  // Most values sit right on the limit they break: three points where four are needed, 0 where the
  // number must be greater, 1 where the upper bound is excluded. The launch speed uses -1, because
  // 0 is allowed there. In the expected text the pointer leads through object 0 and component 0 to
  // the field.
  const Case cases[] = {
      {R"({"type": "BezierSpline", "points": [[0,0,0],[1,1,0],[2,1,0]]})",
       "scenes/fixture.json: /objects/0/components/0/points: expected a list of at least 4 entries"},
      {R"({"type": "SplineFollower", "speed": 0})",
       "scenes/fixture.json: /objects/0/components/0/speed: expected a number greater than 0"},
      {R"({"type": "SplineFollower", "shotSpeed": -1})",
       "scenes/fixture.json: /objects/0/components/0/shotSpeed: expected a number of 0 or more"},
      {R"({"type": "FinalTrampoline", "dunkThreshold": 1})",
       "scenes/fixture.json: /objects/0/components/0/dunkThreshold: expected a number from 0 up to, not including, 1"},
      {R"({"type": "FinalTrampoline", "targetScore": 0})",
       "scenes/fixture.json: /objects/0/components/0/targetScore: expected a number greater than 0"},
      {R"({"type": "DistanceBar", "updateSpeed": 0})",
       "scenes/fixture.json: /objects/0/components/0/updateSpeed: expected a number above 0 and at most 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    test_support::FixtureContent content("flight_check",
                                         std::string(R"({"objects": [{"id": "a", "name": "A", "components": [)") +
                                             c.component + "]}]}");
    // Searching for the message leaves room for other output around it. The streamed call runs the
    // check a second time just when the expectation fails.
    EXPECT_NE(CheckErrors(content).find(c.expected), std::string::npos) << CheckErrors(content);
  }
}

// A launch from standing eases up to the cruising speed: valid content.
TEST(FlightContentTest, ALaunchSpeedOfZeroPassesTheCheck) {
  // Zero is the lowest launch speed accepted, the counterpart of the -1 rejected above.
  test_support::FixtureContent content(
      "flight_check_zero",
      R"({"objects": [{"id": "a", "components": [{"type": "SplineFollower", "speed": 1, "shotSpeed": 0}]}]})");
  std::string err;
  // The check fills err before the message is streamed, so a failure shows the checker's own
  // words.
  EXPECT_EQ(Check(content, err), 0) << err;
}

}  // namespace
}  // namespace sky::test
