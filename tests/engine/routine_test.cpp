// Routines: waits under time scales 0 and 1, stopping, ending, child routines.
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/world.h"

namespace sky {
namespace {

constexpr double k60 = 1.0 / 60.0;

// A component that runs a one-off action from a chosen hook.
class RoutineHost : public Component {
 public:
  // Each hook holds at most one action, which runs the next time the world calls that hook and is
  // then gone.
  std::function<void(RoutineHost&)> atStep, atFrame, atLate;
  void OnPhysicsStep() override { RunOnce(atStep); }
  void OnFrame() override { RunOnce(atFrame); }
  void OnLateFrame() override { RunOnce(atLate); }

 private:
  void RunOnce(std::function<void(RoutineHost&)>& action) {
    if (!action) return;
    auto run = std::move(action);
    // Cleared before the call, since a moved-from std::function has no specified state, and so
    // that the action may set the same hook again without losing it.
    action = nullptr;
    run(*this);
  }
};

// Never ends by itself, so it goes on counting resumptions until it is stopped or its component
// ends it.
Routine CountFrames(int* count) {
  for (;;) {
    co_await NextFrame{};
    ++*count;
  }
}

// Counts physics steps in the same way. The log may be null; when given, it shows where the
// routine runs relative to the step hooks.
Routine CountSteps(int* count, std::vector<std::string>* log) {
  for (;;) {
    co_await NextPhysicsStep{};
    ++*count;
    if (log) log->push_back("routine");
  }
}

// The wait is taken by value, so it lives in the coroutine's own frame while the routine is
// suspended. The flag behind done must outlive the routine.
template <class Wait>
Routine WaitThen(Wait wait, bool* done) {
  co_await wait;
  *done = true;
}

// Run executes a routine up to its first wait before it returns, so started holds the frame index
// at the moment of the Run call.
Routine NoteResumeFrame(int64_t* started, int64_t* resumed) {
  *started = clock::FrameIndex();
  co_await NextFrame{};
  *resumed = clock::FrameIndex();
}

class RoutineTest : public ::testing::Test {
 protected:
  // These are coroutine frames, not drawn ones. baseline_ is declared before world_ and so is read
  // before the world exists; the tests compare with it instead of assuming zero.
  RoutineTest() : baseline_(routines::FramesInUse()) {
    world_.CreateEmptyScene(0, "Test");
    host_ = world_.CreateObject("Host")->Add<RoutineHost>();
  }
  // Every routine frame is back in the pool.
  void ExpectNoRoutineFrames() { EXPECT_EQ(routines::FramesInUse(), baseline_); }

  int64_t baseline_;
  World world_;
  RoutineHost* host_ = nullptr;
};

// ---------------------------------------------------------------- waits

struct WaitCase {
  // make starts a routine that sets the given flag once its wait is over, and scale is the time
  // scale during the wait.
  const char* name;
  std::function<Routine(bool*)> make;
  float scale;
  int frames;  // 60 fps frames until the routine goes on; -1: never
};
// GoogleTest prints a parameter through this function, so a failure shows the case's name instead
// of raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// At 60 frames a second, 0.09 s takes 6 frames (5 give 0.083 s, 6 give 0.1 s), and at half speed
// 11 (10 give 0.083 s, 11 give 0.092 s). A physics step is 0.02 s, so the first comes in the
// second frame. At scale 0 only the frame wait and the real-time wait go on.
const WaitCase kWaits[] = {
    {"NextFrame", [](bool* d) { return WaitThen(NextFrame{}, d); }, 1.0f, 1},
    {"NextFrameFrozen", [](bool* d) { return WaitThen(NextFrame{}, d); }, 0.0f, 1},
    {"NextPhysicsStep", [](bool* d) { return WaitThen(NextPhysicsStep{}, d); }, 1.0f, 2},
    {"NextPhysicsStepFrozen", [](bool* d) { return WaitThen(NextPhysicsStep{}, d); }, 0.0f, -1},
    {"WaitSeconds", [](bool* d) { return WaitThen(WaitSeconds{0.09}, d); }, 1.0f, 6},
    {"WaitSecondsHalfSpeed", [](bool* d) { return WaitThen(WaitSeconds{0.09}, d); }, 0.5f, 11},
    {"WaitSecondsFrozen", [](bool* d) { return WaitThen(WaitSeconds{0.09}, d); }, 0.0f, -1},
    {"WaitRealSecondsFrozen", [](bool* d) { return WaitThen(WaitRealSeconds{0.09}, d); }, 0.0f, 6},
    {"WaitUntil",
     [](bool* d) { return WaitThen(WaitUntil{[] { return clock::FrameIndex() >= 3; }}, d); }, 1.0f,
     4},
};

class RoutineWaits : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaits, ResumeAfterTheExpectedNumberOfFrames) {
  const WaitCase& c = GetParam();
  clock::SetScale(c.scale);
  bool done = false;
  host_->Run(c.make(&done));
  int frames = 0;
  // The cap ends the cases that never resume; the longest finite wait in the table is 11 frames.
  while (!done && frames < 120) {
    world_.Frame(k60);
    ++frames;
  }
  // A routine that did not finish counts as -1, the table's mark for never.
  EXPECT_EQ(done ? frames : -1, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, RoutineWaits, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, FrozenWaitGoesOnOnceTimeRunsAgain) {
  clock::SetScale(0.0f);
  bool done = false;
  host_->Run(WaitThen(WaitSeconds{0.03}, &done));
  world_.Frames(100, k60);
  EXPECT_FALSE(done);
  clock::SetScale(1.0f);
  // The wait needs both frames: one gives 0.017 s, two give 0.033 s. The 100 frozen frames must
  // have added nothing.
  world_.Frames(2, k60);
  EXPECT_TRUE(done);
}

struct StartCase {
  const char* name;
  int where;  // 0 between frames, 1 OnPhysicsStep, 2 OnFrame, 3 OnLateFrame
  int64_t framesLater;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class RoutineStart : public RoutineTest, public ::testing::WithParamInterface<StartCase> {};

// NextFrame awaited during the physics steps still gets this frame's
// routine pass; awaited later in a frame it waits for the next one.
TEST_P(RoutineStart, NextFrameResumesInTheFrameThatFollows) {
  // Frame indices are not negative, so -1 shows that the routine never got that far; the check on
  // started proves that the chosen hook ran.
  int64_t started = -1, resumed = -1;
  auto start = [&](RoutineHost& h) { h.Run(NoteResumeFrame(&started, &resumed)); };
  world_.Frame(k60);  // host begins; every later frame has one step
  switch (GetParam().where) {
    case 0:
      // Between frames the index already reads as that of the coming frame, so resuming in that
      // frame gives a difference of 0.
      start(*host_);
      break;
    case 1:
      host_->atStep = start;
      break;
    case 2:
      host_->atFrame = start;
      break;
    default:
      host_->atLate = start;
      break;
  }
  // A delta of 0.02 s is one whole physics step, so every one of these frames calls the step hook.
  world_.Frames(3, 0.02);
  ASSERT_GE(started, 0);
  EXPECT_EQ(resumed - started, GetParam().framesLater);
}

INSTANTIATE_TEST_SUITE_P(Table, RoutineStart,
                         ::testing::Values(StartCase{"BetweenFrames", 0, 0},
                                           StartCase{"InPhysicsStep", 1, 0},
                                           StartCase{"InFrame", 2, 1},
                                           StartCase{"InLateFrame", 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, NextPhysicsStepResumesOncePerStepAfterTheStepHooks) {
  std::vector<std::string> log;
  int steps = 0;
  host_->Run(CountSteps(&steps, &log));
  world_.Frame(k60);  // no step yet; the host begins
  // Set only after the first frame, and run once, so it logs a single "hook" in the first step,
  // ahead of the routine's entry.
  host_->atStep = [&log](RoutineHost&) { log.push_back("hook"); };
  std::vector<int> perFrame;
  // The first frame left 1/60 s over. With five more the total is 0.1 s, which is five steps, one
  // in each of these frames; the last delta of 0.1 s holds five steps by itself.
  for (double delta : {k60, k60, k60, k60, k60, 0.1}) {
    const int before = steps;
    world_.Frame(delta);
    perFrame.push_back(steps - before);
  }
  EXPECT_EQ(perFrame, (std::vector<int>{1, 1, 1, 1, 1, 5}));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "hook");
  EXPECT_EQ(log[1], "routine");
  // At 60 frames a second, 50 steps a second.
  steps = 0;
  world_.Frames(60, k60);
  EXPECT_EQ(steps, 50);
}

// ---------------------------------------------------------------- stopping

Routine StopsItself(RoutineHost* host, RoutineHandle* self, int* progress) {
  // This wait lets Run return and the test store the handle that self points to. Without it, Stop
  // would be given a handle that has not been assigned yet.
  co_await NextFrame{};
  host->Stop(*self);
  ++*progress;  // still runs: a routine ends at its next wait
  co_await NextFrame{};
  ++*progress;
}

TEST_F(RoutineTest, RoutineStoppedFromInsideItselfEndsAtItsNextWait) {
  int progress = 0;
  RoutineHandle handle;
  handle = host_->Run(StopsItself(host_, &handle, &progress));
  EXPECT_TRUE(handle.IsRunning());
  world_.Frames(5, k60);
  EXPECT_EQ(progress, 1);
  EXPECT_FALSE(handle.IsRunning());
  ExpectNoRoutineFrames();
}

TEST_F(RoutineTest, StopThroughTheHandleEndsItAndClearsTheHandle) {
  int count = 0;
  RoutineHandle handle = host_->Run(CountFrames(&count));
  // Both handles name the same routine, so stopping it through one must show in the other as well.
  RoutineHandle copy = handle;
  world_.Frames(2, k60);
  host_->Stop(handle);
  world_.Frames(3, k60);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_FALSE(copy.IsRunning());
  host_->Stop(copy);  // already ended: nothing happens
  host_->Stop(handle);
  ExpectNoRoutineFrames();
}

TEST_F(RoutineTest, RoutineThatNeverWaitsHasEndedWhenRunReturns) {
  bool done = false;
  // The lambda captures nothing and gets the flag as a parameter, because parameters are copied
  // into the coroutine's frame and captures are not.
  auto immediate = [](bool* d) -> Routine {
    *d = true;
    // This makes the lambda a coroutine although it has no wait.
    co_return;
  };
  RoutineHandle handle = host_->Run(immediate(&done));
  EXPECT_TRUE(done);
  EXPECT_FALSE(handle.IsRunning());
  ExpectNoRoutineFrames();
}

TEST_F(RoutineTest, DisabledComponentRunsNothing) {
  host_->SetEnabled(false);
  bool done = false;
  // The call to WaitThen creates the routine before Run sees it, so the disabled host has to
  // release it; the pool check at the end covers that.
  RoutineHandle handle = host_->Run(WaitThen(NextFrame{}, &done));
  world_.Frames(2, k60);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_FALSE(done);
  ExpectNoRoutineFrames();
}

struct EndCase {
  const char* name;
  std::function<void(World&, RoutineHost&)> end;
  int countAfter;  // resumptions after the action
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RoutineEnd : public RoutineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RoutineEnd, RoutinesEndWithTheirComponent) {
  int count = 0;
  RoutineHandle handle = host_->Run(CountFrames(&count));
  world_.Frames(2, k60);
  GetParam().end(world_, *host_);
  world_.Frames(3, k60);
  // The two frames before the action gave two resumptions, and only later ones are compared.
  EXPECT_EQ(count - 2, GetParam().countAfter);
  EXPECT_FALSE(handle.IsRunning());
  ExpectNoRoutineFrames();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoutineEnd,
    ::testing::Values(EndCase{"Disabled",
                              [](World&, RoutineHost& h) {
                                h.SetEnabled(false);
                                h.SetEnabled(true);  // enabling again does not bring it back
                              },
                              0},
                      EndCase{"ObjectDeactivated",
                              [](World&, RoutineHost& h) { h.Object().SetActive(false); }, 0},
                      // Destruction waits for the end of the frame: one more resumption.
                      EndCase{"Destroyed", [](World& w, RoutineHost& h) { w.Destroy(&h); }, 1},
                      EndCase{"ObjectDestroyed",
                              [](World& w, RoutineHost& h) { w.Destroy(&h.Object()); }, 1},
                      EndCase{"StopAll", [](World&, RoutineHost& h) { h.StopAllRoutines(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- children

Routine Child(std::vector<std::string>* log) {
  log->push_back("child starts");
  co_await NextFrame{};
  log->push_back("child waits again");
  co_await WaitSeconds{0.04};
  log->push_back("child ends");
}

Routine Parent(std::vector<std::string>* log) {
  log->push_back("parent starts");
  // The child starts at once, inside the parent's own run, and the parent goes on in the same
  // frame in which the child ends.
  co_await Child(log);
  log->push_back("parent goes on");
  co_await NextFrame{};
  log->push_back("parent ends");
}

TEST_F(RoutineTest, AwaitingAChildRunsItToItsEndInsideTheParent) {
  std::vector<std::string> log;
  RoutineHandle handle = host_->Run(Parent(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"parent starts", "child starts"}));
  world_.Frame(k60);
  EXPECT_EQ(log.back(), "child waits again");
  // Two frames give only 0.033 s of the child's 0.04 s wait; the third brings it to 0.05 s.
  world_.Frames(3, k60);  // 0.04 s later
  EXPECT_EQ(log.back(), "parent goes on");
  EXPECT_TRUE(handle.IsRunning());
  world_.Frame(k60);
  EXPECT_EQ(log.back(), "parent ends");
  EXPECT_FALSE(handle.IsRunning());
  ExpectNoRoutineFrames();
}

TEST_F(RoutineTest, StoppingTheParentEndsTheChildItAwaits) {
  std::vector<std::string> log;
  RoutineHandle handle = host_->Run(Parent(&log));
  world_.Frame(k60);
  host_->Stop(handle);
  // Ten frames are 0.17 s, well past the child's wait, so a child that was still alive would have
  // logged its end.
  world_.Frames(10, k60);
  EXPECT_EQ(log.back(), "child waits again");
  ExpectNoRoutineFrames();
}

// A plain TEST, because the world has to be destroyed inside the test before the count is
// compared.
TEST(RoutineWorld, TearingTheWorldDownFreesParkedRoutines) {
  const int64_t baseline = routines::FramesInUse();
  int count = 0;
  {
    World world;
    world.CreateEmptyScene(0, "Test");
    auto* host = world.CreateObject("Host")->Add<RoutineHost>();
    std::vector<std::string> log;
    host->Run(CountFrames(&count));
    // After one frame this parent is parked inside its child, so the teardown has nested routines
    // to free too.
    host->Run(Parent(&log));
    world.Frame(k60);
    // Shows that routines really are parked; otherwise the final comparison would prove nothing.
    EXPECT_GT(routines::FramesInUse(), baseline);
  }
  EXPECT_EQ(routines::FramesInUse(), baseline);
}

}  // namespace
}  // namespace sky
