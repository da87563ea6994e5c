// The animator: scrubbed states that hold and then play on, trigger
// transitions, cross-fades and layers, and clip events that fire once per
// crossing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/world.h"
#include "util/animator_event_trigger.h"

namespace sky {
namespace {

// Receives the clip events of the fixture clip "Beat".
class AnMarker : public Component {
 public:
  // Keeps the arguments in call order, so comparing the whole list catches a missing, doubled or
  // misplaced event.
  std::vector<int> marks;
  void Mark(int value) { marks.push_back(value); }
  // Clips name the method they call as text, so Mark must be registered under that name to receive
  // the events of "Beat".
  static void Describe(Schema<AnMarker>& s) { s.Method("Mark", &AnMarker::Mark); }
};
SKY_COMPONENT(AnMarker)

// Scrubs a state every physics step while `driving`, the way the
// character drives its height animations.
class AnDriver : public Component {
 public:
  PartAnimator* animator = nullptr;
  float time = 0.25f;
  bool driving = true;
  void OnPhysicsStep() override {
    // `animator` must be set before the world runs a physics step. Scrubbing in every step is what
    // keeps the state held; the first whole step without a scrub lets it play on.
    if (driving) animator->ScrubState("Swing", 0, time);
  }
};

WorldOptions FixtureContent() {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/animation";
  return o;
}

// `speed` scales the pace of the clip. A speed of 0 keeps the state at the clip's start, which the
// blending tests use as a fixed pose.
PartAnimator::State StateOf(const std::string& name, const std::string& clip, float speed = 1.0f) {
  PartAnimator::State s;
  s.name = name;
  s.clip = clip;
  s.speed = speed;
  return s;
}

// An empty `from` matches any current state, and an empty `trigger` means the transition is taken
// when the state's clip ends. `blend` is the cross-fade in seconds; 0 switches at once.
PartAnimator::Transition Go(const std::string& from, const std::string& trigger,
                            const std::string& to, float blend = 0.0f) {
  return {from, trigger, to, blend};
}

// A rig whose children "Arm" and "Tilt" are the bones that the fixture clips move, matched by
// name. The animator begins without layers, so a test adds them with Layer() before it plays,
// scrubs or runs a frame. Most checks read the pose from the arm's x: "Swing" takes it from 0 to 2
// over its two seconds, and "Post" puts it at 4.
class Animator : public ::testing::Test {
 protected:
  Animator() : world(FixtureContent()) {
    root = world.CreateObject("Rig");
    arm = world.CreateObject("Arm", root);
    world.CreateObject("Tilt", root);
    animator = root->Add<PartAnimator>();
  }
  // One layer with these states (the first is the default) and transitions.
  void Layer(std::vector<PartAnimator::State> states,
             std::vector<PartAnimator::Transition> transitions = {}) {
    PartAnimator::Layer layer;
    layer.states = std::move(states);
    layer.transitions = std::move(transitions);
    animator->layers.push_back(std::move(layer));
  }
  // In "Swing" x is twice the normalized time, so 0.25 gives 0.5 and 0.5 gives 1.
  float ArmX() const { return arm->GetTransform().LocalPosition().x; }

  World world;
  SceneObject* root = nullptr;
  SceneObject* arm = nullptr;
  PartAnimator* animator = nullptr;
};

// ---------------------------------------------------------------- scrubbing

TEST_F(Animator, AScrubbedStateHoldsItsPoseWhileDrivenAndThenPlaysOn) {
  Layer({StateOf("Swing", "Swing")});
  auto* driver = root->Add<AnDriver>();
  driver->animator = animator;
  // Half a second of play would have moved the clip on, so an unchanged 0.25 shows that the
  // repeated scrub holds the time.
  world.Frames(30);
  EXPECT_TRUE(animator->IsScrubbed());
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.25f);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-5f);

  driver->driving = false;
  world.Frames(4);  // more than one whole physics step without a scrub
  EXPECT_FALSE(animator->IsScrubbed());
  EXPECT_GT(animator->NormalizedTime(), 0.25f);
  EXPECT_GT(ArmX(), 0.5f);
}

TEST_F(Animator, OneScrubHoldsUntilAPhysicsStepPassesWithoutOne) {
  Layer({StateOf("Swing", "Swing")});
  animator->ScrubState("Swing", 0, 0.5f);
  world.Frames(1);  // 1/60 s: no whole physics step yet
  EXPECT_TRUE(animator->IsScrubbed());
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.5f);
  clock::SetScale(0.0f);  // frozen: no physics steps, nothing moves
  world.Frames(20);
  // The scrub is released by a physics step and not by a frame, so with the clock frozen it holds
  // however many frames pass.
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.5f);
  EXPECT_NEAR(ArmX(), 1.0f, 1e-5f);
}

TEST_F(Animator, AHeldPoseIsPutBackOnABoneOtherCodeMoved) {
  Layer({StateOf("Swing", "Swing")});
  animator->ScrubState("Swing", 0, 0.5f);
  clock::SetScale(0.0f);  // frozen: the animator's time stands still
  world.Frames(2);
  ASSERT_NEAR(ArmX(), 1.0f, 1e-5f);
  arm->GetTransform().SetLocalPosition({7.0f, 0.0f, 0.0f});
  world.Frames(1);
  // The pose has to be written each frame even when the time hasn't changed; skipping that write
  // would leave the arm at 7.
  EXPECT_NEAR(ArmX(), 1.0f, 1e-5f) << "the same time gives the same pose, written again";
  animator->ScrubState("Swing", 0, 0.25f);
  world.Frames(1);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-5f) << "a new time is sampled";
}

TEST_F(Animator, ATimeThatIsNotANumberStillGivesAPose) {
  Layer({StateOf("Swing", "Swing")});
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float time;
    float armX;
  } cases[] = {{std::nanf(""), 0.0f}, {inf, 2.0f}, {-inf, 0.0f}};
  for (const auto& c : cases) {
    animator->ScrubState("Swing", 0, c.time);
    world.Frames(1);
    EXPECT_FLOAT_EQ(ArmX(), c.armX) << "at " << c.time;
  }
}

// ---------------------------------------------------------------- transitions

TEST_F(Animator, ATriggerMovesFromItsStateAndIsTakenOnce) {
  Layer({StateOf("Idle", "Beat"), StateOf("Jump", "Swing")}, {Go("Idle", "Go", "Jump")});
  world.Frames(1);
  EXPECT_TRUE(animator->IsInState("Idle"));
  animator->ArmTrigger("Go");
  EXPECT_TRUE(animator->IsTriggerArmed("Go"));
  world.Frames(1);
  EXPECT_TRUE(animator->IsInState("Jump"));
  // Taking the transition disarms the trigger, so arming it once moves the state once.
  EXPECT_FALSE(animator->IsTriggerArmed("Go"));
}

TEST_F(Animator, ATriggerFromAnyStateLeavesWhicheverStateIsCurrent) {
  Layer({StateOf("Idle", "Beat"), StateOf("Jump", "Swing"), StateOf("Fly", "Post")},
        {Go("", "Fly", "Fly"), Go("Idle", "Go", "Jump")});
  // "Fly" is among the start states because a transition from any state also applies to its own
  // target: it is entered again from time 0.
  for (const char* start : {"Idle", "Jump", "Fly"}) {
    animator->PlayState(start);
    animator->ArmTrigger("Fly");
    world.Frames(1);
    EXPECT_TRUE(animator->IsInState("Fly")) << "from " << start;
    // The frame that takes the transition doesn't advance the new state, so its time is still
    // exactly 0.
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.0f) << "from " << start;
  }
}

TEST_F(Animator, AnArmedTriggerWaitsForAStateThatTakesItUnlessCleared) {
  Layer({StateOf("Idle", "Beat"), StateOf("Jump", "Swing")},
        {Go("Idle", "Go", "Jump"), Go("", "Reset", "Idle")});
  // "Jump" has no transition for "Go", so the trigger stays armed and is taken only once "Reset"
  // has led back to "Idle".
  animator->PlayState("Jump");
  animator->ArmTrigger("Go");
  world.Frames(10);
  EXPECT_TRUE(animator->IsInState("Jump"));
  EXPECT_TRUE(animator->IsTriggerArmed("Go"));
  animator->ArmTrigger("Reset");
  world.Frames(1);
  EXPECT_TRUE(animator->IsInState("Idle"));
  world.Frames(1);  // one transition per frame: the waiting one comes next
  EXPECT_TRUE(animator->IsInState("Jump"));

  animator->ArmTrigger("Go");
  // The same path as above, but the cleared trigger no longer waits, so "Idle" stays current after
  // the reset.
  animator->ClearTrigger("Go");
  animator->ArmTrigger("Reset");
  world.Frames(5);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(Animator, AStateThatPlaysOnceLeavesAtItsEnd) {
  Layer({StateOf("Jump", "Swing", 4.0f), StateOf("Idle", "Beat")}, {Go("Jump", "", "Idle")});
  world.Frames(29);  // 2 s clip at 4 times its pace: 0.5 s
  EXPECT_TRUE(animator->IsInState("Jump"));
  // 29 frames are 0.483 s and 31 are 0.517 s, on either side of the half second the state lasts.
  world.Frames(2);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(Animator, UnknownNamesAreErrorLinesThatChangeNothing) {
  log::Recorder recorder;
  Layer({StateOf("Idle", "Beat")});
  animator->ArmTrigger("Fly");
  animator->PlayState("Dunk");
  // The rig has one layer, so index 3 is out of range; the call is reported and the state doesn't
  // change.
  animator->ScrubState("Idle", 3, 0.5f);
  animator->PlayState("Dunk");
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_FALSE(animator->IsTriggerArmed("Fly"));
  EXPECT_TRUE(recorder.Contains(
      LogLevel::Error, "PartAnimator on \"Rig\": no transition waits for the trigger \"Fly\""));
  EXPECT_TRUE(recorder.Contains(LogLevel::Error,
                                "PartAnimator on \"Rig\": no layer has the state \"Dunk\""));
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "PartAnimator on \"Rig\": there is no layer 3"));
  // Four bad calls but three lines: repeating the same unknown state isn't reported again.
  EXPECT_EQ(recorder.Count(LogLevel::Error), 3);
}

// ---------------------------------------------------------------- blending

TEST_F(Animator, ATransitionCrossFadesOverItsBlend) {
  // "Hold" keeps the arm at x 0, "Post" puts it at x 4.
  Layer({StateOf("Hold", "Swing", 0.0f), StateOf("Post", "Post")},
        {Go("Hold", "Go", "Post", 0.5f)});
  world.Frames(1);
  animator->ArmTrigger("Go");
  world.Frames(16);  // the transition, then 15 frames: 0.25 s of 0.5
  EXPECT_TRUE(animator->IsBlending());
  // 0.25 s of 0.5 s is half the fade, so x lies midway between 0 and 4.
  EXPECT_NEAR(ArmX(), 2.0f, 1e-3f);
  // Now 35 frames after the transition, past the 30 that the fade needs, so only "Post" is left.
  world.Frames(20);
  EXPECT_FALSE(animator->IsBlending());
  EXPECT_FLOAT_EQ(ArmX(), 4.0f);
}

TEST_F(Animator, ALaterLayerBlendsOverTheBonesItsClipAnimates) {
  Layer({StateOf("Hold", "Swing", 0.0f)});
  Layer({StateOf("Post", "Post")});
  // At half weight the arm lands midway between the first layer's (2, 4, -6) and the (4, 0, 0) of
  // "Post", which is (3, 2, -3). "Post" doesn't animate the tilt, so that bone must keep the first
  // layer's rotation in full.
  animator->layers[1].weight = 0.5f;
  animator->ScrubState("Hold", 0, 1.0f);  // arm at (2, 4, -6), tilt turned
  world.Frames(1);
  // This local hides the fixture's `arm` member, so the object is reached through this->.
  const glm::vec3 arm = this->arm->GetTransform().LocalPosition();
  EXPECT_NEAR(glm::distance(arm, glm::vec3(3, 2, -3)), 0.0f, 1e-5f);
  const glm::quat tilt = world.FindObject("Rig/Tilt")->GetTransform().LocalRotation();
  EXPECT_GT(std::abs(glm::angle(tilt)), 0.1f) << "the tilt keeps the first layer's pose";
}

TEST_F(Animator, BonesAreFoundAmongActiveObjectsBeforeInactiveOnes) {
  SceneObject* player = world.CreateObject("Player");
  // The ragdoll is created before the body, so a search that took the first "Arm" it met would
  // pick the wrong one. Both lie under the object that holds the animator.
  SceneObject* ragdoll = world.CreateObject("Ragdoll", player);
  SceneObject* ragdollArm = world.CreateObject("Arm", ragdoll);
  ragdoll->SetActive(false);
  SceneObject* body = world.CreateObject("Body", player);
  SceneObject* bodyArm = world.CreateObject("Arm", body);
  world.CreateObject("Tilt", body);
  auto* own = player->Add<PartAnimator>();
  // Built by hand because Layer() adds to the fixture's own animator and not to this one.
  PartAnimator::Layer layer;
  layer.states.push_back(StateOf("Post", "Post"));
  own->layers.push_back(layer);
  world.Frames(1);
  EXPECT_FLOAT_EQ(bodyArm->GetTransform().LocalPosition().x, 4.0f);
  EXPECT_FLOAT_EQ(ragdollArm->GetTransform().LocalPosition().x, 0.0f);
}

// ---------------------------------------------------------------- events

class AnimatorClipEvents : public Animator {
 protected:
  // The base constructor has already made `root`, so the marker joins the animator on the same
  // object and can receive its events.
  AnimatorClipEvents() { marker = root->Add<AnMarker>(); }
  AnMarker* marker = nullptr;
};

TEST_F(AnimatorClipEvents, ALoopingStateFiresEachEventOncePerRun) {
  Layer({StateOf("Beat", "Beat")});  // events at 0.25 (1) and 0.75 (2)
  // Sixty frames are one run of the clip. The second sixty cross the wrap to the start, where an
  // event could get lost or fire twice.
  world.Frames(60);
  EXPECT_EQ(marker->marks, (std::vector<int>{1, 2}));
  world.Frames(60);
  EXPECT_EQ(marker->marks, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(AnimatorClipEvents, AFrameThatJumpsOverAnEventStillFiresItOnce) {
  Layer({StateOf("Beat", "Beat")});
  const struct {
    float speed;
    std::vector<int> marks;  // after two 0.2 s frames
  } cases[] = {
      {4.0f, {1, 2, 1}},     // runs 0 to 0.8, then to 1.6
      {6.0f, {1, 2, 1, 2}},  // each frame more than a whole run: each event once per frame
  };
  for (const auto& c : cases) {
    marker->marks.clear();
    animator->speed = c.speed;
    // Starts the clip again from 0, so the faster case doesn't continue from where the slower one
    // stopped.
    animator->PlayState("Beat");
    world.Frame(0.2);
    world.Frame(0.2);
    // At speed 6 a frame covers 1.2 runs. The second one goes from 1.2 to 2.4 and crosses event 1
    // at both 1.25 and 2.25, yet fires it once.
    EXPECT_EQ(marker->marks, c.marks) << "at speed " << c.speed;
  }
}

TEST_F(AnimatorClipEvents, ScrubbingForwardPastAnEventFiresItAndBackwardDoesNot) {
  Layer({StateOf("Beat", "Beat")});
  // The expected lists grow because the marks aren't cleared. Going from 0.2 to 0.3 crosses 0.25
  // and adds 1, going back adds nothing, the jump to 0.8 adds 1 and 2, and the same time again
  // adds nothing.
  const std::vector<std::pair<float, std::vector<int>>> steps = {
      {0.2f, {}}, {0.3f, {1}}, {0.2f, {1}}, {0.8f, {1, 1, 2}}, {0.8f, {1, 1, 2}}};
  for (const auto& [time, marks] : steps) {
    animator->ScrubState("Beat", 0, time);
    world.Frames(1);
    EXPECT_EQ(marker->marks, marks) << "after scrubbing to " << time;
  }
}

TEST_F(AnimatorClipEvents, AReleaseEventReachesTheRelayOnce) {
  world.CreateObject("Hand", root);
  auto* relay = root->Add<AnimatorEventTrigger>();
  relay->events.push_back({"Release", {}});
  int released = 0;
  relay->events[0].customEvent.Add([&released] { ++released; });
  Layer({StateOf("Toss", "Toss")});  // plays once, "Release" at 0.6 s
  // 35 frames are 0.583 s and two more make 0.617 s, so the event at 0.6 s falls between the two
  // checks.
  world.Frames(35);
  EXPECT_EQ(released, 0);
  world.Frames(2);
  EXPECT_EQ(released, 1);
  // Two more seconds run past the clip's end; as it doesn't loop, the event must not come again.
  world.Frames(120);
  EXPECT_EQ(released, 1);
  // Playing the state again starts it from 0, so 40 frames, or 0.667 s, pass the event a second
  // time.
  animator->PlayState("Toss");
  world.Frames(40);
  EXPECT_EQ(released, 2);
}

TEST_F(AnimatorClipEvents, AnEventNobodyReceivesIsOneErrorLine) {
  log::Recorder recorder;
  // Takes away the only component that registers "Mark", which leaves the clip's events without a
  // receiver.
  world.Destroy(marker);
  Layer({StateOf("Beat", "Beat")});
  // Two runs fire four events, so the count below also shows that a repeated failure isn't logged
  // again.
  world.Frames(120);
  EXPECT_TRUE(recorder.Contains(
      LogLevel::Error, "clip \"Beat\" calls \"Mark\" at 0.25 s, but no enabled component"));
  EXPECT_EQ(recorder.Count(LogLevel::Error), 2);  // one line for each of the clip's two events
}

}  // namespace
}  // namespace sky
