// The dunk rehearsal rig on its development scene: the chained flights, the
// three outcomes, the reset, repeated presses and a half-wired rig.
#include "flight/curve_test.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bounce/ragdoll.h"
#include "flight/bezier_spline.h"
#include "flight/spline_follower.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Where the rig's scene sits in the shipped build order.
int RigSceneIndex() {
  std::ifstream in(SKYHOOP_SOURCE_DIR "/content/build.json");
  const nlohmann::json build = nlohmann::json::parse(in);
  const auto& scenes = build.at("scenes");
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == "dev_curve_test") return static_cast<int>(i);
  ADD_FAILURE() << "dev_curve_test is not in content/build.json";
  return -1;
}

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The shipped rehearsal scene, loaded headless; the rig has not started
// until Start() runs the first frame, so a test can still change it.
class RigScene {
 public:
  RigScene() {
    store::Close();
    WorldOptions options;
    options.contentDir = SKYHOOP_SOURCE_DIR "/content";
    world = std::make_unique<World>(options);
    std::string error;
    EXPECT_TRUE(world->LoadSceneNow(RigSceneIndex(), &error)) << error;
    rig = world->FindInScenes<CurveTest>();
    if (!rig) {
      ADD_FAILURE() << "the scene has no CurveTest";
      return;
    }
    ball = rig->ball.Get();
    character = rig->charact.Get();
    ballFollower = ball->Get<SplineFollower>();
    charFollower = character->Get<SplineFollower>();
    ballPath = ballFollower->spline.Get();
    charPath = charFollower->spline.Get();
    ballBody = ball->Get<Body>();
  }
  ~RigScene() {
    world.reset();
    store::Close();
  }

  void Start() { world->Frame(kFrame); }
  void Press(Key key) {
    world->GetInput().QueueKey(key);
    world->Frame(kFrame);
  }
  void Frames(int n) { world->Frames(n, kFrame); }
  template <class Pred>
  bool RunUntil(Pred pred, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !pred(); ++i) world->Frame(kFrame);
    return pred();
  }
  int Lines(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : logs.Lines()) n += l.text == text ? 1 : 0;
    return n;
  }
  std::function<bool()> Logged(const std::string& text) const {
    return [this, text] { return Lines(text) > 0; };
  }

  log::Recorder logs;
  std::unique_ptr<World> world;
  CurveTest* rig = nullptr;
  SceneObject* ball = nullptr;
  SceneObject* character = nullptr;
  SplineFollower* ballFollower = nullptr;
  SplineFollower* charFollower = nullptr;
  BezierSpline* ballPath = nullptr;
  BezierSpline* charPath = nullptr;
  Body* ballBody = nullptr;
};

// What the followers report, seen from listeners added before the rig's
// own, so each entry shows the state just before the rig reacts.
struct FlightLog {
  struct BallStep {
    float value;
    glm::vec3 position;
    bool charFlying;
  };
  struct CharStep {
    float value;
    float ballLatest;
    bool ballShown;
  };
  std::vector<BallStep> ballSteps;
  std::vector<CharStep> charSteps;

  explicit FlightLog(RigScene& s) {
    s.ballFollower->OnSplineValueChange.Add([this, &s](float v) {
      ballSteps.push_back({v, s.ball->GetTransform().Position(), s.charFollower->allowed});
    });
    s.charFollower->OnSplineValueChange.Add([this, &s](float v) {
      charSteps.push_back({v, ballSteps.empty() ? 0.0f : ballSteps.back().value, s.ball->ActiveSelf()});
    });
  }
  // The last ball value at or below `target`: where a short flight stops.
  float LastBallValueUpTo(float target) const {
    float last = 0.0f;
    for (const BallStep& b : ballSteps)
      if (b.value <= target) last = b.value;
    return last;
  }
};

TEST(CurveTestTest, TheDefaultTestValueDunks) {
  RigScene s;
  s.Start();
  FlightLog flight(s);
  const glm::vec3 start = s.character->GetTransform().Position();
  ExpectNear(s.rig->startPos, start);
  s.Press(Key::Num1);
  ASSERT_TRUE(s.RunUntil(s.Logged("Char DUNKED!")));
  s.Frames(120);

  // The character set off in the step after the ball's value reached 0.3.
  size_t launch = 0;
  while (launch < flight.ballSteps.size() && !flight.ballSteps[launch].charFlying) ++launch;
  ASSERT_GE(launch, 2u);
  ASSERT_LT(launch, flight.ballSteps.size());
  EXPECT_GE(flight.ballSteps[launch - 1].value, 0.3f);
  EXPECT_LT(flight.ballSteps[launch - 2].value, 0.3f);
  // The ball flew along its path meanwhile.
  ExpectNear(flight.ballSteps[launch - 1].position, s.ballPath->GetPoint(flight.ballSteps[launch - 2].value));

  // The ball stays until the character's value first reaches the ball's,
  // and is hidden from then on.
  size_t caught = 0;
  while (caught < flight.charSteps.size() && flight.charSteps[caught].value < flight.charSteps[caught].ballLatest)
    ++caught;
  ASSERT_GT(caught, 0u);
  ASSERT_LT(caught, flight.charSteps.size());
  for (size_t i = 0; i < flight.charSteps.size(); ++i)
    EXPECT_EQ(flight.charSteps[i].ballShown, i <= caught) << "character step " << i;
  EXPECT_FALSE(s.ball->ActiveSelf());

  // The character lands on the basket end of its path and dunks once; the
  // ball's flight had no end callback.
  ExpectNear(s.character->GetTransform().Position(), s.charPath->GetPoint(1.0f), 1e-5f);
  EXPECT_TRUE(s.character->ActiveSelf());
  EXPECT_EQ(s.Lines("Char DUNKED!"), 1);
  EXPECT_FALSE(s.ballFollower->onPathEnd);
  EXPECT_EQ(s.Lines("BALL ONLY DUNKED!"), 0);
  EXPECT_EQ(s.Lines("Ragdoll"), 0);
  EXPECT_TRUE(s.ballBody->IsKinematic());
  EXPECT_EQ(s.logs.Count(LogLevel::Error), 0);
}

TEST(CurveTestTest, BallOnlyFlightsKnockTheBallOffOrDunkIt) {
  struct Case {
    const char* name;
    float testValue;
    float onlyBallBelow;
    bool knocked;
  };
  const Case cases[] = {
      {"short of the basket", 0.4f, 0.5f, true},
      {"all the way", 1.0f, 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigScene s;
    s.rig->curveTestValue = c.testValue;
    s.rig->valueToOnlyShowball = c.onlyBallBelow;
    s.Start();
    FlightLog flight(s);
    const glm::vec3 charStart = s.character->GetTransform().Position();
    s.Press(Key::Num1);
    ASSERT_TRUE(s.RunUntil([&] { return s.ballFollower->t >= 1.0f; }));
    const glm::vec3 afterEnd = s.ball->GetTransform().Position();
    const glm::vec3 velocity = s.ballBody->Velocity();
    s.Frames(10);

    // Only the ball flew.
    EXPECT_FALSE(s.rig->charShown);
    EXPECT_FALSE(s.charFollower->allowed);
    EXPECT_EQ(s.charFollower->t, 0.0f);
    EXPECT_TRUE(flight.charSteps.empty());
    ASSERT_FALSE(flight.ballSteps.empty());
    // Past the test value the ball held on its last sample at or below it.
    const glm::vec3 held = s.ballPath->GetPoint(flight.LastBallValueUpTo(c.testValue));
    for (const FlightLog::BallStep& b : flight.ballSteps)
      if (b.value > c.testValue + 0.05f) ExpectNear(b.position, held);
    EXPECT_EQ(s.Lines("Char DUNKED!"), 0);
    EXPECT_EQ(s.Lines("Ragdoll"), 0);

    if (c.knocked) {
      // Put on the path at the test value and knocked along the path there;
      // the step that ends the flight already moves it on.
      const glm::vec3 on = s.ballPath->GetPoint(c.testValue);
      const glm::vec3 along = s.ballPath->GetDirection(c.testValue);
      EXPECT_FALSE(s.ballBody->IsKinematic());
      EXPECT_GT(glm::dot(glm::normalize(velocity), along), 0.99f);
      EXPECT_NEAR(glm::dot(velocity, along), s.rig->failForce / s.ballBody->mass, 0.3f);
      EXPECT_LT(glm::distance(afterEnd, on), glm::length(velocity) * kPhysicsStep + 0.01f);
      EXPECT_GT(glm::dot(afterEnd - on, along), 0.0f);
      EXPECT_GT(glm::dot(s.ball->GetTransform().Position() - afterEnd, along), 0.5f);
      EXPECT_FALSE(s.character->ActiveSelf());
      EXPECT_EQ(s.Lines("BALL ONLY DUNKED!"), 0);
    } else {
      ExpectNear(s.ball->GetTransform().Position(), s.ballPath->GetPoint(1.0f), 1e-5f);
      EXPECT_TRUE(s.ballBody->IsKinematic());
      EXPECT_TRUE(s.character->ActiveSelf());
      ExpectNear(s.character->GetTransform().Position(), charStart);
      EXPECT_EQ(s.Lines("BALL ONLY DUNKED!"), 1);
    }
    EXPECT_EQ(s.logs.Count(LogLevel::Error), 0);
  }
}

TEST(CurveTestTest, AShortFlightOfBothBurstsTheCharacterIntoARagdoll) {
  RigScene s;
  s.rig->curveTestValue = 0.7f;
  s.Start();
  FlightLog flight(s);
  SceneObject* source = s.rig->ragdoll.Get();
  ASSERT_NE(source, nullptr);
  s.Press(Key::Num1);
  ASSERT_TRUE(s.RunUntil(s.Logged("Ragdoll")));

  // Both flew and stopped at 0.7: the character is put exactly on it at the
  // end, the ball was caught while holding on its last sample below it.
  EXPECT_TRUE(s.rig->charShown);
  ExpectNear(s.character->GetTransform().Position(), s.charPath->GetPoint(0.7f), 1e-5f);
  EXPECT_FALSE(s.ball->ActiveSelf());
  ExpectNear(s.ball->GetTransform().Position(), s.ballPath->GetPoint(flight.LastBallValueUpTo(0.7f)));

  // The clone stands at the scene root, active, where the template stands.
  SceneObject* clone = s.rig->tempRagdoll.Get();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, source);
  EXPECT_EQ(clone->Parent(), nullptr);
  EXPECT_EQ(clone->GetScene(), s.world->ActiveScene());
  EXPECT_TRUE(clone->ActiveInHierarchy());
  EXPECT_EQ(source->Parent(), s.character);
  EXPECT_FALSE(source->ActiveSelf());
  EXPECT_FALSE(s.character->ActiveSelf());

  // Every body within the burst's reach flies away from its centre.
  const Ragdoll* parts = clone->Get<Ragdoll>();
  ASSERT_NE(parts, nullptr);
  ASSERT_TRUE(parts->explosionPosition);
  const glm::vec3 centre = parts->explosionPosition->GetTransform().Position();
  int thrown = 0;
  for (const Ref<Body>& ref : parts->rbList) {
    const Body* body = ref.Get();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->Object().IsDescendantOf(clone));
    EXPECT_TRUE(body->IsSimulated());
    const glm::vec3 away = body->GetTransform().Position() - centre;
    if (glm::length(away) > 1.5f) continue;
    EXPECT_GT(glm::dot(body->Velocity(), glm::normalize(away)), 0.5f) << body->Object().name;
    ++thrown;
  }
  EXPECT_GT(thrown, 0);
  EXPECT_EQ(s.Lines("Ragdoll"), 1);
  EXPECT_EQ(s.Lines("Char DUNKED!"), 0);
  EXPECT_EQ(s.logs.Count(LogLevel::Error), 0);
}

TEST(CurveTestTest, ResettingTwicePutsEverythingBackAndDestroysTheRagdollOnce) {
  for (const float testValue : {0.7f, 0.4f, 1.0f}) {
    SCOPED_TRACE(testValue);
    RigScene s;
    s.rig->curveTestValue = testValue;
    const size_t roots = s.world->ActiveScene()->Roots().size();
    s.Start();
    const glm::vec3 start = s.rig->startPos;
    s.Press(Key::Num1);
    ASSERT_TRUE(s.RunUntil([&] { return !s.ball->ActiveSelf() || !s.character->ActiveSelf() || s.Lines("Char DUNKED!") > 0; }));
    s.Frames(150);
    const Ref<SceneObject> clone = s.rig->tempRagdoll;
    EXPECT_EQ(static_cast<bool>(clone), testValue == 0.7f);

    for (int press = 0; press < 2; ++press) {
      SCOPED_TRACE(press == 0 ? "first reset" : "second reset");
      s.Press(Key::Num2);
      ExpectNear(s.character->GetTransform().Position(), start);
      ExpectNear(s.ball->GetTransform().Position(), start);
      EXPECT_TRUE(s.ballBody->IsKinematic());
      EXPECT_TRUE(s.ball->ActiveSelf());
      EXPECT_TRUE(s.character->ActiveSelf());
      EXPECT_FALSE(s.rig->charShown);
      EXPECT_FALSE(s.rig->tempRagdoll);
      EXPECT_FALSE(clone);
      EXPECT_EQ(s.world->ActiveScene()->Roots().size(), roots);
      ASSERT_TRUE(s.rig->ragdoll);
      EXPECT_EQ(s.rig->ragdoll->Parent(), s.character);
      EXPECT_EQ(s.ballFollower->OnSplineValueChange.ListenerCount(), 0);
      EXPECT_EQ(s.charFollower->OnSplineValueChange.ListenerCount(), 0);
      // Put back means staying put: no flight carries on from there.
      s.Frames(60);
      ExpectNear(s.character->GetTransform().Position(), start);
      ExpectNear(s.ball->GetTransform().Position(), start);
    }
    EXPECT_EQ(s.logs.Count(LogLevel::Error), 0);
  }
}

TEST(CurveTestTest, ASecondSimulationAfterTheFirstMovesAndLogsNothing) {
  for (const bool resetBetween : {false, true}) {
    SCOPED_TRACE(resetBetween ? "reset in between" : "straight after");
    RigScene s;
    s.Start();
    s.Press(Key::Num1);
    ASSERT_TRUE(s.RunUntil(s.Logged("Char DUNKED!")));
    s.Frames(60);
    if (resetBetween) s.Press(Key::Num2);
    const glm::vec3 ballAt = s.ball->GetTransform().Position();
    const glm::vec3 charAt = s.character->GetTransform().Position();
    const float ballT = s.ballFollower->t;
    const float charT = s.charFollower->t;
    const size_t lines = s.logs.Lines().size();

    s.Press(Key::Num1);
    s.Frames(300);
    ExpectNear(s.ball->GetTransform().Position(), ballAt);
    ExpectNear(s.character->GetTransform().Position(), charAt);
    EXPECT_EQ(s.ballFollower->t, ballT);
    EXPECT_EQ(s.charFollower->t, charT);
    EXPECT_EQ(s.logs.Lines().size(), lines);
  }
}

TEST(CurveTestTest, PressingOneDuringAFlightLeavesTheFlightAsItWas) {
  RigScene s;
  s.Start();
  const float cruise = s.ballFollower->speed;
  s.Press(Key::Num1);
  s.Frames(15);  // inside the launch's speed easing
  s.Press(Key::Num1);
  EXPECT_EQ(s.ballFollower->OnSplineValueChange.ListenerCount(), 1);
  ASSERT_TRUE(s.RunUntil(s.Logged("Char DUNKED!")));
  s.Frames(120);
  EXPECT_EQ(s.Lines("Char DUNKED!"), 1);
  EXPECT_EQ(s.charFollower->OnSplineValueChange.ListenerCount(), 1);
  // The ball cruises at its own speed, not at wherever the easing stood.
  EXPECT_FLOAT_EQ(s.ballFollower->speed, cruise);
}

TEST(CurveTestTest, AVanishingPathDirectionJustDropsTheBall) {
  RigScene s;
  // Two curves; the second starts with a zero tangent, right where a test
  // value of 0.5 stops the ball.
  s.ballPath->points = {{0, 0.5f, 0}, {1, 4, 0}, {3, 4, 0}, {4, 3, 0}, {4, 3, 0}, {6, 2, 0}, {8, 1, 0}};
  ASSERT_EQ(s.ballPath->GetDirection(0.5f), glm::vec3(0.0f));
  s.rig->curveTestValue = 0.5f;
  s.rig->valueToOnlyShowball = 0.6f;
  s.Start();
  s.Press(Key::Num1);
  ASSERT_TRUE(s.RunUntil([&] { return !s.ballBody->IsKinematic(); }));
  s.Frames(20);
  const glm::vec3 p = s.ball->GetTransform().Position();
  const glm::vec3 v = s.ballBody->Velocity();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(p[i])) << p[i];
    EXPECT_TRUE(std::isfinite(v[i])) << v[i];
  }
  // Straight down from where it stopped.
  EXPECT_NEAR(p.x, 4.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_LT(p.y, 3.0f - 0.5f);
  EXPECT_LT(v.y, -1.0f);
  EXPECT_FALSE(s.character->ActiveSelf());
}

TEST(CurveTestTest, AHalfWiredRigSaysWhatItLacksAndIgnoresItsKeys) {
  struct Case {
    const char* missing;
    std::function<void(RigScene&)> unwire;
  };
  const Case cases[] = {
      {"ball \"Ball\" has no Body", [](RigScene& s) { s.world->Destroy(s.ballBody); }},
      {"ball \"Ball\" has no SplineFollower", [](RigScene& s) { s.world->Destroy(s.ballFollower); }},
      {"charact is not set", [](RigScene& s) { s.rig->charact = nullptr; }},
      {"ragdoll is not set", [](RigScene& s) { s.rig->ragdoll = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    RigScene s;
    c.unwire(s);
    s.Start();
    ASSERT_EQ(s.logs.Count(LogLevel::Error), 1);
    for (const LogLine& l : s.logs.Lines())
      if (l.level == LogLevel::Error) {
        EXPECT_NE(l.text.find("CurveTest"), std::string::npos) << l.text;
        EXPECT_NE(l.text.find(c.missing), std::string::npos) << l.text;
      }

    const glm::vec3 ballAt = s.ball->GetTransform().Position();
    s.Press(Key::Num1);
    s.Frames(200);
    ExpectNear(s.ball->GetTransform().Position(), ballAt);
    EXPECT_EQ(s.charFollower->t, 0.0f);
    EXPECT_FALSE(s.charFollower->allowed);
    EXPECT_EQ(s.charFollower->OnSplineValueChange.ListenerCount(), 0);
    // The reset would put the character back on its start; it does not.
    s.character->GetTransform().SetPosition({5, 5, 5});
    s.Press(Key::Num2);
    ExpectNear(s.character->GetTransform().Position(), {5, 5, 5});
    EXPECT_EQ(s.logs.Count(LogLevel::Error), 1);
    EXPECT_EQ(s.Lines("Char DUNKED!"), 0);
  }
}

}  // namespace
}  // namespace sky::test
