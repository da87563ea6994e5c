// The command line: common flags (accepted before or after a command), the
// play flags and the check and edit commands.
#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/options.h"

namespace sky::app {
namespace {

void AddCommonFlags(CLI::App& app, RunOptions& o, std::string& logLevel) {
  app.add_option("--save-dir", o.saveDir, "Directory of the save store, log and analytics")
      ->type_name("DIR");
  app.add_option("--content", o.contentDir, "Content directory")->type_name("DIR");
  app.add_option("--seed", o.seed, "Seed of the random source")->type_name("N");
  app.add_option("--memory-mb", o.memoryMB, "Pretend the device has N MB of memory")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--log-level", logLevel, "debug, info, warning, error or off")
      ->type_name("LEVEL")
      ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}));
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App app{"skyhoop: bounce, slam and fly into the basket."};
  app.name("skyhoop");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.fallthrough();  // common flags also after a command

  RunOptions run;
  std::string logLevel = "info";
  AddCommonFlags(app, run, logLevel);

  int64_t frames = 0;
  double seconds = 0.0;
  int scene = 0;
  app.add_flag("--headless", run.headless, "No window and no rendering: simulation only");
  auto* framesOpt = app.add_option("--frames", frames, "Quit after N frames")
                        ->type_name("N")
                        ->check(CLI::NonNegativeNumber);
  auto* secondsOpt = app.add_option("--seconds", seconds, "Quit after S unscaled seconds of the game clock")
                         ->type_name("S")
                         ->check(CLI::NonNegativeNumber);
  auto* sceneOpt = app.add_option("--scene", scene, "Open this build scene directly")
                       ->type_name("INDEX")
                       ->check(CLI::NonNegativeNumber);
  app.add_option("--taps", run.tapsFile, "Scripted presses, one a line: FRAME [X Y]")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_option("--keys", run.keysFile, "Scripted key presses, one a line: FRAME KEY")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_flag("--autoplay{all}", run.autoplay,
               "The bot presses the controls and taps; --autoplay=controls: only the controls")
      ->check(CLI::IsMember({"all", "controls"}));
  int rounds = 0;
  auto* roundsOpt = app.add_option("--rounds", rounds, "Quit after N rounds have been left")
                        ->type_name("N")
                        ->check(CLI::PositiveNumber);
  app.add_option("--record", run.recordFile, "Write this run's presses to FILE")->type_name("FILE");

  CheckOptions check;
  CLI::App* checkCmd = app.add_subcommand("check", "Validate all content; non-zero exit on any error");
  checkCmd->add_option("dir", check.dir, "Content directory (default: content/)")->type_name("DIR");

  EditOptions edit;
  CLI::App* editCmd = app.add_subcommand("edit", "Run a level-editor command on a scene file");
  editCmd->add_option("scene", edit.sceneFile, "Scene file to edit")->required()->type_name("SCENE.json");
  editCmd->add_option("command", edit.command, "The command's method name")->required()->type_name("COMMAND");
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

  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  ParseLogLevel(logLevel, run.logLevel);
  if (*framesOpt) run.frames = frames;
  if (*secondsOpt) run.seconds = seconds;
  if (*sceneOpt) run.scene = scene;
  if (*roundsOpt) run.rounds = rounds;
  if (run.saveDir.empty()) run.saveDir = DefaultSaveDir();

  if (*checkCmd) return RunCheck(run, check);
  if (*editCmd) return RunEdit(run, edit);
  if (*prefsCmd) return RunPrefs(run, prefs);
  return RunGame(run);
}

}  // namespace sky::app
