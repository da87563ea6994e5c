// Easing curves: their values, the checks on their parameters, EaseTest.
#include "util/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "util/ease_test.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/world.h"
#include "util/temp_content.h"

namespace sky {
namespace {

// Checks easing at three levels. A table of rows goes straight through EaseValue with parameters
// built per row; small JSON scenes are loaded to see which parameters a scene may carry and what a
// refusal reports; and a live EaseTest is started with the Space key and followed by its scale
// over counted frames. The last two need a World, and the preview also needs the dev shortcuts
// switched on before the key is queued.
struct EaseCase {
  EaseCurve kind;
  float t;
  float expected;
  float tolerance;  // 0: exact
  // Rows that stop early get these defaults. A row that sets elasticity must spell out the power
  // first, as the fields are filled in order.
  int power = 2;
  float elasticity = 0.5f;
};

// Sets the in, out and in-out parameters alike, so a row need not say which of them its curve
// reads. The custom curve keeps its default.
EaseParameters With(const EaseCase& c) {
  EaseParameters p;
  p.easeInPower = p.easeOutPower = p.easeInOutPower = c.power;
  p.easeInElasticity = p.easeOutElasticity = p.easeInOutElasticity = c.elasticity;
  return p;
}

TEST(EaseValue, MatchesTheEquations) {
  // The largest float below 4/11, where the first bounce arc ends. The arc is 7.5625 t², and
  // 7.5625 * 16/121 is 1, so this input sits right under its peak.
  const float justUnder = std::nextafter(4.0f / 11.0f, 0.0f);
  const std::vector<EaseCase> cases = {
      {EaseCurve::Linear, 0.3f, 0.3f, 0.0f},
      {EaseCurve::Custom, 0.3f, 0.3f, 1e-6f},  // the straight-line default
      {EaseCurve::EaseIn, 0.5f, 0.25f, 0.0f},
      {EaseCurve::EaseIn, 0.5f, 0.125f, 0.0f, 3},
      {EaseCurve::EaseOut, 0.5f, 0.75f, 0.0f},
      {EaseCurve::EaseOut, 0.5f, 0.875f, 0.0f, 3},  // odd power keeps its sign
      {EaseCurve::EaseInOut, 0.25f, 0.125f, 0.0f},
      {EaseCurve::EaseInOut, 0.75f, 0.875f, 0.0f},
      {EaseCurve::EaseInOut, 0.75f, 0.9375f, 0.0f, 3},
      {EaseCurve::EaseOutBounce, 0.5f, 0.765625f, 1e-6f},
      {EaseCurve::EaseOutBounce, justUnder, 1.0f, 1e-5f},
      {EaseCurve::EaseOutBounce, 0.6f, 0.7725f, 1e-6f},
      {EaseCurve::EaseOutBounce, 0.8f, 0.94f, 1e-6f},
      {EaseCurve::EaseOutBounce, 0.95f, 0.98453125f, 1e-6f},
      {EaseCurve::EaseInBounce, 0.5f, 0.234375f, 1e-6f},
      {EaseCurve::EaseInOutBounce, 0.25f, 0.1171875f, 1e-6f},
      {EaseCurve::EaseInOutBounce, 0.75f, 0.8828125f, 1e-6f},
      {EaseCurve::EaseOutElastic, 0.1f, 0.845492f, 1e-5f},
      {EaseCurve::EaseOutElastic, 0.2f, 1.202254f, 1e-5f},  // overshoot
      {EaseCurve::EaseOutElastic, 0.9f, 1.0f, 2e-3f},       // settled
      {EaseCurve::EaseInElastic, 0.9f, 0.154508f, 1e-5f},
      {EaseCurve::EaseInOutElastic, 0.25f, 0.015625f, 1e-6f},
      {EaseCurve::EaseInOutElastic, 0.75f, 0.984375f, 1e-6f},
      // A different elasticity changes the period: p = 0.7, s = 0.175.
      {EaseCurve::EaseOutElastic, 0.3f, 1.112621f, 1e-5f, 2, 0.3f},
      // Codes beyond the table stand still.
      {static_cast<EaseCurve>(11), 0.5f, 0.0f, 0.0f},
      {static_cast<EaseCurve>(-1), 0.5f, 0.0f, 0.0f},
  };
  for (const EaseCase& c : cases) {
    const float v = EaseValue(c.t, c.kind, With(c));
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " t " << c.t);
    // A zero tolerance marks results that must match to the bit, such as 0.5 cubed, which is
    // 0.125. Curves with rounded constants or sines get a margin.
    if (c.tolerance == 0.0f) {
      EXPECT_EQ(v, c.expected);
    } else {
      EXPECT_NEAR(v, c.expected, c.tolerance);
    }
  }
  // The first bounce lands just short of 1, never above it.
  EXPECT_LT(EaseValue(justUnder, EaseCurve::EaseOutBounce, EaseParameters{}), 1.0f);
}

TEST(EaseValue, StartsAtZeroAndElasticCurvesHitTheEndsExactly) {
  const EaseParameters p;
  for (int code = 1; code <= 10; ++code) {
    SCOPED_TRACE(code);
    EXPECT_NEAR(EaseValue(0.0f, static_cast<EaseCurve>(code), p), 0.0f, 1e-6f);
  }
  for (EaseCurve kind :
       {EaseCurve::EaseInElastic, EaseCurve::EaseOutElastic, EaseCurve::EaseInOutElastic}) {
    // The bare elastic equation misses the end: with elasticity 0.5 the ease-out gives 1 - 2^-10,
    // about 0.99902, at t = 1. Exact equality therefore needs the ends handled apart from the
    // formula.
    EXPECT_EQ(EaseValue(0.0f, kind, p), 0.0f);
    EXPECT_EQ(EaseValue(1.0f, kind, p), 1.0f);
  }
}

TEST(EaseValue, CustomUsesTheAuthoredCurve) {
  EaseParameters p;
  // A flat curve at 1 tells the authored curve from the default straight line, which would give
  // 0.4 here.
  p.customCurve = Curve::FromPoints({{0.0f, 1.0f}, {1.0f, 1.0f}});
  EXPECT_EQ(EaseValue(0.4f, EaseCurve::Custom, p), 1.0f);
  // Only the curve's own entry matters.
  EXPECT_EQ(EaseValue(0.4f, EaseCurve::Linear, p), 0.4f);
}

// ------------------------------------------------------------ content

std::string SceneWithEasing(const std::string& motionType) {
  // The argument is pasted in unquoted, so it must be a complete JSON value. With one object
  // holding one component, the easing always sits under /objects/0/components/0/motionType, the
  // path the rejection test expects.
  return R"({"objects": [{"id": "e", "components": [{"type": "EaseTest", "duration": 0.5,
            "motionType": )" +
         motionType + "}]}]}";
}

TEST(EasingContent, ReadsCurvesByNameOrCode) {
  struct Case {
    std::string json;
    int code;
    int easeInPower;
  };
  const std::vector<Case> cases = {
      {R"({"MotionType": "EaseOutBounce"})", 9, 2},
      {R"({"MotionType": 4, "easingEquationsParameters": {"easeInPower": 5}})", 4, 5},
      {R"({"MotionType": 11})", 11, 2},  // kept: it stands still when played
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Declared before the world that is given its directory, so it is destroyed after that world.
    test_support::FixtureContent content("easing_ok", SceneWithEasing(c.json));
    World world(WorldOptions{content.dir});
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
    auto* ease = world.FindInScenes<EaseTest>();
    ASSERT_NE(ease, nullptr);
    // Compared as a number because code 11 has no named curve here, yet must survive loading.
    EXPECT_EQ(static_cast<int>(ease->motionType.MotionType), c.code);
    EXPECT_EQ(ease->motionType.easingEquationsParameters.easeInPower, c.easeInPower);
    // No case writes this field, so it must hold its default even when the parameters object is
    // present with another field.
    EXPECT_EQ(ease->motionType.easingEquationsParameters.easeOutElasticity, 0.5f);
  }
}

// An elasticity of 1 leaves a period of 1 - 1 = 0 to divide by, and 1.5 makes it negative. A power
// of -2 would raise 0 to a negative power at an end of the curve.
TEST(EasingContent, RejectsParametersThatDivideByZero) {
  const std::string base = "/objects/0/components/0/motionType/easingEquationsParameters/";
  struct Case {
    std::string field;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"easeInElasticity", "1"}, {"easeOutElasticity", "1.5"}, {"easeInOutElasticity", "1"},
      {"easeInPower", "0"},      {"easeOutPower", "-2"},       {"easeInOutPower", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string json = R"({"MotionType": "Linear", "easingEquationsParameters": {")" +
                             c.field + "\": " + c.value + "}}";
    test_support::FixtureContent content("easing_bad", SceneWithEasing(json));
    World world(WorldOptions{content.dir});
    log::Recorder recorder;
    std::string error;
    EXPECT_FALSE(world.LoadSceneNow(0, &error));
    EXPECT_NE(error.find("fixture.json"), std::string::npos) << error;
    // The message must lead an author to the exact field, for instance the base path followed by
    // easeInPower, as well as to the file.
    EXPECT_NE(error.find(base + c.field), std::string::npos) << error;
    EXPECT_EQ(world.FindInScenes<EaseTest>(), nullptr);
  }
}

// ------------------------------------------------------------ EaseTest

class EaseTestPreview : public ::testing::Test {
 protected:
  // The starting scale of 0.3 is neither the 0 nor the 1 that a run begins and ends with, so an
  // untouched object can be told from a played one.
  EaseTest* MakePreview(EaseCurve kind, float duration) {
    auto* e = world.CreateObject("preview")->Add<EaseTest>();
    e->duration = duration;
    e->motionType.MotionType = kind;
    e->GetTransform().SetLocalScale(glm::vec3(0.3f));
    world.GetInput().SetDevShortcuts(true);
    world.Frames(1);  // begun
    return e;
  }
  // Steps the frame that sees the key, so on return the run stands at t = 0 and later frame counts
  // start from there.
  void PressSpace() {
    world.GetInput().QueueKey(Key::Space);
    world.Frames(1);
  }
  World world;
};

TEST_F(EaseTestPreview, GrowsAlongTheCurveAndEndsAtOne) {
  EaseTest* e = MakePreview(EaseCurve::Linear, 0.5f);
  const Transform& t = e->GetTransform();
  EXPECT_EQ(t.LocalScale(), glm::vec3(0.3f));  // nothing without the key
  PressSpace();
  EXPECT_EQ(t.LocalScale(), glm::vec3(0.0f));  // t = 0 on the press frame
  world.Frames(15);                            // a quarter second in
  EXPECT_NEAR(t.LocalScale().x, 0.5f, 1e-4f);
  EXPECT_EQ(t.LocalScale().x, t.LocalScale().z);
  // 31 frames since the press, one more than the 30 that fill 0.5 s, so the end value has been
  // written.
  world.Frames(16);
  EXPECT_EQ(t.LocalScale(), glm::vec3(1.0f));
}

TEST_F(EaseTestPreview, DoesNotClampOvershoot) {
  EaseTest* e = MakePreview(EaseCurve::EaseOutElastic, 1.0f);
  PressSpace();
  world.Frames(12);  // t = 0.2: the elastic overshoot
  EXPECT_NEAR(e->GetTransform().LocalScale().y, 1.2023f, 1e-3f);
  // 72 frames in all, past the 60 of this duration; the scale must land on exactly 1 after the
  // overshoot.
  world.Frames(60);
  EXPECT_EQ(e->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(EaseTestPreview, SecondPressRunsBesideTheFirst) {
  MakePreview(EaseCurve::Linear, 0.5f);
  // Taken once the preview has begun, so only routines started by the presses show in the
  // difference.
  const int64_t before = routines::FramesInUse();
  PressSpace();
  world.Frames(10);
  PressSpace();
  // Ten frames into a 30-frame run the first routine is still alive, so the second press makes
  // two. Forty more frames outlast both, and the count must return to its start, or a finished
  // routine has kept its frame.
  EXPECT_EQ(routines::FramesInUse(), before + 2);
  world.Frames(40);
  EXPECT_EQ(routines::FramesInUse(), before);
}

}  // namespace
}  // namespace sky
