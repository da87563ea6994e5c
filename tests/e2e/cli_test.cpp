// The skyhoop program from the outside: a headless run, the checker on the
// shipped content and on a broken copy, bad arguments, the common flags on
// either side of a command, and an edit through the real components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using test_support::FreshSaveDir;
using test_support::RunProgram;
using test_support::RunResult;

// Reads in binary mode so that comparisons are byte for byte, with no newline translation. A file
// that cannot be opened gives an empty string and no error of its own, so it surfaces as a failed
// comparison or search in the calling test.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the shipped content for one test, removed when done.
class ContentCopy {
 public:
  // The process id keeps test processes running side by side apart, and `name` keeps the copies
  // within one process apart, so each test needs its own name.
  explicit ContentCopy(const std::string& name)
      : dir_(fs::temp_directory_path() / fmt::format("skyhoop-cli-{}-{}", name, getpid())) {
    // Without overwrite options, copying onto files that already exist is an error, so anything
    // left under the same name goes first. Removing a path that is not there does nothing.
    fs::remove_all(dir_);
    // `recursive` brings in the subdirectories such as scenes and templates; the default options
    // would copy only the files at the top. A failed copy throws, which fails the test before the
    // program is started.
    fs::copy(SKYHOOP_SOURCE_DIR "/content", dir_, fs::copy_options::recursive);
  }
  // Runs on an early return from a failed ASSERT too, so a failing test leaves no copy behind.
  ~ContentCopy() { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }
  // Replaces the whole file, or creates it, in a directory that must already exist under the copy.
  // The temporary stream closes at the end of its statement, so the text is in the file before a
  // program started next reads it. The returned full path is the one the expected messages begin
  // with.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    return (dir_ / name).string();
  }

 private:
  fs::path dir_;
};

TEST(Cli, HeadlessRunForSomeFramesEndsNormally) {
  // The frame bound is what makes this run end: no bot and no round count are given.
  const RunResult r = RunProgram("--headless --frames 300 --save-dir " + FreshSaveDir("cli-headless"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Cli, CheckPassesOnTheShippedContent) {
  const RunResult r = RunProgram("check content");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // `rfind` from position 0 can match only at the very start, which makes it a prefix test. The
  // text between this prefix and the ending checked below is left open, so adding content does not
  // break the test.
  EXPECT_EQ(r.out.rfind("content: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" are valid\n"), std::string::npos) << r.out;
}

TEST(Cli, CheckOnABrokenCopyNamesFilePointerAndProblem) {
  ContentCopy copy("broken");
  // A scene outside the build list is checked all the same.
  const std::string file =
      copy.Write("scenes/zz_broken.json", R"({"objects": [{"id": "x", "layer": "Nowhere"}]})");
  // The message is the path as written, a JSON pointer to the field (the layer of the first
  // object, index 0), then what was expected and what was found.
  const std::string line = file + ": /objects/0/layer: expected a layer name from layers.json, got \"Nowhere\"";
  // The content directory as the command's argument, or as the common
  // flag before or after the command.
  for (const std::string& args : {"check " + copy.Dir(), "--content " + copy.Dir() + " check",
                                  "check --content " + copy.Dir()}) {
    const RunResult r = RunProgram(args);
    EXPECT_EQ(r.exitCode, 1) << args;
    // The newline pins the end of the message, while the search allows other lines around it.
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << args << "\n" << r.err;
  }
}

// Every mistake on the command line is one line naming the flag or
// command, the value and what was expected, with exit code 2, before
// anything runs.
TEST(Cli, UsageErrorsAreOneLineWithExitCodeTwo) {
  // `line` is all of stderr except its final newline, which the comparison adds.
  struct Case {
    std::string args;
    std::string line;
  };
  // The leading space lets this be joined to other arguments without gluing words together.
  const std::string save = " --save-dir " + FreshSaveDir("cli-args");
  // The table holds near and far misses side by side: --frame is close enough to earn a suggestion
  // and --bogus is not, just as with the commands lst and bogus. It also tells a missing value at
  // the end of the line ("got nothing") from one swallowed by the next flag ("got the flag
  // --mute").
  const std::vector<Case> cases = {
      {"--bogus", "--bogus: not a flag of skyhoop (`skyhoop --help` lists them)"},
      {"--frame 3", "--frame: not a flag of skyhoop; did you mean --frames?"},
      {"prefs list --jsn", "--jsn: not a flag of skyhoop prefs list; did you mean --json?"},
      {"--headless --seconds", "--seconds: expected a number of seconds, got nothing"},
      {"--headless --frames --mute", "--frames: expected a whole number of frames, got the flag --mute"},
      {"--screenshot --frames 10", "--screenshot: expected a PNG file to write, got the flag --frames"},
      {"--seed x", "--seed: expected a whole number, 0 or more, got \"x\""},
      {"--taps /nonexistent/taps.txt", "--taps: expected a readable file, got \"/nonexistent/taps.txt\" (no such file)"},
      {"--keys tests", "--keys: expected a readable file, got \"tests\" (it is a directory)"},
      {"--log-level loud", "--log-level: expected debug, info, warning, error or off, got \"loud\""},
      {"--autoplay=some", "--autoplay: expected all or controls, got \"some\""},
      {"--size 99999x99999", "--size: expected at most 16384x16384, got \"99999x99999\""},
      {"--size big", "--size: expected WIDTHxHEIGHT such as 540x960, got \"big\""},
      {"bogus", "skyhoop: expected a command (check, edit, prefs or difficulty), got \"bogus\""},
      {"difficulty --jobs 300", "--jobs: expected a whole number of trials from 1 to 256, got \"300\""},
      {"prefs bogus", "skyhoop prefs: expected a command (list, get, set or clear), got \"bogus\""},
      {"prefs lst", "skyhoop prefs: expected a command (list, get, set or clear), got \"lst\"; did you mean list?"},
      {"prefs", "skyhoop prefs: expected a command (list, get, set or clear), got nothing"},
      {"prefs get", "skyhoop prefs get: expected a key, got nothing"},
      {"prefs set CURRENT_LEVEL", "skyhoop prefs set CURRENT_LEVEL: expected a value, got nothing"},
      {"prefs set cash 3 --int --float", "skyhoop prefs set: expected --int or --float, got both"},
      {"check content extra", "skyhoop check: unexpected argument \"extra\""},
      {"edit", "skyhoop edit: expected a scene file and a command, got nothing"},
      {"edit x.json", "skyhoop edit x.json: expected a command or --list after the scene file, got nothing"},
      {"--content /nonexistent/c --headless --frames 1",
       "--content: expected a content directory, got \"/nonexistent/c\" (no such directory)"},
      {"--content tests --headless --frames 1",
       "--content: expected a content directory, got \"tests\" (it has no build.json)"},
      {"--screenshot /nonexistent/x.png --frames 1200",
       "--screenshot: expected a file in a writable directory, got \"/nonexistent/x.png\" (there is no directory "
       "/nonexistent)"},
      {"--headless --frames 30000 --record /nonexistent/taps.txt",
       "--record: expected a file in a writable directory, got \"/nonexistent/taps.txt\" (there is no directory "
       "/nonexistent)"},
      {"--headless --frames 1 --save-dir README.md", "--save-dir: expected a directory, got \"README.md\" (a file)"},
      {"--frames 10 --shot-at dunk", "--shot-at: expected --screenshot FILE with it, got none"},
      {"--frames 10 --shot-at lunch --screenshot x.png",
       "--shot-at: expected a moment (start, streak, trampoline, hazard, cash, death, dunk, end, tutorial), got "
       "\"lunch\""},
      {"--headless --frames 1 --screenshot x.png",
       "--screenshot: expected a run with the renderer, got --headless, which turns it off"},
  };
  for (const Case& c : cases) {
    // The shared save directory goes in front, where common flags are accepted before a command
    // too. A case that names its own --save-dir, such as the README.md one, is left alone, since a
    // second flag would change what is being tested.
    const RunResult r = RunProgram((c.args.find("--save-dir") == std::string::npos ? save + " " : "") + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    // Equality rather than a search: one extra log line or a usage text after the message fails
    // the case.
    EXPECT_EQ(r.err, c.line + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// Problems met once the run has begun are exit code 1, and a bad value
// found only then (a scene the content does not have) is still 2.
TEST(Cli, FailuresWhileRunningExitOneAndLateUsageErrorsTwo) {
  const std::string save = " --save-dir " + FreshSaveDir("cli-late");
  // 99 is a well-formed build index, so the flag's own parsing accepts it; only the loaded content
  // can refuse it. The number of scenes is left out of the expected text, so adding one does not
  // break this.
  RunResult r = RunProgram("--headless --frames 1 --scene 99" + save);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--scene 99: there are"), std::string::npos) << r.err;
  r = RunProgram("check /nonexistent/skyhoop");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "/nonexistent/skyhoop: not a content directory\n");
  // In contrast to the directory above, a scene file that cannot be opened counts as a failure
  // while running, hence 1 and not 2.
  r = RunProgram("edit /nonexistent/level.json Reset");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("/nonexistent/level.json: cannot open the file"), std::string::npos) << r.err;
}

TEST(Cli, HelpIsGroupedAndFreeOfParserMarks) {
  const RunResult top = RunProgram("--help");
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_EQ(top.out.rfind("skyhoop: bounce, slam and fly into the basket.\nUsage: skyhoop [FLAGS]\n", 0), 0u)
      << top.out;
  // The newlines around a title make it stand alone on its line, and the space after FILE proves
  // that nothing is attached to the placeholder.
  for (const char* part : {"\nPlay:\n", "\nScripted runs:\n", "\nFiles:\n", "\nCommon flags (before or after a command):\n",
                           "\nCommands:\n", "\nExamples:\n", "  --autoplay[=controls] ", "  --taps FILE ",
                           "Exit codes: 0 success, 1 a failure while running, 2 a usage error."})
    EXPECT_NE(top.out.find(part), std::string::npos) << part << "\n" << top.out;
  struct Help {
    std::string command;
    std::vector<std::string> lists;
  };
  // An empty command is the top-level help, whose contents were checked above; here it goes
  // through the search for marks only.
  const std::vector<Help> helps = {
      {"", {}},
      {"check", {"Usage: skyhoop check [DIR]", "--content DIR", "--log-level LEVEL"}},
      {"prefs", {"Usage: skyhoop prefs list|get|set|clear", "--save-dir DIR", "\nCommands:\n  list "}},
      {"prefs set", {"--save-dir DIR", "--force", "KEY ", "VALUE "}},
      {"prefs list", {"--save-dir DIR", "--json"}},
      {"edit", {"Usage: skyhoop edit SCENE.json COMMAND", "--content DIR", "--object ID",
                "HandyEditingScript", "ResetTransforms", "Set Cash Upgrades"}},
  };
  for (const Help& h : helps) {
    const RunResult r = RunProgram(h.command + " --help");
    EXPECT_EQ(r.exitCode, 0) << h.command;
    for (const std::string& part : h.lists) EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // A brace anywhere in a help text fails this, so help cannot show literal JSON. Three newlines
    // in a row would be two blank lines.
    for (const char* mark : {":FILE", "{", "}", "REQUIRED", "SUBCOMMAND", "Subcommands", "Options:", "\n\n\n"})
      EXPECT_EQ(r.out.find(mark), std::string::npos) << h.command << ": " << mark << "\n" << r.out;
  }
}

// A run that would go on forever in a window nobody sees is refused; one
// that ends renders offscreen as before.
TEST(Cli, WithoutADisplayOnlyARunThatEndsStarts) {
  // Each -u NAME removes a variable from the program's environment. SDL_VIDEODRIVER goes too,
  // because a driver forced by the machine running the tests would decide the outcome in place of
  // the program.
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
  const std::string save = " --save-dir " + FreshSaveDir("cli-nodisplay");
  RunResult r = RunProgram(save, noDisplay);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err.rfind("skyhoop: no display to open the window on", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--screenshot FILE --frames N"), std::string::npos) << r.err;
  // Counting newlines holds the refusal to a single line, although it names both ways out.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // A screenshot file alone sets no end to the run, so it is refused like the bare start; the
  // frame count is what makes the next run acceptable.
  EXPECT_EQ(RunProgram("--screenshot shot.png" + save, noDisplay).exitCode, 2);
  // The info level is asked for so that the name of the video driver reaches stderr, where it is
  // checked.
  r = RunProgram("--frames 3 --mute --log-level info" + save, noDisplay);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("driver offscreen"), std::string::npos) << r.err;
}

// A muted or headless run opens no sound device, so a machine without a
// sound card prints none of its drivers' complaints; and at the default
// level the game's own commentary stays in its log file, so a whole round
// leaves the terminal silent.
TEST(Cli, MutedAndHeadlessRunsLeaveTheTerminalQuiet) {
  // All four runs share this save, so each plays on from where the last one stopped. The checks
  // therefore must not depend on which level is played.
  const std::string save = FreshSaveDir("cli-quiet");
  for (const char* args : {"--headless --autoplay --rounds 1", "--headless --mute --autoplay --rounds 1"}) {
    // ALSOFT_DRIVERS can select OpenAL Soft's backend from outside. With it removed, the silence
    // has to come from the program itself.
    RunResult r = RunProgram(std::string(args) + " --save-dir " + save, "-u ALSOFT_DRIVERS");
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_EQ(r.err, "") << args;
    // Shows that a round was really played, so the empty stderr is not that of a run that did
    // nothing.
    EXPECT_NE(r.out.find("\"round_end\""), std::string::npos) << args;
    // Asked for, the commentary is there, still without any driver's words.
    r = RunProgram(std::string(args) + " --log-level info --save-dir " + save, "-u ALSOFT_DRIVERS");
    EXPECT_NE(r.err.find("[Analysis Event] GameStart"), std::string::npos) << r.err;
    // ALSA's own messages start with "ALSA lib", which does not contain "AL lib", the prefix of
    // OpenAL Soft's, so both need a search.
    EXPECT_EQ(r.err.find("ALSA"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("AL lib"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("sound device"), std::string::npos) << r.err;
  }
  EXPECT_NE(ReadFile(save + "/skyhoop.log").find("[Analysis Event] GameStart"), std::string::npos);
}

// prefs knows the game's keys: their defaults when absent, their types
// when written, and the nearest names for a mistyped one.
TEST(Cli, PrefsKnowsTheKeysOfTheGame) {
  const std::string save = " --save-dir " + FreshSaveDir("cli-prefs");
  struct Case {
    std::string args;
    int exitCode;
    std::string out, err;
  };
  // The cases run in order on one save. The first reads need it empty, and the final list proves
  // what was stored: the forced float shows as 4.0, the unknown key gems is kept as an int, and
  // the refused writes to cash and CURRENT_MAX_SCORE left nothing. Capitals sort before small
  // letters, so gems comes last.
  const std::vector<Case> cases = {
      {"get ATTEMPT_NUMBER", 1, "1\n", "prefs get ATTEMPT_NUMBER: not in the save; printed the game's default\n"},
      {"get CURRENT_MAX_SCORE", 1, "0\n", "prefs get CURRENT_MAX_SCORE: not in the save; printed the game's default\n"},
      {"get LEVEL_INDEX", 1, "2\n",
       "prefs get LEVEL_INDEX: not in the save; printed the game's default (the level manager's first level)\n"},
      {"get THANKS_FOR_PLAYING_POPUP", 1, "",
       "prefs get THANKS_FOR_PLAYING_POPUP: not in the save, and it has no default (nothing reads it)\n"},
      {"get LEVL_INDEX", 2, "",
       "prefs get: \"LEVL_INDEX\" is neither in the save nor a key of the game; did you mean LEVEL_INDEX?\n"},
      {"set '' 1", 2, "", "prefs set: expected a key, got \"\"\n"},
      {"set LEVEL_INDEX 4 --float", 2, "",
       "prefs set LEVEL_INDEX: expected an int (the game reads it as one and would ignore a float); add --force to "
       "store it anyway\n"},
      {"set CURRENT_MAX_SCORE 3 --int", 2, "",
       "prefs set CURRENT_MAX_SCORE: expected a float (the game reads it as one and would ignore an int); add --force "
       "to store it anyway\n"},
      {"set cash 3 --float", 2, "",
       "prefs set cash: expected an int (the game reads it as one and would ignore a float); add --force to store it "
       "anyway\n"},
      {"set ATEMPT_NUMBER 3", 2, "",
       "prefs set: \"ATEMPT_NUMBER\" is not a saved key (did you mean ATTEMPT_NUMBER?); give --int or --float to set "
       "it anyway\n"},
      {"set LEVEL_INDEX 4 --float --force", 0, "", ""},
      {"set gems 7 --int", 0, "", ""},
      {"set ATTEMPT_NUMBER 3", 0, "", ""},
      {"get ATTEMPT_NUMBER", 0, "3\n", ""},
      {"list --json", 0, "{\"ATTEMPT_NUMBER\":3,\"LEVEL_INDEX\":4.0,\"gems\":7}\n", ""},
  };
  for (const Case& c : cases) {
    // The command line passes through a shell, which turns the '' of one case into an empty
    // argument.
    const RunResult r = RunProgram("prefs " + c.args + save);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
    // The streams are compared apart: a default goes to stdout for a script to use, while the
    // remark on stderr and exit code 1 tell that it was not saved.
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

TEST(Cli, ALevelThatCannotLoadStopsTheRunWithAnError) {
  ContentCopy copy("unloadable");
  // The tutorial, which a fresh save opens from the boot scene.
  copy.Write("scenes/tutorial.json", R"({"objects": [{"id": "x", "layer": "Nowhere"}]})");
  // The round count is the only bound here, and no round can end without a level, so the run has
  // to stop by itself.
  const RunResult r =
      RunProgram("--headless --autoplay --rounds 1 --content " + copy.Dir() + " --save-dir " + FreshSaveDir("cli-unloadable"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("/objects/0/layer: expected a layer name"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("failed to load; stopping"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("round_end"), std::string::npos) << r.out;
}

// A persistent template that is there but broken stops the run like a
// scene that does not load; one that is absent lets a bounded run go on,
// but not wait forever for rounds that no level manager will ever load.
TEST(Cli, ABrokenOrMissingGlobalManagerNeverHangsTheRun) {
  ContentCopy copy("global-manager");
  const std::string save = FreshSaveDir("cli-global-manager");
  std::string text = ReadFile(copy.Dir() + "/templates/GlobalManager.json");
  const std::string field = "\"firstLevelIndex\": 2";
  // Guards the replacement below, which would throw if the field were not found in exactly this
  // spelling and spacing.
  ASSERT_NE(text.find(field), std::string::npos);
  // Only the type of the value changes, from 2 to "two". The file is still valid JSON, so the
  // complaint must come from reading the field.
  copy.Write("templates/GlobalManager.json", text.replace(text.find(field), field.size(), "\"firstLevelIndex\": \"two\""));
  // The frame bound would end the run anyway, so it shows that a broken template fails the run
  // whatever limits it.
  for (const char* bound : {"--autoplay --rounds 1", "--frames 120"}) {
    SCOPED_TRACE(bound);
    const RunResult r = RunProgram(fmt::format("--headless {} --content {} --save-dir {}", bound, copy.Dir(), save));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("GlobalManager.json: /components/1/firstLevelIndex: expected"), std::string::npos) << r.err;
  }
  // The same copy goes from broken to absent, so this must stay after the loop.
  fs::remove(copy.Dir() + "/templates/GlobalManager.json");
  const RunResult rounds =
      RunProgram(fmt::format("--headless --autoplay --rounds 1 --content {} --save-dir {}", copy.Dir(), save));
  EXPECT_EQ(rounds.exitCode, 1);
  EXPECT_NE(rounds.err.find("Global Manager Prefab is Null"), std::string::npos) << rounds.err;
  EXPECT_NE(rounds.err.find("--rounds 1 can never be reached"), std::string::npos) << rounds.err;
  const RunResult frames = RunProgram(fmt::format("--headless --frames 60 --content {} --save-dir {}", copy.Dir(), save));
  EXPECT_EQ(frames.exitCode, 0) << frames.err;
}

TEST(Cli, ABadNumberIsOneLineNamingTheFlagAndTheRange) {
  struct Case {
    std::string flag, value, expected;
  };
  // "1.5" and "7x" would pass as 1 and 7 if parsing stopped at the first odd character.
  // 99999999999 is past the largest 32-bit int, 2147483647, and must be reported rather than
  // wrapped. "nan" compares false with everything, so a plain test for being below 0 would let it
  // through.
  const std::vector<Case> cases = {
      {"--frames", "-3", "a whole number of frames, 0 or more"},
      {"--frames", "abc", "a whole number of frames, 0 or more"},
      {"--frames", "1.5", "a whole number of frames, 0 or more"},
      {"--frames", "7x", "a whole number of frames, 0 or more"},
      {"--rounds", "0", "a whole number of rounds, 1 or more"},
      {"--scene", "-1", "a whole build index, 0 or more"},
      {"--memory-mb", "99999999999", "a whole number of megabytes, 1 or more"},
      {"--seconds", "-2", "a number of seconds, 0 or more"},
      {"--seconds", "nan", "a number of seconds, 0 or more"},
  };
  for (const Case& c : cases) {
    // A value such as -3 starts with a dash, yet must be quoted back as the value, not taken for a
    // flag as --mute is in the usage test.
    const RunResult r = RunProgram("--headless " + c.flag + " " + c.value);
    EXPECT_EQ(r.exitCode, 2) << c.flag << " " << c.value;
    EXPECT_EQ(r.err, c.flag + ": expected " + c.expected + ", got \"" + c.value + "\"\n")
        << c.flag << " " << c.value;
  }
  // The accepted side of the ranges: 0 frames is allowed, and seconds may be a fraction where
  // frames may not.
  const RunResult r = RunProgram("--headless --frames 0 --seconds 0.5 --save-dir " + FreshSaveDir("cli-frames"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Cli, EditRunsARealCommandAndWritesOnlyWhatChanged) {
  ContentCopy copy("edit");
  // The file is compared whole afterwards, so its indentation and final newline have to match what
  // the program writes. The component sits on "tools" and only refers to "crate", whose position
  // the command resets.
  const std::string before =
      "{\n  \"objects\": [\n    {\n      \"id\": \"tools\",\n      \"components\": [\n        {\n"
      "          \"type\": \"HandyEditingScript\",\n          \"applicableTransforms\": [\n"
      "            {\n              \"ref\": \"crate\"\n            }\n          ]\n        }\n      ]\n"
      "    },\n    {\n      \"id\": \"crate\",\n      \"transform\": {\n        \"position\": [\n"
      "          1,\n          2.5,\n          3\n        ]\n      }\n    }\n  ]\n}\n";
  const std::string file = copy.Write("scenes/tools.json", before);
  // Spelled with the file's own line breaks and indentation, so the replacement touches the three
  // numbers and nothing else. The expected zeros are plain 0, not 0.0.
  const std::string authored = "1,\n          2.5,\n          3";
  std::string after = before;
  after.replace(after.find(authored), authored.size(), "0,\n          0,\n          0");

  // The common flag after the command, and again a refused object.
  RunResult r = RunProgram("edit " + file + " ResetTransforms --object crate --content " + copy.Dir());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--object crate: no component has the command \"ResetTransforms\""), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(file), before);

  r = RunProgram("--content " + copy.Dir() + " edit " + file + " ResetTransforms --object tools");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, file + ": ResetTransforms ran on 1 component\n");
  EXPECT_EQ(ReadFile(file), after);
}

}  // namespace
}  // namespace sky
