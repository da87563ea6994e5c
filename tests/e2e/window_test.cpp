// The game in a real window under an X server: a click reaches the game as
// a press where it was made, F12 saves a screenshot, and hiding the window
// pauses the game (and flushes the store) until it comes back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_binary.h"

namespace sky {
namespace {

using test_support::FreshSaveDir;
using test_support::ProgramPath;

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

TEST(WindowTest, ClickKeyAndHidingReachTheGameThroughARealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (scripts/test starts Xvfb)";
  if (RunScript("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";

  const std::string save = FreshSaveDir("window");
  // The game counts kGameSeconds of play; the window is hidden in between,
  // which must not count. The click lands a quarter of the way across and
  // down the 540x960 window. Each step waits for the game's log to show it
  // took the one before.
  const std::string script = fmt::format(
      // The leak check is off: see render_screenshot_test.cpp.
      "set -u; unset SDL_VIDEODRIVER; export ALSOFT_DRIVERS=null ASAN_OPTIONS=${{ASAN_OPTIONS:-}}:detect_leaks=0; "
      "log={save}/err.txt; "
      "until_logged() {{ for i in $(seq 300); do grep -q \"$1\" $log && return 0; sleep 0.1; done; return 1; }}; "
      "timeout 60 {bin} --save-dir {save} --record {save}/record.txt --seconds {game} 2>$log & game=$!; "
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
  const std::string err = ReadText(save + "/err.txt");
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

}  // namespace
}  // namespace sky
