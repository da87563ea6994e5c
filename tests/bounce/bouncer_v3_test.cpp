// The thrown ball on a flat course: the release, same-frame slams, the
// animator triggers, the shake gain, directed trampolines, hazards at a low
// frame rate, the tile layout command and the content checks.
#include "bounce/bouncer_v3.h"

#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <optional>

#include "app/options.h"
#include "bounce/trampoline.h"
#include "bounce_fixture.h"
#include "camera/camera_rig.h"
#include "economy/upgrades_manager.h"
#include "platform/log.h"
#include "platform/render.h"
#include "util/player_pref_keys.h"
#include "util/temp_content.h"

namespace sky::test {
namespace {

constexpr double kFrame60 = 1.0 / 60.0;

// Ground, a round manager, the thrower with the ball in its hand, the ball
// with its own animator, the live view's shake listener and a camera rig.
class BallCourse {
 public:
  BallCourse() {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(5, "ball course");
    round = world->CreateObject("Round")->Add<RoundManager>();
    upgrades = world->CreateObject("Upgrades")->Add<UpgradesManager>();
    upgrades->jumpUpgrades = {{15.5f, 0.0f, 10}};
    AddBox("Ground", {60.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 6.0f}, kGround);
    BuildThrower();
    BuildRig();
    BuildBall();
    world->Frames(1);  // OnBegin
  }
  ~BallCourse() {
    world.reset();
    store::Close();
  }

  SceneObject* AddBox(const char* name, glm::vec3 centre, glm::vec3 size, int layer) {
    return test::AddBox(*world, name, centre, size, layer);
  }
  // A pad on the ground at x; with `aim` its launch follows that direction.
  Trampoline* AddTrampoline(float x, float width, float power, bool overridePower,
                            std::optional<glm::vec3> aim = std::nullopt) {
    SceneObject* o = AddBox("Trampoline", {x, 0.1f, 0.0f}, {width, 0.2f, 3.0f}, kTrampolineLayer);
    auto* t = o->Add<Trampoline>();
    t->power = power;
    t->overridePower = overridePower;
    if (aim) {
      SceneObject* direction = world->CreateObject("Direction", o);
      direction->GetTransform().SetRotation(glm::rotation(glm::vec3(0, 0, 1), glm::normalize(*aim)));
      t->direction = direction;
    }
    return t;
  }

  void Frame(double dt = kFrame60) { world->Frame(dt); }
  void Tap(double dt = kFrame60) {
    world->GetInput().QueuePress({0.5f, 0.5f});
    world->Frame(dt);
  }
  template <class Pred>
  bool RunUntil(Pred pred, int maxFrames = 600, double dt = kFrame60) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      world->Frame(dt);
    }
    return pred();
  }
  // Round start and release, then the first landing.
  bool StartAndLand() {
    round->StartRound();
    ball->StartBouncing();
    return RunUntil([&] { return ball->canSlam; });
  }
  // After a landing, rising to this far below the predicted top.
  bool RiseTo(float belowTop) {
    return RunUntil([&] { return ball->motionDirection.y > 0.0f && Y() >= ball->curMaxHeight - belowTop; });
  }
  float Y() const { return ball->GetTransform().Position().y; }
  float X() const { return ball->GetTransform().Position().x; }

  std::unique_ptr<World> world;
  RoundManager* round = nullptr;
  UpgradesManager* upgrades = nullptr;
  PartAnimator* thrower = nullptr;
  SceneObject* heldBall = nullptr;
  ShakeListener* listener = nullptr;
  VirtualCamera* view = nullptr;
  SceneObject* tapHint = nullptr;
  Body* body = nullptr;
  ShapeModel* mesh = nullptr;
  PartAnimator* animator = nullptr;
  Bouncer_V3* ball = nullptr;

 private:
  void BuildThrower() {
    SceneObject* figure = world->CreateObject("Thrower");
    thrower = figure->Add<PartAnimator>();
    PartAnimator::Layer base;
    // The ball's clips: the figure's own bones do not matter here.
    base.states = {{"Idle", "BallIdle"}, {"Throw", "BallDown"}};
    base.transitions = {{"", "Throw", "Throw", 0.0f}};
    thrower->layers = {base};
    world->CreateObject("Spin", world->CreateObject("Squash", figure));
    heldBall = world->CreateObject("HeldBall", figure);
    heldBall->GetTransform().SetPosition({0.0f, 0.8f, 0.0f});
    heldBall->SetActive(false);  // shown by the ball when it starts
  }
  void BuildRig() {
    SceneObject* cameraObject = world->CreateObject("Camera");
    auto* camera = cameraObject->Add<ViewCamera>();
    cameraObject->Add<CameraBrain>();
    SceneObject* viewObject = world->CreateObject("GameplayView");
    view = viewObject->Add<VirtualCamera>();
    listener = viewObject->Add<ShakeListener>();
    SceneObject* rigObject = world->CreateObject("CameraRig");
    rigObject->SetActive(false);  // it takes the brain when it wakes
    auto* rig = rigObject->Add<CameraRig>();
    rig->camera = camera;
    rig->initialCam = view;
    rigObject->SetActive(true);
  }
  void BuildBall() {
    tapHint = world->CreateObject("TapHint");
    SceneObject* o = world->CreateObject("Ball");
    o->layer = kPlayerLayer;
    // Hidden below the ground until the release.
    o->GetTransform().SetPosition({-3.0f, -2.0f, 0.0f});
    o->GetTransform().SetLocalScale(glm::vec3(0.6f));
    o->Add<Collider>()->shape = ColliderShape::Sphere;
    body = o->Add<Body>();
    body->isKinematic = true;
    mesh = o->Add<ShapeModel>();
    SceneObject* model = world->CreateObject("Model", o);
    animator = model->Add<PartAnimator>();
    world->CreateObject("Spin", world->CreateObject("Squash", model));
    PartAnimator::Layer base;
    base.states = {{"Idle", "BallIdle"}, {"Up", "BallUp"}, {"Down", "BallDown"}};
    // From named states only: a trigger sent twice in a row would stay armed.
    base.transitions = {{"Idle", "Up", "Up", 0.0f}, {"Down", "Up", "Up", 0.0f}, {"Up", "Down", "Down", 0.0f}};
    animator->layers = {base};
    ball = o->Add<Bouncer_V3>();
    view->follow = o;
    ball->groundLayer = Mask({kGround, kTrampolineLayer});
    ball->killerLayer = Mask({kKiller});
    ball->tapHelper = tapHint;
    ball->impulseListner = listener;
    ball->animatorController = animator;
    ball->startingCharacterAnimator = thrower;
    ball->characterBallRenderer = heldBall;
    ball->characterBallTransform = heldBall;
    ball->mainBallMesh = mesh;
    ball->multipliers.resize(3);
    for (int i = 0; i < 3; ++i) {
      Bouncer_V3::Multiplier& entry = ball->multipliers[static_cast<size_t>(i)];
      entry.multiplier = i + 1;
      entry.cameraShakePower = 0.5f * static_cast<float>(i + 1);
    }
  }
};

TEST(BouncerV3Test, NothingMovesBeforeTheRelease) {
  BallCourse c;
  EXPECT_FALSE(c.mesh->IsShown());
  EXPECT_TRUE(c.heldBall->ActiveSelf());
  c.round->StartRound();
  c.world->Frames(30);
  EXPECT_EQ(c.ball->GetTransform().Position(), glm::vec3(-3.0f, -2.0f, 0.0f));
  EXPECT_TRUE(c.thrower->IsInState("Throw"));
  c.ball->StartBouncing();
  EXPECT_FALSE(c.heldBall->ActiveSelf());
  EXPECT_TRUE(c.mesh->IsShown());
  // The release starts at the hand, the forward jump already under way.
  EXPECT_FLOAT_EQ(c.Y(), 0.8f);
  EXPECT_NEAR(c.X(), 25.0f * kFrame60, 1e-4f);
  // The first fall starts at the hand, not from where the ball waited.
  c.Frame();
  EXPECT_FALSE(c.ball->canSlam);
  EXPECT_FLOAT_EQ(c.Y(), 0.8f);
  // No predicted top before the first landing: the window reaches down to
  // -multiplierHeight, so the hint shows all the way down.
  EXPECT_TRUE(c.tapHint->ActiveSelf());
  ASSERT_TRUE(c.RunUntil([&] { return c.ball->canSlam; }));
  EXPECT_NEAR(c.Y(), 0.3f, 1e-4f);  // its radius above the ground
  EXPECT_NEAR(c.ball->curMaxHeight, 0.3f + 14.0f * 14.0f / 40.0f * 0.5f, 1e-4f);
  c.Frame();
  EXPECT_FALSE(c.tapHint->ActiveSelf());
}

TEST(BouncerV3Test, TapsBeforeTheRoundStartAreIgnoredEvenAfterTheRelease) {
  BallCourse c;
  c.ball->StartBouncing();
  ASSERT_TRUE(c.RunUntil([&] { return c.ball->canSlam; }));
  ASSERT_TRUE(c.RiseTo(0.2f));
  c.Tap();
  EXPECT_FALSE(c.ball->slammed);
  EXPECT_EQ(c.ball->GetCurMultiplier(), 1);
  c.round->StartRound();
  c.Tap();
  EXPECT_TRUE(c.ball->slammed);
}

TEST(BouncerV3Test, TheSlamIsDecidedInTheTapsOwnFrame) {
  struct Case {
    const char* name;
    float belowTop;
    int expectMultiplier;
  };
  const std::vector<Case> cases = {
      {"inside the window", 0.2f, 2},
      {"below the window: nothing to lose at 1", 3.0f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BallCourse c;
    ASSERT_TRUE(c.StartAndLand());
    ASSERT_TRUE(c.RiseTo(k.belowTop));
    const float x = c.X();
    c.Tap();
    EXPECT_TRUE(c.ball->slammed);
    EXPECT_FALSE(c.ball->canSlam);
    EXPECT_EQ(c.ball->GetCurMultiplier(), k.expectMultiplier);
    EXPECT_FALSE(c.ball->lostStreak);
    EXPECT_NEAR(c.X(), x + 25.0f * kFrame60, 1e-4f);  // the jump's first move
  }
}

TEST(BouncerV3Test, ATapReplacesARunningForwardJump) {
  BallCourse c;
  // From the hand the first landing comes while the release jump still runs.
  ASSERT_TRUE(c.StartAndLand());
  const float tapX = c.X();
  ASSERT_LT(tapX, 5.0f);
  c.Tap();
  c.world->Frames(40);
  EXPECT_NEAR(c.X(), tapX + 6.0f, 1e-4f);
}

TEST(BouncerV3Test, UpAndDownTriggersAlternateAndAreNeverSentTwice) {
  BallCourse c;
  int landings = 0;
  c.ball->OnGroundNormalTouch.Add([&] { ++landings; });
  c.ball->OnGroundSlam.Add([&] { ++landings; });
  c.round->StartRound();
  c.ball->StartBouncing();
  std::vector<std::string> states;
  for (int frame = 0; frame < 240; ++frame) {
    if (c.ball->canSlam && c.ball->motionDirection.y > 0.0f && c.Y() > c.ball->curMaxHeight - 0.3f) {
      c.Tap();
    } else {
      c.Frame();
    }
    ASSERT_FALSE(c.animator->IsTriggerArmed("Up")) << "frame " << frame;
    ASSERT_FALSE(c.animator->IsTriggerArmed("Down")) << "frame " << frame;
    const std::string& state = c.animator->CurrentState();
    if (states.empty() || states.back() != state) states.push_back(state);
  }
  ASSERT_GE(landings, 3);
  // Idle, then Up at every first descent and Down at every landing.
  EXPECT_EQ(states.front(), "Idle");
  for (size_t i = 1; i < states.size(); ++i) EXPECT_EQ(states[i], i % 2 ? "Up" : "Down") << i;
  EXPECT_EQ(std::count(states.begin(), states.end(), "Down"), landings);
  c.animator->ClearAllTriggers();
  c.ball->SetAnimationTrigger(c.ball->curTrigger);
  EXPECT_FALSE(c.animator->IsTriggerArmed(c.ball->curTrigger));
}

TEST(BouncerV3Test, ShakeGainFollowsTheStreakEntry) {
  BallCourse c;
  EXPECT_FLOAT_EQ(c.listener->gain, 0.5f);
  struct Step {
    bool rise;
    int expectMultiplier;
    float expectGain;
    float expectPower;
    const char* expectLabel;
  };
  c.round->StartRound();
  UIText* label = c.world->CreateObject("Label")->Add<UIText>();
  label->text = "untouched";
  c.ball->multiplierText = label;
  const std::vector<Step> steps = {
      {false, 1, 9.0f, 14.0f, "untouched"},  // nothing at all happens at 1
      {true, 2, 1.0f, 15.0f, "x2"},
      {true, 3, 1.5f, 16.0f, "x3"},
      {true, 4, 1.5f, 17.0f, "x4"},  // no entry for 4: the last one stays
      {false, 3, 1.5f, 16.0f, "x3"},
      {false, 2, 1.0f, 15.0f, "x2"},
      {false, 1, 0.5f, 14.0f, ""},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    c.listener->gain = 9.0f;  // set again even when the entry stays
    if (steps[i].rise) {
      c.ball->IncreaseMultiplier();
    } else {
      c.ball->LoseMultiplier();
    }
    EXPECT_EQ(c.ball->GetCurMultiplier(), steps[i].expectMultiplier);
    EXPECT_FLOAT_EQ(c.listener->gain, steps[i].expectGain);
    EXPECT_FLOAT_EQ(c.ball->GetCurBouncePower(), steps[i].expectPower);
    EXPECT_EQ(label->text, steps[i].expectLabel);
    if (i == 0) {
      EXPECT_FALSE(c.ball->lostStreak);
    }
  }
  EXPECT_EQ(c.ball->HighestMultiplier(), 4);  // for the round summary
}

TEST(BouncerV3Test, ABoughtJumpStepStandsInForTheBouncePowerWithoutReplacingIt) {
  BallCourse c;
  c.upgrades->jumpUpgradeIndex = 1;
  c.round->StartRound();
  EXPECT_FLOAT_EQ(c.ball->GetCurBouncePower(), 15.5f);
  EXPECT_FLOAT_EQ(c.ball->bouncePower, 14.0f);
  c.ball->IncreaseMultiplier();
  c.ball->LoseMultiplier();
  EXPECT_FLOAT_EQ(c.ball->GetCurBouncePower(), 15.5f);
}

TEST(BouncerV3Test, TrampolinesLaunchByDirectionPowerAndSlam) {
  const glm::vec3 aim = glm::normalize(glm::vec3(1.0f, 2.0f, 0.0f));
  struct Case {
    const char* name;
    bool slam;
    bool overridePower;
    bool directed;
    glm::vec3 expectMotion;
  };
  // The good slam raises the streak to 2 before the landing.
  const std::vector<Case> cases = {
      {"directed, slam, adding", true, false, true, aim * 20.0f * 2.0f},
      {"directed, slam, overriding", true, true, true, aim * 20.0f},
      {"directed, normal landing, adding", false, false, true, aim * 20.0f},
      {"undirected, slam, adding", true, false, false, {0.0f, 40.0f, 0.0f}},
      {"undirected, normal landing, adding", false, false, false, {0.0f, 20.0f, 0.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BallCourse c;
    // The release lands short of 5; a bounce later the ball stands at 6,
    // and a good slam from there comes down near 11.5.
    c.AddTrampoline(k.slam ? 11.5f : 6.0f, k.slam ? 4.0f : 1.5f, 20.0f, k.overridePower,
                    k.directed ? std::optional<glm::vec3>(aim) : std::nullopt);
    ASSERT_TRUE(c.StartAndLand());
    ASSERT_FALSE(c.ball->trampolineHit);
    if (k.slam) {
      ASSERT_TRUE(c.RiseTo(0.2f));
      c.Tap();
      ASSERT_EQ(c.ball->GetCurMultiplier(), 2);
    }
    ASSERT_TRUE(c.RunUntil([&] { return c.ball->trampolineHit; }));
    EXPECT_NEAR(c.ball->motionDirection.x, k.expectMotion.x, 1e-3f);
    EXPECT_NEAR(c.ball->motionDirection.y, k.expectMotion.y, 1e-3f);
    EXPECT_NEAR(c.ball->motionDirection.z, k.expectMotion.z, 1e-3f);
  }
}

TEST(BouncerV3Test, SidewaysSpeedLastsUntilPlainGround) {
  BallCourse c;
  const glm::vec3 aim = glm::normalize(glm::vec3(1.0f, 3.0f, 0.0f));
  c.AddTrampoline(6.0f, 1.5f, 20.0f, true, aim);
  // A long undirected pad where the directed launch comes down.
  c.AddTrampoline(16.0f, 12.0f, 8.0f, true);
  int landings = 0;
  c.ball->OnGroundNormalTouch.Add([&] { ++landings; });
  ASSERT_TRUE(c.StartAndLand());
  ASSERT_TRUE(c.RunUntil([&] { return landings == 2; }));  // the directed pad
  const float sideways = c.ball->motionDirection.x;
  ASSERT_GT(sideways, 1.0f);
  ASSERT_TRUE(c.RunUntil([&] { return landings == 3; }));
  ASSERT_TRUE(c.ball->trampolineHit);  // the undirected pad keeps it
  EXPECT_FLOAT_EQ(c.ball->motionDirection.x, sideways);
  EXPECT_FLOAT_EQ(c.ball->motionDirection.y, 8.0f);
  ASSERT_TRUE(c.RunUntil([&] { return !c.ball->trampolineHit; }));
  EXPECT_EQ(c.ball->motionDirection.x, 0.0f);
}

TEST(BouncerV3Test, AThinHazardKillsAtLowFrameRates) {
  struct Case {
    const char* name;
    double frame;
  };
  // At 30 frames a second each frame carries the ball 0.83 units, more than
  // its radius and the hazard together.
  const std::vector<Case> cases = {{"60 fps", 1.0 / 60.0}, {"30 fps", 1.0 / 30.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BallCourse c;
    c.AddBox("Hazard", {2.2f, 1.0f, 0.0f}, {0.1f, 2.0f, 3.0f}, kKiller);
    int deaths = 0;
    c.ball->OnDeath.Add([&] { ++deaths; });
    c.round->StartRound();
    c.Frame(k.frame);
    c.ball->StartBouncing();
    ASSERT_TRUE(c.RunUntil([&] { return c.ball->isDead; }, 20, k.frame));
    // Put back where it touched the hazard's face.
    EXPECT_NEAR(c.X(), 2.15f - 0.3f, 1e-3f);
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(c.round->RoundEnded());
    EXPECT_FALSE(c.round->roundWon);
    EXPECT_FALSE(c.body->IsKinematic());
    EXPECT_TRUE(c.ball->Object().ActiveSelf());  // no ragdoll: the ball itself falls
    EXPECT_FALSE(c.view->follow);
    // Thrown back and down off the wall's face.
    c.Frame(k.frame);
    EXPECT_LT(c.body->Velocity().x, 0.0f);
    c.ball->Die();
    EXPECT_EQ(deaths, 1);
  }
}

TEST(BouncerV3Test, ReplacePlanesSpacesByTheStraightLineBetweenTheFirstTwo) {
  BallCourse c;
  std::vector<SceneObject*> tiles;
  for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(6, 0, 8), glm::vec3(50, 1, 0), glm::vec3(-3, 0, 2)}) {
    tiles.push_back(c.world->CreateObject("Tile"));
    tiles.back()->GetTransform().SetLocalPosition(p);
    c.ball->groundPlanes.push_back(tiles.back());
  }
  c.ball->ReplacePlanes();
  EXPECT_EQ(tiles[2]->GetTransform().LocalPosition(), glm::vec3(16, 0, 8));
  EXPECT_EQ(tiles[3]->GetTransform().LocalPosition(), glm::vec3(26, 0, 8));
  for (size_t keep : {size_t{1}, size_t{0}}) {
    SCOPED_TRACE(keep);
    c.ball->groundPlanes.resize(keep);
    log::Recorder logs;
    c.ball->ReplacePlanes();
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "expected at least two ground tiles"));
  }
  EXPECT_EQ(tiles[0]->GetTransform().LocalPosition(), glm::vec3(0, 0, 0));
}

TEST(BouncerV3Test, CheckRejectsValuesThatWouldBreakTheBounce) {
  const test_support::FixtureContent content("bouncer_v3_check", R"({"objects": [
    {"id": "ball", "components": [{"type": "Bouncer_V3", "gravityPower": 0, "forwardSpeed": -1,
      "multipliers": [{"multiplier": 1}, {"multiplier": 1}]}]},
    {"id": "empty", "components": [{"type": "Bouncer_V3", "multipliers": []}]}]})");
  app::RunOptions common;
  app::CheckOptions options;
  options.dir = content.dir;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_NE(app::RunCheck(common, options), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  const std::string at = "scenes/fixture.json: /objects/0/components/0/";
  for (const std::string& expected : {
           at + "gravityPower: expected a number greater than 0",
           at + "forwardSpeed: expected a number greater than 0",
           at + "multipliers: expected unique multiplier values, 1 appears twice",
           std::string("scenes/fixture.json: /objects/1/components/0/multipliers: expected a list of at least 1 entry"),
       })
    EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
}

}  // namespace
}  // namespace sky::test

