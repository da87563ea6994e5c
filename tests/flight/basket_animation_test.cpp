// BasketAnimation: the eased swing out and back, overshoot, a zero-length
// swing out, overlapping swings, disabling, the editor command and the check.
#include "flight/basket_animation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "platform/log.h"
#include "platform/world.h"
#include "support/run_binary.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A binary fraction, so that clock sums and easing phases are exact.
constexpr double kFrame = 1.0 / 64.0;
constexpr float kTol = 1e-4f;

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b))));
}

// The turn from `a` after normalised linear interpolation towards a pose
// `whole` radians away at parameter t: the chord point's angle, doubled.
float NlerpAngle(float whole, float t) {
  const float half = whole / 2.0f;
  return 2.0f * std::atan2(t * std::sin(half), (1.0f - t) + t * std::cos(half));
}

// The rest rotation written back, to the last bits: the transform
// renormalises every rotation it is given, which may move the lowest bit,
// while the frame before the end is a whole frame's turn away.
void ExpectRestRotation(const glm::quat& actual, const glm::quat& rest) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], rest[i], 1e-6f) << "component " << i;
}

// A basket resting turned about y, and its swing component, begun.
struct BasketScene {
  World world;
  SceneObject* hoop = nullptr;
  BasketAnimation* swing = nullptr;
  glm::quat rest{};
  glm::quat target{};
  int starts = 0;

  BasketScene() {
    hoop = world.CreateObject("Hoop");
    hoop->GetTransform().SetEulerAngles({0, 30, 0});
    rest = hoop->GetTransform().Rotation();
    SceneObject* holder = world.CreateObject("Basket");
    swing = holder->Add<BasketAnimation>();
    swing->basketRoot = hoop;
    swing->targetEuler = {10, 20, 40};
    swing->inDuration = 0.5f;
    swing->outDuration = 0.5f;
    swing->inMotionType.MotionType = EaseCurve::Linear;
    swing->outMotionType.MotionType = EaseCurve::Linear;
    swing->onAnimationStart.Add([this] { ++starts; });
    // The swung pose as the scene's own Euler convention places it.
    SceneObject* probe = world.CreateObject("Probe");
    probe->GetTransform().SetEulerAngles(swing->targetEuler);
    target = probe->GetTransform().Rotation();
    world.Frames(1, kFrame);
  }

  void Frames(int n) { world.Frames(n, kFrame); }
  glm::quat Rotation() const { return hoop->GetTransform().Rotation(); }
};

TEST(BasketAnimation, LinearSwingIsHalfWayAtHalfTimeAndEndsExactlyAtRest) {
  BasketScene s;
  const float whole = AngleBetween(s.rest, s.target);
  s.swing->Animate();
  EXPECT_EQ(s.starts, 1);
  s.Frames(16);  // 0.25 s of the 0.5 s swing out
  EXPECT_NEAR(AngleBetween(s.rest, s.Rotation()), whole / 2.0f, kTol);
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), whole / 2.0f, kTol);
  s.Frames(16);  // the swing out ends; the swing back begins in the same frame
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), 0.0f, kTol);
  s.Frames(16);
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), whole / 2.0f, kTol);
  s.Frames(15);
  EXPECT_GT(AngleBetween(s.Rotation(), s.rest), 0.0f);
  s.Frames(1);
  ExpectRestRotation(s.Rotation(), s.rest);
  EXPECT_EQ(s.starts, 1);
}

TEST(BasketAnimation, OvershootingEasingTurnsPastTheTargetAndBack) {
  BasketScene s;
  s.swing->inMotionType.MotionType = EaseCurve::EaseOutElastic;
  const float whole = AngleBetween(s.rest, s.target);
  s.swing->Animate();
  float farthest = 0.0f;
  for (int frame = 0; frame < 31; ++frame) {
    s.Frames(1);
    farthest = std::max(farthest, AngleBetween(s.rest, s.Rotation()));
  }
  // Turned past the target pose, on the far side from the rest.
  EXPECT_GT(farthest, whole * 1.1f);
  s.Frames(1);
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), 0.0f, kTol);
  s.Frames(32);
  ExpectRestRotation(s.Rotation(), s.rest);
}

TEST(BasketAnimation, ZeroInDurationJumpsToTheTargetAndStartsBackAtOnce) {
  BasketScene s;
  s.swing->inDuration = 0.0f;
  const float whole = AngleBetween(s.rest, s.target);
  s.swing->Animate();
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), 0.0f, kTol);
  s.Frames(8);  // a quarter of the swing back, with no frame lost at the target
  EXPECT_NEAR(AngleBetween(s.Rotation(), s.target), NlerpAngle(whole, 0.25f), kTol);
  s.Frames(24);
  ExpectRestRotation(s.Rotation(), s.rest);
}

TEST(BasketAnimation, OverlappingSwingsEndAtTheFirstRest) {
  BasketScene s;
  s.swing->Animate();
  s.Frames(20);
  const glm::quat caught = s.Rotation();
  ASSERT_GT(AngleBetween(caught, s.rest), 0.1f);
  s.swing->Animate();
  EXPECT_EQ(s.starts, 2);
  EXPECT_NEAR(AngleBetween(s.Rotation(), caught), 0.0f, kTol);  // no jump
  s.Frames(8);  // the new swing heads on to the target from where it was caught
  EXPECT_LT(AngleBetween(s.Rotation(), s.target), AngleBetween(caught, s.target));
  s.Frames(56);
  ExpectRestRotation(s.Rotation(), s.rest);
  s.Frames(16);  // nothing of the first swing is left to turn it again
  ExpectRestRotation(s.Rotation(), s.rest);
}

TEST(BasketAnimation, DisablingMidSwingPutsTheBasketBack) {
  BasketScene s;
  s.swing->Animate();
  s.Frames(40);  // into the swing back
  ASSERT_GT(AngleBetween(s.Rotation(), s.rest), 0.1f);
  s.swing->SetEnabled(false);
  ExpectRestRotation(s.Rotation(), s.rest);
  s.Frames(16);
  ExpectRestRotation(s.Rotation(), s.rest);
  // Enabled again, a swing starts from the rest as before.
  s.swing->SetEnabled(true);
  s.swing->Animate();
  s.Frames(64);
  ExpectRestRotation(s.Rotation(), s.rest);
}

TEST(BasketAnimation, MissingBasketRootIsAnErrorNamingTheObject) {
  BasketScene s;
  s.swing->basketRoot = nullptr;
  log::Recorder log;
  s.swing->Animate();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "BasketAnimation.Animate on \"Basket\": basketRoot is not set"));
  EXPECT_EQ(s.starts, 0);
}

// A throwaway content directory with one scene holding a basket.
class BasketContent {
 public:
  explicit BasketContent(const std::string& tag, const std::string& basket)
      : dir_(fs::temp_directory_path() / fmt::format("skyhoop_basket_{}_{}", tag, getpid())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["level"]})";
    std::ofstream(dir_ / "layers.json") << R"({"layers": ["Default"]})";
    text_ = "{\n  \"objects\": [\n    {\n      \"id\": \"hoop\",\n      \"name\": \"Hoop\",\n"
            "      \"transform\": {\n        \"rotation\": [\n          0,\n          30,\n          0\n"
            "        ]\n      }\n    },\n    {\n      \"id\": \"basket\",\n      \"name\": \"Basket\",\n"
            "      \"components\": [\n        {\n          \"type\": \"BasketAnimation\",\n"
            "          \"basketRoot\": {\n            \"ref\": \"hoop\"\n          },\n" +
            basket + "\n        }\n      ]\n    }\n  ]\n}\n";
    std::ofstream(Scene(), std::ios::binary) << text_;
  }
  ~BasketContent() { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }
  std::string Scene() const { return (dir_ / "scenes" / "level.json").string(); }
  const std::string& Authored() const { return text_; }
  std::string Text() const {
    std::ifstream in(Scene(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path dir_;
  std::string text_;
};

TEST(BasketAnimation, EditorCommandLeavesTheSceneFileByteIdenticalAndSaysWhy) {
  BasketContent content("edit",
                        "          \"targetEuler\": [\n            0,\n            0,\n            14\n          ],\n"
                        "          \"inDuration\": 0.08,\n          \"outDuration\": 0.7");
  const test_support::RunResult r =
      test_support::RunProgram("--content " + content.Dir() + " edit " + content.Scene() + " Animate --object basket");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, content.Scene() + ": Animate ran on 1 component\n");
  EXPECT_NE(r.err.find("BasketAnimation.Animate on \"Basket\": swings to (0, 0, 14) in 0.08 s and back in 0.7 s "
                       "when played; the basket ends where it started, so nothing changes here"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(content.Text(), content.Authored());
  EXPECT_FALSE(fs::exists(content.Scene() + ".tmp"));
}

TEST(BasketAnimation, CheckRejectsNegativeDurationsWithTheirPlace) {
  BasketContent content("check", "          \"inDuration\": -0.5,\n          \"outDuration\": -1");
  app::RunOptions common;
  app::CheckOptions options;
  options.dir = content.Dir();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = app::RunCheck(common, options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  const std::string place = content.Scene() + ": /objects/1/components/0/";
  EXPECT_EQ(err, place + "inDuration: expected a number of 0 or more\n" + place +
                     "outDuration: expected a number of 0 or more\n2 errors in " + content.Dir() + "\n");
}

}  // namespace
}  // namespace sky
