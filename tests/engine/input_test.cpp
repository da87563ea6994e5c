// Input: taps and keys files, per-frame input, and deterministic replays.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/vec3.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/random.h"
#include "platform/world.h"

namespace sky {
namespace {

// ---------------------------------------------------------------- files

struct ParseCase {
  const char* name;
  bool keys;  // a keys file instead of a taps file
  const char* text;
  const char* error;  // "" when the text is valid
  // Error rows leave this at 0; it is compared for valid texts alone.
  size_t count = 0;   // entries read when valid
};
// Lets GoogleTest print the case name when a row fails.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

// Line numbers in the messages start at 1 and count blank lines too: "\n\nsoon\n" fails at
// taps.txt:3. A "#" starts a comment on a line of its own or after the fields, and a "\r" before
// the newline is accepted. Coordinates of exactly 0 and 1 are valid, while nan is turned down like
// a value out of range.
const ParseCase kParses[] = {
    {"TapsWithCommentsAndBlankLines", false, "# taps\n\n3\n  7 0.25 0.75  # right\r\n", "", 2},
    {"TapsWithoutFinalNewline", false, "1\n2 1 0", "", 2},
    {"EmptyTaps", false, "", "", 0},
    {"TapNegativeFrame", false, "1\n-4\n",
     "taps.txt:2: expected a frame number (0 or more), got \"-4\""},
    {"TapNotANumber", false, "\n\nsoon\n",
     "taps.txt:3: expected a frame number (0 or more), got \"soon\""},
    {"TapTrailingJunk", false, "12x\n",
     "taps.txt:1: expected a frame number (0 or more), got \"12x\""},
    {"TapOneCoordinate", false, "5 0.5\n", "taps.txt:1: expected FRAME or FRAME X Y"},
    {"TapTooManyFields", false, "5 0.5 0.5 1\n", "taps.txt:1: expected FRAME or FRAME X Y"},
    {"TapOutsideTheScreen", false, "5 1.5 0.5\n", "taps.txt:1: expected X and Y between 0 and 1"},
    {"TapNaN", false, "5 nan 0.5\n", "taps.txt:1: expected X and Y between 0 and 1"},
    {"TapHugeFrame", false, "99999999999999999999\n",
     "taps.txt:1: expected a frame number (0 or more), got \"99999999999999999999\""},
    {"Keys", true, "0 space\n4 A # letters in any case\n9 f12\n", "", 3},
    {"KeyUnknown", true, "0 space\n1 hyperspace\n", "keys.txt:2: unknown key \"hyperspace\""},
    {"KeyMissing", true, "3\n", "keys.txt:1: expected FRAME KEY"},
    {"KeyBadFrame", true, "x space\n",
     "keys.txt:1: expected a frame number (0 or more), got \"x\""},
};

class InputParse : public ::testing::TestWithParam<ParseCase> {};

// The two parsers fill vectors of different types, so each branch reduces its result to ok and
// count, and the checks after them are shared. For a bad text the whole message is compared,
// including file name and line.
TEST_P(InputParse, ReadsLinesOrNamesFileAndLine) {
  const ParseCase& c = GetParam();
  std::string error;
  bool ok;
  size_t count;
  if (c.keys) {
    std::vector<ScriptedKey> out;
    ok = ParseKeys(c.text, "keys.txt", out, error);
    count = out.size();
  } else {
    std::vector<ScriptedPress> out;
    ok = ParseTaps(c.text, "taps.txt", out, error);
    count = out.size();
  }
  if (std::strlen(c.error) == 0) {
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(count, c.count);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InputParse, ::testing::ValuesIn(kParses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputParseValues, TapsAreSortedByFrameWithTheirPositions) {
  std::vector<ScriptedPress> taps;
  std::string error;
  // The lines are out of order on purpose of the check: frame 9 comes first in the text and last
  // in the result. "2" has no coordinates and gets the centre, 0.5 and 0.5.
  ASSERT_TRUE(ParseTaps("9 0.1 0.2\n2\n", "taps.txt", taps, error));
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].frame, 2);
  EXPECT_EQ(taps[0].position, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(taps[1].frame, 9);
  EXPECT_EQ(taps[1].position, glm::vec2(0.1f, 0.2f));
  std::vector<ScriptedKey> keys;
  // In "1 2" the first field is the frame and the second the key, so 2 means Key::Num2.
  ASSERT_TRUE(ParseKeys("4 Space\n1 2\n", "keys.txt", keys, error));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, Key::Num2);
  EXPECT_EQ(keys[1].key, Key::Space);
  EXPECT_EQ(keys[1].frame, 4);
}

// ---------------------------------------------------------------- frames

// Writes down, per frame, what the game code sees.
class InputWatcher : public Component {
 public:
  void OnFrame() override {
    const Input& in = GetInput();
    // A line is written for each frame, even one without input, so input that leaks into the next
    // frame shows up. to_string prints floats with six decimals, hence "0.250000" in the expected
    // text.
    std::string s = std::to_string(clock::FrameIndex()) + ":";
    if (in.PressBegan())
      s += " press " + std::to_string(in.PressPosition().x) + "," +
           std::to_string(in.PressPosition().y);
    if (in.KeyDown(Key::Space)) s += " space";
    if (in.KeyDown(Key::Num1)) s += " 1";
    seen.push_back(s);
  }
  std::vector<std::string> seen;
};

TEST(InputFrames, ScriptedAndQueuedInputHoldForExactlyOneFrame) {
  World world;
  world.CreateEmptyScene(0, "Test");
  auto* watcher = world.CreateObject("Watcher")->Add<InputWatcher>();
  // Script entries name the frame they belong to, counted from 0: a press and Space in frame 1, a
  // press and Num1 in frame 2.
  world.GetInput().SetScript({{1, {0.25f, 0.75f}}, {2, {0.5f, 0.5f}}},
                             {{1, Key::Space}, {2, Key::Num1}});
  world.GetInput().SetRecording(true);
  // Runs frames 0 and 1, so what is queued next belongs to frame 2.
  world.Frames(2, 1.0 / 60.0);
  // Queued between frames, input belongs to the next frame; with a
  // scripted press in that frame the script's comes first: one a frame.
  world.GetInput().QueuePress({0.9f, 0.1f});
  // Keys add up where presses don't: frame 2 sees this Space together with the script's Num1.
  world.GetInput().QueueKey(Key::Space);
  // Runs frames 2 and 3. The queued press loses to the scripted one in frame 2 and is dropped, not
  // put off, as the bare "3:" shows.
  world.Frames(2, 1.0 / 60.0);
  // The same press again, now with no scripted press in its frame, so frame 4 gets it.
  world.GetInput().QueuePress({0.9f, 0.1f});
  world.Frames(2, 1.0 / 60.0);
  EXPECT_EQ(watcher->seen, (std::vector<std::string>{"0:", "1: press 0.250000,0.750000 space",
                                                     "2: press 0.500000,0.500000 space 1",
                                                     "3:", "4: press 0.900000,0.100000", "5:"}));
  const auto& history = world.GetInput().History();
  // Presses of frames 1, 2 and 4. The dropped one is not in the history, which holds what the game
  // saw.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].frame, 1);
  EXPECT_EQ(history[1].frame, 2);
  EXPECT_EQ(history[2].frame, 4);
  EXPECT_EQ(history[2].position, glm::vec2(0.9f, 0.1f));
}

TEST(InputFrames, PressesAreKeptOnlyWhileRecording) {
  World world;
  world.CreateEmptyScene(0, "Test");
  // One press falls before recording starts and one after: frames 0 and 1 run without it, frames 2
  // and 3 with it, so frame 3 alone is kept.
  world.GetInput().SetScript({{0, {0.5f, 0.5f}}, {3, {0.5f, 0.5f}}}, {});
  world.Frames(2, 1.0 / 60.0);
  EXPECT_TRUE(world.GetInput().History().empty());
  world.GetInput().SetRecording(true);
  world.Frames(2, 1.0 / 60.0);
  ASSERT_EQ(world.GetInput().History().size(), 1u);
  EXPECT_EQ(world.GetInput().History()[0].frame, 3);
}

// The keyboard's space, Enter and up tap at the centre like the gamepad's
// A; with the development shortcuts on, space is only a key.
TEST(InputFrames, KeyboardTapKeysPressUnlessSpaceIsAShortcut) {
  // dev is the state of the development shortcuts, press whether a tap is expected.
  struct Case {
    Key key;
    bool dev;
    bool press;
  };
  for (const Case& c : {Case{Key::Space, false, true}, Case{Key::Enter, false, true}, Case{Key::Up, false, true},
                        Case{Key::Enter, true, true}, Case{Key::Space, true, false}, Case{Key::Down, false, false},
                        Case{Key::A, false, false}}) {
    // A new world for each case, so no key or press is carried over from the one before.
    World world;
    world.CreateEmptyScene(0, "Test");
    Input& input = world.GetInput();
    input.SetDevShortcuts(c.dev);
    input.QueueKeyboardKey(c.key);
    // Starts the frame on the input directly. Queued keys become visible here, and no world frame
    // is needed.
    input.BeginFrame(0);
    EXPECT_EQ(input.PressBegan(), c.press) << static_cast<int>(c.key) << " dev " << c.dev;
    // The key itself is reported whether or not it also counts as a tap.
    EXPECT_TRUE(input.KeyDown(c.key));
    if (c.press) {
      EXPECT_EQ(input.PressPosition(), glm::vec2(0.5f, 0.5f));
    }
  }
}

// ---------------------------------------------------------------- replay

// A small simulation driven by taps, physics steps, delayed calls and the
// seeded random source.
class Drifter : public Component {
 public:
  void OnBegin() override {
    // The timer draws from the same random source as the taps and bounces. A change in when it
    // fires shifts the numbers those get, and so the whole outcome.
    Every(0.1, 0.25, [this] { drift += Rand().Range(-1.0f, 1.0f); });
  }
  void OnFrame() override {
    if (GetInput().PressBegan()) {
      // A press is visible for one frame, but a frame need not hold exactly one physics step.
      // Counting presses here lets OnPhysicsStep use them up one per step, so none is lost. aim
      // keeps the latest press alone.
      ++pending;
      aim = GetInput().PressPosition().x;
    }
  }
  void OnPhysicsStep() override {
    if (pending > 0) {
      --pending;
      // A tap at x = 0.9 adds 0.4 to the sideways speed, one at 0.2 takes away 0.3 and one at the
      // centre adds nothing. There is a single random draw in the expression, so the order in
      // which the arguments are evaluated can't change the result.
      velocity += glm::vec3(aim - 0.5f, Rand().Range(2.0f, 4.0f), drift);
    }
    // Gravity goes into the velocity before the position is moved, so this step already moves with
    // the new speed. Swapping the two would change each result.
    velocity.y -= 9.8f * kPhysicsStep;
    glm::vec3 p = GetTransform().LocalPosition() + velocity * kPhysicsStep;
    if (p.y < 0.0f) {
      p.y = 0.0f;
      // Falling at -4 with a draw of 0.5 turns into rising at 2. Each bounce uses up a random
      // number, so the number of bounces also affects later draws.
      velocity.y = -velocity.y * Rand().Range(0.5f, 0.9f);
    }
    GetTransform().SetLocalPosition(p);
  }
  int pending = 0;
  float aim = 0.5f;
  float drift = 0.0f;
  glm::vec3 velocity{0.0f};
};

struct Outcome {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float drift = 0.0f;
  // The generator's next value. It tells two runs apart that drew a different number of times,
  // even if they ended in the same place.
  uint64_t nextRandom = 0;
  // Compares floats exactly, with no tolerance: a replay has to repeat the run, not come close to
  // it.
  bool operator==(const Outcome& o) const {
    return position == o.position && velocity == o.velocity && drift == o.drift &&
           nextRandom == o.nextRandom;
  }
};

// Builds a new world from the seed, so nothing passes from one replay to the next. The script must
// be set before the first frame runs, as its taps are tied to frame numbers.
Outcome Replay(uint64_t seed, const char* taps) {
  WorldOptions options;
  options.seed = seed;
  World world(options);
  world.CreateEmptyScene(0, "Test");
  auto* drifter = world.CreateObject("Drifter")->Add<Drifter>();
  std::vector<ScriptedPress> presses;
  std::string error;
  EXPECT_TRUE(ParseTaps(taps, "taps.txt", presses, error)) << error;
  world.GetInput().SetScript(std::move(presses), {});
  // Five seconds of game time, which leaves 100 frames after the last tap at frame 200.
  world.Frames(300, 1.0 / 60.0);
  // Members in braces are evaluated in order, and NextBits comes last because asking for it moves
  // the generator on.
  return {drifter->GetTransform().LocalPosition(), drifter->velocity, drifter->drift,
          world.GetRandom().NextBits()};
}

TEST(InputReplay, SameSeedAndTapsGiveTheSameState) {
  // The taps at 10 and 200 use the centre; those at 50 and 51 fall in neighbouring frames and pull
  // to opposite sides.
  const char* taps = "10\n50 0.2 0.3\n51 0.9 0.3\n200\n";
  const Outcome a = Replay(7, taps);
  EXPECT_TRUE(a == Replay(7, taps));
  // Two runs in which nothing moved would be equal as well, so this makes sure something happened.
  EXPECT_NE(a.position, glm::vec3(0.0f));
  EXPECT_FALSE(a == Replay(8, taps));
  // The same seed with a single tap one frame later, 52 instead of 51, must already end
  // differently.
  EXPECT_FALSE(a == Replay(7, "10\n50 0.2 0.3\n52 0.9 0.3\n200\n"));
}

}  // namespace
}  // namespace sky
