// The frame clock: physics steps, the long-frame clamp, delayed calls.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/world.h"

namespace sky {
namespace {

// Tests drive a World frame by frame with hand-picked deltas, so no result depends on the
// machine's speed. The fixture puts one StepCounter in an empty scene, and that component records
// what the clock reports inside physics steps and in frames. Tables then vary the time scale and
// frame lengths, or the delayed calls scheduled on that same component, and compare step counts,
// scaled time and call counts. The scale has to be set before the frames it should affect.
constexpr double k60 = 1.0 / 60.0;

class StepCounter : public Component {
 public:
  void OnPhysicsStep() override {
    ++steps;
    // Sampled during the step, since the clock gives a different delta once the frame's steps are
    // over.
    stepDelta = clock::FrameDelta();
    inStep = Clock::Current().inPhysicsStep;
  }
  void OnFrame() override { frameDelta = clock::FrameDelta(); }
  int steps = 0;
  float stepDelta = 0.0f;
  float frameDelta = 0.0f;
  bool inStep = false;
};

class TimeTest : public ::testing::Test {
 protected:
  TimeTest() {
    world_.CreateEmptyScene(0, "Test");
    counter_ = world_.CreateObject("Counter")->Add<StepCounter>();
    // Running this frame here keeps the counter's start out of the measured frames, so steps and
    // scaled time still stand at zero when a test body begins.
    world_.Frame(0.0);  // the counter begins; no time passes
  }
  World world_;
  StepCounter* counter_ = nullptr;
};

struct StepCase {
  const char* name;
  std::vector<double> deltas;
  float scale;
  int steps;
  // Expected game time after the clamp and the scale, so a 1.0 s frame gives 0.25.
  double scaledSeconds;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StepCase; failures then show the case name.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

// The counts fit a step of 0.02 s: 0.25 s holds 12 steps and leaves 0.01, which a next frame of
// 0.01 completes to a 13th. Sixty frames at half speed make 0.5 s, hence 25 steps.
const StepCase kSteps[] = {
    {"OneSecondFrameIsClampedToTwelveSteps", {1.0}, 1.0f, 12, 0.25},
    {"QuarterSecondFrame", {0.25}, 1.0f, 12, 0.25},
    {"LeftoverCarriesToTheNextFrame", {0.25, 0.01}, 1.0f, 13, 0.26},
    {"TenthOfASecond", {0.1}, 1.0f, 5, 0.1},
    {"ShorterThanAStep", {0.019}, 1.0f, 0, 0.019},
    {"NegativeDeltaCountsAsZero", {-1.0}, 1.0f, 0, 0.0},
    {"SixtyFramesAtSixtyHertz", std::vector<double>(60, k60), 1.0f, 50, 1.0},
    {"HalfSpeed", std::vector<double>(60, k60), 0.5f, 25, 0.5},
    {"FrozenRunsNoStep", std::vector<double>(60, k60), 0.0f, 0, 0.0},
    {"FrozenLongFrame", {1.0}, 0.0f, 0, 0.0},
};

class PhysicsSteps : public TimeTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsSteps, StepsAndScaledTimeFollowTheFrames) {
  const StepCase& c = GetParam();
  clock::SetScale(c.scale);
  double real = 0.0;
  for (double d : c.deltas) {
    world_.Frame(d);
    // Mirrors the clock's rule that a negative delta adds nothing, but leaves out the clamp.
    real += d > 0.0 ? d : 0.0;
  }
  const Clock& clk = world_.GetClock();
  EXPECT_EQ(counter_->steps, c.steps);
  EXPECT_EQ(clk.stepIndex, c.steps);
  EXPECT_NEAR(clk.now, c.scaledSeconds, 1e-9);
  EXPECT_NEAR(clk.realNow, real, 1e-9);  // real time is never clamped
  EXPECT_GE(clk.accumulator, 0.0);
  // A whole step left in the accumulator would mean that the frame ran too few.
  EXPECT_LT(clk.accumulator, kPhysicsStep);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PhysicsSteps, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTest, FrameDeltaIsTheStepInsideStepsAndTheScaledFrameOutside) {
  clock::SetScale(0.5f);
  world_.Frame(0.1);
  // The scale changes how many steps run, not their length: 0.1 s at half speed is a 0.05 s frame,
  // yet each step still sees the full kPhysicsStep.
  EXPECT_FLOAT_EQ(counter_->stepDelta, kPhysicsStep);
  EXPECT_TRUE(counter_->inStep);
  EXPECT_FLOAT_EQ(counter_->frameDelta, 0.05f);
  EXPECT_FLOAT_EQ(clock::RealFrameDelta(), 0.1f);
  EXPECT_FALSE(world_.GetClock().inPhysicsStep);
}

TEST_F(TimeTest, NegativeScaleIsTreatedAsZero) {
  clock::SetScale(-2.0f);
  EXPECT_EQ(clock::Scale(), 0.0f);
  world_.Frames(10, k60);
  EXPECT_EQ(counter_->steps, 0);
  EXPECT_EQ(clock::Now(), 0.0);
}

TEST_F(TimeTest, FrameIndexCountsFrames) {
  // Counted from here because the fixture has already run a frame.
  const int64_t start = clock::FrameIndex();
  world_.Frames(7, k60);
  EXPECT_EQ(clock::FrameIndex(), start + 7);
}

// ---------------------------------------------------------------- calls

struct CallCase {
  const char* name;
  float scale;
  // Receives the component that owns the calls and the counter they raise.
  std::function<void(Component&, int*)> schedule;
  int frames;  // at 60 fps
  int calls;
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// Five frames reach 0.083 s, short of 0.09, and the sixth reaches 0.1. Every takes the first
// delay, then the period: 0.05, 0.15 up to 0.95 gives 10 calls in a second, and half speed stops
// at 0.45 with 5. A period shorter than a frame does not catch up on missed calls.
const CallCase kCalls[] = {
    {"AfterNotYetDue", 1.0f, [](Component& c, int* n) { c.After(0.09, [n] { ++*n; }); }, 5, 0},
    {"AfterDue", 1.0f, [](Component& c, int* n) { c.After(0.09, [n] { ++*n; }); }, 6, 1},
    {"AfterRunsOnce", 1.0f, [](Component& c, int* n) { c.After(0.09, [n] { ++*n; }); }, 60, 1},
    {"AfterHalfSpeed", 0.5f, [](Component& c, int* n) { c.After(0.09, [n] { ++*n; }); }, 10, 0},
    {"AfterFrozen", 0.0f, [](Component& c, int* n) { c.After(0.01, [n] { ++*n; }); }, 60, 0},
    {"EveryOverASecond", 1.0f, [](Component& c, int* n) { c.Every(0.05, 0.1, [n] { ++*n; }); }, 60,
     10},
    {"EveryHalfSpeed", 0.5f, [](Component& c, int* n) { c.Every(0.05, 0.1, [n] { ++*n; }); }, 60,
     5},
    {"EveryFrozen", 0.0f, [](Component& c, int* n) { c.Every(0.05, 0.1, [n] { ++*n; }); }, 60, 0},
    {"EveryZeroPeriodRunsOncePerFrame", 1.0f,
     [](Component& c, int* n) { c.Every(0.0, 0.0, [n] { ++*n; }); }, 10, 10},
    {"EveryFasterThanFramesRunsOncePerFrame", 1.0f,
     [](Component& c, int* n) { c.Every(0.0, 0.001, [n] { ++*n; }); }, 10, 10},
    {"EveryCancelledFromInsideRunsOnce", 1.0f,
     [](Component& c, int* n) {
       // The callback cancels its own repeating call while it is running, so the clock must cope
       // with its list of calls changing under it.
       c.Every(0.0, 0.0, [&c, n] {
         ++*n;
         c.CancelCalls();
       });
     },
     10, 1},
    {"CallScheduledFromACall", 1.0f,
     [](Component& c, int* n) {
       c.After(0.0, [&c, n] {
         ++*n;
         // The pointer is captured by value because this inner call runs in a later frame, after
         // the outer callback has returned.
         c.After(0.05, [n] { ++*n; });
       });
     },
     10, 2},
};

class DelayedCalls : public TimeTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(DelayedCalls, RunInScaledTime) {
  const CallCase& c = GetParam();
  clock::SetScale(c.scale);
  int calls = 0;
  c.schedule(*counter_, &calls);
  world_.Frames(c.frames, k60);
  EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, DelayedCalls, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
  const char* name;
  std::function<void(World&, StepCounter&)> cancel;
  int callsAfter;  // calls after cancel() was asked, between frames
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CallCancel : public TimeTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CallCancel, CallsEndWithTheirComponent) {
  int calls = 0;
  counter_->Every(0.0, 0.0, [&calls] { ++calls; });
  world_.Frames(3, k60);
  ASSERT_EQ(calls, 3);
  // Destroying may free the component, so counter_ must not be used after this line.
  GetParam().cancel(world_, *counter_);
  world_.Frames(5, k60);
  // The three calls made before the cancel are taken off, leaving those that still came through.
  EXPECT_EQ(calls - 3, GetParam().callsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallCancel,
    ::testing::Values(
        // Destruction happens at the end of the frame: one more call.
        CancelCase{"ComponentDestroyed", [](World& w, StepCounter& c) { w.Destroy(&c); }, 1},
        CancelCase{"ObjectDestroyed", [](World& w, StepCounter& c) { w.Destroy(&c.Object()); }, 1},
        CancelCase{"CancelCalls", [](World&, StepCounter& c) { c.CancelCalls(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sky
