// The game in a real window under an X server: a click reaches the game as
// a press where it was made, F12 saves a screenshot, and hiding the window
// pauses the game (and flushes the store) until it comes back; on a fresh
// save a click on the start control starts the tutorial's round, the
// screenshot shows the level with the character, and clicks tap it through
// the tutorial's guided taps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <vector>

#include "bounce/player.h"
#include "platform/device.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "platform/world.h"
#include "support/run_binary.h"
#include "util/player_pref_keys.h"

namespace sky {
namespace {

using test_support::FreshSaveDir;
using test_support::ProgramPath;
using test_support::RunProgram;

constexpr double kGameSeconds = 4.0;
constexpr double kHiddenSeconds = 2.0;

// Runs a shell script; its exit code.
int RunScript(const std::string& script) {
  const int status = std::system(("bash -c '" + script + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The window tests share one X server: they take turns, or their windows
// would steal each other's focus and each other's place in a search.
class DisplayTurn {
 public:
  explicit DisplayTurn(const char* display)
      : fd_(open(fmt::format("/tmp/skyhoop-display-{}.lock", display).c_str(), O_CREAT | O_RDWR, 0600)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~DisplayTurn() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  DisplayTurn(const DisplayTurn&) = delete;
  DisplayTurn& operator=(const DisplayTurn&) = delete;

 private:
  int fd_;
};

TEST(WindowTest, ClickKeyAndHidingReachTheGameThroughARealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (scripts/test starts Xvfb)";
  if (RunScript("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
  const DisplayTurn turn(display);

  const std::string save = FreshSaveDir("window");
  // The game counts kGameSeconds of play; the window is hidden in between,
  // which must not count. The click lands a quarter of the way across and
  // down the 540x960 window. Each step waits for the game's log file to show
  // it took the one before.
  const std::string script = fmt::format(
      // The leak check is off: see render_screenshot_test.cpp.
      "set -u; unset SDL_VIDEODRIVER; export ALSOFT_DRIVERS=null ASAN_OPTIONS=${{ASAN_OPTIONS:-}}:detect_leaks=0; "
      "log={save}/skyhoop.log; "
      "until_logged() {{ for i in $(seq 300); do grep -q \"$1\" $log && return 0; sleep 0.1; done; return 1; }}; "
      "timeout 60 {bin} --save-dir {save} --record {save}/record.txt --seconds {game} 2>{save}/err.txt & game=$!; "
      "win=$(timeout 30 xdotool search --sync --onlyvisible --name \"^skyhoop$\" | head -n1); "
      "if [ -z \"$win\" ] || ! until_logged GameStart; then kill $game; exit 90; fi; "
      "xdotool mousemove --window $win 135 240 click 1; "
      "xdotool key --window $win F12; until_logged \"screenshot to\" || {{ kill $game; exit 91; }}; "
      "xdotool windowunmap --sync $win; until_logged Paused || {{ kill $game; exit 92; }}; "
      "sleep {hidden}; "
      // Without a window manager nothing gives the focus back.
      "xdotool windowmap --sync $win; xdotool windowfocus --sync $win; "
      "wait $game",
      fmt::arg("bin", ProgramPath()), fmt::arg("save", save), fmt::arg("game", kGameSeconds),
      fmt::arg("hidden", kHiddenSeconds));
  const auto start = std::chrono::steady_clock::now();
  const int code = RunScript(script);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string err = ReadText(save + "/skyhoop.log") + ReadText(save + "/err.txt");
  ASSERT_NE(code, 90) << "the game never showed its window:\n" << err;
  ASSERT_NE(code, 91) << "F12 saved no screenshot:\n" << err;
  ASSERT_NE(code, 92) << "hiding the window did not pause the game:\n" << err;
  ASSERT_NE(code, 124) << "the game did not end (held in the background?):\n" << err;
  ASSERT_EQ(code, 0) << err;

  // The click: a press at (0.25, 0.25) from the top left.
  std::istringstream record(ReadText(save + "/record.txt"));
  long long frame = 0;
  float x = 0, y = 0;
  ASSERT_TRUE(record >> frame >> x >> y) << "no press was recorded\n" << err;
  EXPECT_NEAR(x, 0.25f, 0.01f);
  EXPECT_NEAR(y, 0.25f, 0.01f);
  // The key.
  EXPECT_TRUE(std::filesystem::exists(save + "/screenshots/skyhoop_001.png")) << err;
  // The pause: the hidden time came on top of the game's own.
  EXPECT_NE(err.find("Resumed: the window is back"), std::string::npos) << err;
  EXPECT_GT(took, kGameSeconds + kHiddenSeconds - 0.2);
  std::filesystem::remove_all(save);
}

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr double kFrame = 1.0 / 60.0;
// Clicks in the middle of the window, where the tutorial's prompt asks for
// the tap, once every kTapPause seconds.
constexpr int kTapClicks = 40;
constexpr double kTapPause = 0.25;

// What a fresh save shows in a window of the default size, worked out by
// the engine itself without a window: where the start control is, how
// long until it can be pressed and from the press until the tutorial stops
// time for its first guided tap, and the colours of the character's parts
// and of the track under it.
struct TutorialLayout {
  std::string problem;       // empty when everything was found
  glm::vec2 start{-1.0f};    // 0..1 from the top left
  double readyAfter = 0.0;   // seconds from launch
  double frozenAfter = 0.0;  // seconds from the press
  std::vector<Colour> characterColours;
  Colour trackColour;
};

bool CallsStartRound(const UIButton& button) {
  for (const WiredCall& call : button.OnClick.Wired())
    if (call.method && call.method->name == "StartRound") return true;
  return false;
}

template <class Pred>
bool RunFor(World& world, double seconds, Pred pred) {
  for (double t = 0.0; t < seconds; t += kFrame) {
    if (pred()) return true;
    world.Frame(kFrame);
  }
  return pred();
}

// Lit or in shade, a surface keeps its hue: the shares of red, green and
// blue in a colour.
glm::vec3 Hue(float r, float g, float b) { return glm::vec3(r, g, b) / (r + g + b + 1e-6f); }
glm::vec3 Hue(const Colour& c) { return Hue(c.r, c.g, c.b); }
// Whites, greys and blacks have no hue to find them by.
bool HasHue(const Colour& c) { return glm::distance(Hue(c), glm::vec3(1.0f / 3.0f)) > 0.1f; }

void AddUnique(std::vector<Colour>& colours, const Colour& c) {
  for (const Colour& known : colours)
    if (glm::distance(Hue(known), Hue(c)) < 1e-3f) return;
  colours.push_back(c);
}

TutorialLayout MeasureTutorial() {
  TutorialLayout out;
  store::Close();
  device::SetScreenSize(kWidth, kHeight);
  WorldOptions options;
  options.contentDir = SKYHOOP_SOURCE_DIR "/content";
  World world(options);
  if (!world.LoadSceneNow(0, &out.problem)) return out;
  const bool shown = RunFor(world, 20.0, [&] {
    for (const UIButtonView& view : ui::VisibleButtons())
      if (const UIButton* b = view.button.Get(); b && view.finishedShowing && view.reachable && CallsStartRound(*b)) {
        out.start = view.centre;
        return true;
      }
    return false;
  });
  if (!shown) {
    out.problem = "the start control never showed";
    return out;
  }
  out.readyAfter = world.GetClock().realNow;
  world.GetInput().QueuePress(out.start);
  world.Frame(kFrame);
  const double pressed = world.GetClock().realNow;
  Player* player = nullptr;
  if (!RunFor(world, 20.0, [&] {
        player = world.FindInScenes<Player>();
        return player && player->tutorialCanTap && clock::Scale() == 0.0f;
      })) {
    out.problem = "the tutorial never stopped for its first tap";
    return out;
  }
  out.frozenAfter = world.GetClock().realNow - pressed;
  std::vector<ShapeModel*> models;
  player->Object().GetAllInChildren<ShapeModel>(models);
  for (const ShapeModel* m : models)
    if (m->IsShown() && HasHue(m->colour)) AddUnique(out.characterColours, m->colour);
  const glm::vec3 at = player->GetTransform().Position();
  const auto ground = physics::RayCast(at, {0.0f, -1.0f, 0.0f}, 100.0f, player->groundLayer);
  const ShapeModel* track = ground ? ground->collider->Object().GetInChildren<ShapeModel>() : nullptr;
  if (!track || out.characterColours.size() < 2) {
    out.problem = "no track under the character, or a character without colours";
    return out;
  }
  out.trackColour = track->colour;
  return out;
}

struct Found {
  int count = 0;
  glm::vec2 middle{0.0f};  // the mean place of the pixels found
};

// The pixels of the picture (within `box`: x0, y0, x1, y1 from the top
// left) whose hue is that of `colour`.
Found FindHue(const Picture& picture, const Colour& colour, glm::ivec4 box) {
  const glm::vec3 want = Hue(colour);
  Found f;
  glm::vec2 sum(0.0f);
  for (int y = std::max(box.y, 0); y < std::min(box.w, picture.height); ++y)
    for (int x = std::max(box.x, 0); x < std::min(box.z, picture.width); ++x) {
      const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
      if (p[0] + p[1] + p[2] < 60) continue;  // too dark to tell a hue
      if (glm::distance(Hue(p[0], p[1], p[2]), want) < 0.04f) {
        ++f.count;
        sum += glm::vec2(x, y);
      }
    }
  if (f.count) f.middle = sum / static_cast<float>(f.count);
  return f;
}

TEST(WindowTest, StartControlAndTapsReachTheGameThroughARealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (scripts/test starts Xvfb)";
  if (RunScript("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
  const DisplayTurn turn(display);
  const TutorialLayout layout = MeasureTutorial();
  ASSERT_EQ(layout.problem, "");

  const std::string save = FreshSaveDir("window-start");
  const double game = layout.readyAfter + layout.frozenAfter + kTapClicks * kTapPause + 6.0;
  // Each wait adds a margin for a busy machine; the game runs in real time.
  const std::string script = fmt::format(
      "set -u; unset SDL_VIDEODRIVER; export ALSOFT_DRIVERS=null ASAN_OPTIONS=${{ASAN_OPTIONS:-}}:detect_leaks=0; "
      "log={save}/skyhoop.log; "
      "until_logged() {{ for i in $(seq 300); do grep -q \"$1\" $log && return 0; sleep 0.1; done; return 1; }}; "
      "timeout 120 {bin} --save-dir {save} --record {save}/record.txt --seconds {game} 2>{save}/err.txt & game=$!; "
      "win=$(timeout 30 xdotool search --sync --onlyvisible --name \"^skyhoop$\" | head -n1); "
      "if [ -z \"$win\" ] || ! until_logged LevelStart; then kill $game; exit 90; fi; "
      "sleep {ready}; xdotool mousemove --window $win {x} {y} click 1; "
      "sleep {frozen}; xdotool key --window $win F12; until_logged \"screenshot to\" || {{ kill $game; exit 91; }}; "
      "for i in $(seq {taps}); do kill -0 $game 2>/dev/null || break; "
      "xdotool mousemove --window $win {mx} {my} click 1 2>/dev/null; sleep {pause}; done; "
      "wait $game",
      fmt::arg("bin", ProgramPath()), fmt::arg("save", save), fmt::arg("game", game),
      fmt::arg("ready", layout.readyAfter + 1.0), fmt::arg("frozen", layout.frozenAfter + 1.5),
      fmt::arg("x", static_cast<int>(layout.start.x * kWidth)), fmt::arg("y", static_cast<int>(layout.start.y * kHeight)),
      fmt::arg("taps", kTapClicks), fmt::arg("mx", kWidth / 2), fmt::arg("my", kHeight * 6 / 10),
      fmt::arg("pause", kTapPause));
  const int code = RunScript(script);
  const std::string err = ReadText(save + "/skyhoop.log") + ReadText(save + "/err.txt");
  ASSERT_NE(code, 90) << "the game never showed its window or its level:\n" << err;
  ASSERT_NE(code, 91) << "F12 saved no screenshot:\n" << err;
  ASSERT_EQ(code, 0) << err;

  // The screenshot, taken while the tutorial waits for its first tap:
  // the character, with the sky above it and its track below.
  Picture shot;
  std::string error;
  ASSERT_TRUE(LoadPng(save + "/screenshots/skyhoop_001.png", shot, error)) << error;
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  // Every coloured part of the character shows, all in one place.
  const glm::ivec4 whole(0, 0, kWidth, kHeight);
  const Found first = FindHue(shot, layout.characterColours[0], whole);
  ASSERT_GT(first.count, 0) << "the character is not in the picture";
  const glm::ivec2 at(first.middle);
  for (const Colour& c : layout.characterColours) {
    const Found part = FindHue(shot, c, {at.x - 60, at.y - 60, at.x + 60, at.y + 60});
    EXPECT_GT(part.count, 3) << "no " << c.r << "," << c.g << "," << c.b << " near the character at " << at.x << ","
                             << at.y;
  }
  // Sky above it (the top of the picture, between the world's buildings),
  // the track below it: the picture is the right way up.
  int skyPixels = 0;
  for (int y = 0; y < std::min(at.y, kHeight / 4); ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      if (p[2] > 150 && p[2] > p[0] + 40) ++skyPixels;
    }
  EXPECT_GT(skyPixels, kWidth * 10) << "no sky above the character";
  EXPECT_GT(FindHue(shot, layout.trackColour, {at.x - 20, at.y, at.x + 20, kHeight}).count, 100)
      << "no track below the character";

  // The taps: the tutorial's three guided taps were taken (its key is
  // saved when the third one lands), so the clicks reached the character.
  const auto tutorial = RunProgram(fmt::format("prefs get {} --save-dir {}", PlayerPrefKeys::TapTutorial, save));
  EXPECT_EQ(tutorial.out, "1\n") << tutorial.err << err;
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace sky
