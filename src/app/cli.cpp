// The command line: common flags (accepted before or after a command), the
// play flags and the check and edit commands.
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "app/options.h"
#include "platform/number_text.h"

namespace sky::app {
namespace {

void AddCommonFlags(CLI::App& app, RunOptions& o, std::string& logLevel, std::string& memoryMB) {
  app.add_option("--save-dir", o.saveDir, "Directory of the save store, log and analytics")
      ->type_name("DIR");
  app.add_option("--content", o.contentDir, "Content directory")->type_name("DIR");
  app.add_option("--seed", o.seed, "Seed of the random source")->type_name("N");
  app.add_option("--memory-mb", memoryMB, "Pretend the device has N MB of memory")->type_name("N");
  app.add_option("--log-level", logLevel, "debug, info, warning, error or off")
      ->type_name("LEVEL")
      ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}));
}

// "540x960" -> width and height, both from 1 to 16384.
std::string ParseSize(const std::string& text, RunOptions& o) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 ||
      h < 1 || w > 16384 || h > 16384)
    return fmt::format("--size: expected WIDTHxHEIGHT such as 540x960, got \"{}\"", text);
  o.width = w;
  o.height = h;
  return {};
}

// "X,Y,W,H" in pixels from the bottom left of the screen.
std::string ParseSafeArea(const std::string& text, RunOptions& o) {
  float v[4] = {};
  char extra = 0;
  if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &extra) != 4 || v[0] < 0 ||
      v[1] < 0 || v[2] <= 0 || v[3] <= 0)
    return fmt::format("--safe-area: expected X,Y,W,H in pixels (W and H above 0), got \"{}\"", text);
  o.safeArea = glm::vec4(v[0], v[1], v[2], v[3]);
  return {};
}

// A count given on the command line: a whole number of at least `least`.
// CLI11's own range checks would print the type's full range; this names
// the flag and what it expects in one plain line.
std::string ParseCount(const char* flag, const std::string& text, int64_t least, int64_t most,
                       const char* what, int64_t& out) {
  int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, n);
  if (text.empty() || error != std::errc() || at != end || n < least || n > most)
    return fmt::format("{}: expected {}, {} or more, got \"{}\"", flag, what, least, text);
  out = n;
  return {};
}

// Seconds: a number from 0 up.
std::string ParseSeconds(const std::string& text, double& out) {
  double v = 0.0;
  if (!ParseNumberText(text, v) || !(v >= 0.0) || !std::isfinite(v))
    return fmt::format("--seconds: expected a number of seconds, 0 or more, got \"{}\"", text);
  out = v;
  return {};
}

// The numeric flags that were given, into `o`; the first problem, if any.
std::string ParseNumbers(const std::string& frames, const std::string& seconds, const std::string& scene,
                         const std::string& rounds, const std::string& memoryMB, RunOptions& o) {
  constexpr int64_t kIntMost = std::numeric_limits<int>::max();
  int64_t n = 0;
  if (!frames.empty()) {
    if (auto p = ParseCount("--frames", frames, 0, std::numeric_limits<int64_t>::max(), "a whole number of frames", n); !p.empty())
      return p;
    o.frames = n;
  }
  if (!seconds.empty()) {
    double v = 0.0;
    if (auto p = ParseSeconds(seconds, v); !p.empty()) return p;
    o.seconds = v;
  }
  if (!scene.empty()) {
    if (auto p = ParseCount("--scene", scene, 0, kIntMost, "a whole build index", n); !p.empty()) return p;
    o.scene = static_cast<int>(n);
  }
  if (!rounds.empty()) {
    if (auto p = ParseCount("--rounds", rounds, 1, kIntMost, "a whole number of rounds", n); !p.empty()) return p;
    o.rounds = static_cast<int>(n);
  }
  if (!memoryMB.empty()) {
    if (auto p = ParseCount("--memory-mb", memoryMB, 1, kIntMost, "a whole number of megabytes", n); !p.empty()) return p;
    o.memoryMB = static_cast<int>(n);
  }
  return {};
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App app{"skyhoop: bounce, slam and fly into the basket."};
  app.name("skyhoop");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.fallthrough();  // common flags also after a command

  RunOptions run;
  std::string logLevel = "info";
  std::string memoryMB;
  AddCommonFlags(app, run, logLevel, memoryMB);

  // Numbers are read as text and checked after parsing, so that a bad one
  // gets a plain message and the usual exit code of a bad argument.
  std::string frames, seconds, scene, rounds;
  std::string size, safeArea;
  app.add_option("--size", size, "Window size in pixels (default 540x960)")->type_name("WxH");
  app.add_option("--safe-area", safeArea, "Pretend only this part of the screen is safe (a notch)")
      ->type_name("X,Y,W,H");
  app.add_flag("--mute", run.mute, "No sound or music");
  app.add_option("--screenshot", run.screenshotFile, "Save the last frame as PNG (with --frames)")
      ->type_name("FILE");
  app.add_flag("--headless", run.headless, "No window and no rendering: simulation only");
  app.add_option("--frames", frames, "Quit after N frames")->type_name("N");
  app.add_option("--seconds", seconds, "Quit after S unscaled seconds of the game clock")->type_name("S");
  app.add_option("--scene", scene, "Open this build scene directly")->type_name("INDEX");
  app.add_option("--taps", run.tapsFile, "Scripted presses, one a line: FRAME [X Y]")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--keys", run.keysFile, "Scripted key presses, one a line: FRAME KEY")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_flag("--autoplay{all}", run.autoplay,
               "The bot presses the controls and taps; --autoplay=controls: only the controls")
      ->check(CLI::IsMember({"all", "controls"}));
  app.add_option("--rounds", rounds, "Quit after N rounds have been left")->type_name("N");
  app.add_option("--record", run.recordFile, "Write this run's presses to FILE")->type_name("FILE");

  CheckOptions check;
  CLI::App* checkCmd = app.add_subcommand("check", "Validate all content; non-zero exit on any error");
  checkCmd->add_option("dir", check.dir, "Content directory (default: content/)")->type_name("DIR");

  EditOptions edit;
  CLI::App* editCmd = app.add_subcommand("edit", "Run a level-editor command on a scene file");
  editCmd->add_option("scene", edit.sceneFile, "Scene file to edit")->required()->type_name("SCENE.json");
  editCmd->add_option("command", edit.command, "The command: its method name or its editor label")
      ->type_name("COMMAND");
  editCmd->add_flag("--list", edit.list, "Print the commands each component offers, with their labels");
  editCmd->add_option("--object", edit.objects, "Id of an object whose components run the command")
      ->type_name("ID")
      ->take_all();

  PrefsOptions prefs;
  CLI::App* prefsCmd = app.add_subcommand("prefs", "Read or change the save store");
  prefsCmd->require_subcommand(1, 1);
  prefsCmd->add_subcommand("list", "Every key: KEY<TAB>int|float<TAB>VALUE, sorted")
      ->callback([&] { prefs.action = "list"; });
  CLI::App* getCmd = prefsCmd->add_subcommand("get", "Print a key's value; exit 1 when absent");
  getCmd->add_option("key", prefs.key, "Key")->required();
  getCmd->callback([&] { prefs.action = "get"; });
  CLI::App* setCmd = prefsCmd->add_subcommand("set", "Write a key (its type from the key table)");
  setCmd->add_option("key", prefs.key, "Key")->required();
  setCmd->add_option("value", prefs.value, "Value")->required();
  auto* intFlag = setCmd->add_flag("--int", prefs.forceInt, "Store as an int (keys outside the table)");
  setCmd->add_flag("--float", prefs.forceFloat, "Store as a float (keys outside the table)")->excludes(intFlag);
  setCmd->callback([&] { prefs.action = "set"; });
  prefsCmd->add_subcommand("clear", "Remove every key")->callback([&] { prefs.action = "clear"; });
  for (CLI::App* sub : {prefsCmd, getCmd, setCmd}) sub->fallthrough();
  for (CLI::App* sub : prefsCmd->get_subcommands({})) sub->fallthrough();

  DifficultyOptions difficulty;
  CLI::App* difficultyCmd =
      app.add_subcommand("difficulty", "Play each level many times headless and print its difficulty row");
  difficultyCmd->add_option("--jobs", difficulty.jobs, "Trials run side by side (default: one per core)")
      ->type_name("N")
      ->check(CLI::Range(1, 256));
  difficultyCmd->add_flag("--markdown", difficulty.markdown, "Print the rows as a markdown table");
  difficultyCmd->fallthrough();

  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  ParseLogLevel(logLevel, run.logLevel);
  if (const std::string problem = ParseNumbers(frames, seconds, scene, rounds, memoryMB, run); !problem.empty()) {
    fmt::print(stderr, "{}\nRun with --help for more information.\n", problem);
    return 2;
  }
  for (const std::string& problem :
       {size.empty() ? std::string() : ParseSize(size, run), safeArea.empty() ? std::string() : ParseSafeArea(safeArea, run)}) {
    if (problem.empty()) continue;
    fmt::print(stderr, "{}\nRun with --help for more information.\n", problem);
    return 2;
  }
  if (!run.screenshotFile.empty() && run.headless) {
    fmt::print(stderr, "--screenshot needs the renderer, which --headless turns off\n");
    return 2;
  }
  if (run.saveDir.empty()) run.saveDir = DefaultSaveDir();

  if (*checkCmd) return RunCheck(run, check);
  if (*editCmd) return RunEdit(run, edit);
  if (*prefsCmd) return RunPrefs(run, prefs);
  if (*difficultyCmd) return RunDifficulty(run, difficulty);
  return RunGame(run);
}

}  // namespace sky::app
