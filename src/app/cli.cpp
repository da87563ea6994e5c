// The command line: common flags (accepted before or after a command), the
// play flags and the check, edit and prefs commands.
//
// Every value is taken as text and checked here, so that each mistake is
// one line in the game's own voice, "FLAG: expected WHAT, got "VALUE"",
// with exit code 2; the parser library only splits the words.
#include "app/cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <map>

#include "app/moment.h"
#include "app/nearest.h"
#include "app/options.h"
#include "platform/number_text.h"
#include "platform/schema.h"
#include "platform/window.h"

namespace sky::app {
namespace {

namespace fs = std::filesystem;

// Turns the program's arguments into filled option structs and one call to a Run function, whose
// return value becomes the exit code. Main defines the flags and commands, parses, checks what the
// parser let through, converts the value texts, fills in default directories and then dispatches;
// each stage relies on the one before it. The helpers that check return an empty string for
// success and a finished message otherwise, and the caller hands the first message to Usage, which
// prints it to stderr and gives exit code 2. Parsed owns the strings that the parser writes into,
// while CommandLine keeps the parser, the help layout and the wording of what each flag expects.
constexpr int kUsageError = 2;
constexpr int kLargestSide = 16384;

// Returns the exit code as well as printing, so that a caller can report and leave in one
// statement: return Usage(problem).
int Usage(const std::string& line) {
  fmt::print(stderr, "{}\n", line);
  return kUsageError;
}

// The text of every checked value, as typed.
struct Texts {
  // An empty string means the flag was not given, so ParseValues skips it and the default in
  // RunOptions stands. Numbers stay text until then, because a conversion by the parser would fail
  // with the parser's wording.
  std::string logLevel, memoryMB, seed;
  std::string frames, seconds, scene, rounds, size, safeArea;
};

// The help's layout: each command's own usage line, flag names without the
// parser's default-value braces, positionals by their metavariable.
class HelpFormatter : public CLI::Formatter {
 public:
  // Filled through CommandLine::Usage as the commands are defined. It is keyed by the address of
  // the App, so an entry holds for that one command and is not found for a copy.
  std::map<const CLI::App*, std::string> usage;

  // The name the parser passes in is ignored, since the stored line already spells out the whole
  // command. A command without an entry gets no usage line at all.
  std::string make_usage(const CLI::App* app, std::string) const override {
    auto it = usage.find(app);
    return it == usage.end() ? std::string() : "Usage: " + it->second + "\n\n";
  }
  // Each group with a blank line after it, not two before it.
  std::string make_group(std::string group, bool positional, std::vector<const CLI::Option*> opts) const override {
    // The leading newline is dropped only when the base class wrote one. Positional groups get a
    // newline added at the end instead; TidyHelp later evens out what still doubles up.
    std::string out = CLI::Formatter::make_group(std::move(group), positional, std::move(opts));
    if (!out.empty() && out.front() == '\n') out.erase(0, 1);
    return out + (positional ? "\n" : "");
  }
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    if (positional) return opt->get_type_name();
    std::string name = opt->get_name(false, true);
    // For "--autoplay{all}" the brace is at index 10 and its partner at 14, so 5 characters go and
    // "--autoplay" is left. The braces are parser syntax for the value a bare flag takes, not
    // something to type.
    if (const size_t brace = name.find('{'); brace != std::string::npos) name.erase(brace, name.find('}') - brace + 1);
    return name;
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    // A positional has neither long nor short names, and make_option_name already printed its
    // metavariable, so printing the type here would show it twice. Next, an explicit option text
    // wins over the type name, which is how --autoplay shows "[=controls]".
    if (opt->get_lnames().empty() && opt->get_snames().empty()) return {};
    if (!opt->get_option_text().empty()) return opt->get_option_text();
    return opt->get_type_size() != 0 && !opt->get_type_name().empty() ? " " + opt->get_type_name() : "";
  }
};

// The flags and commands, with what each value flag expects (for the line
// of a flag given without its value).
class CommandLine {
 public:
  CommandLine() : app_("skyhoop: bounce, slam and fly into the basket.", "skyhoop") {
    // The formatter is shared: the parser holds it for printing, and this class keeps its own
    // pointer so that usage lines can still be added while the commands are being defined.
    formatter_ = std::make_shared<HelpFormatter>();
    formatter_->column_width(26);
    formatter_->label("Positionals", "Arguments");
    app_.formatter(formatter_);
    app_.set_help_flag("-h,--help", "Print this help and exit")->group(kCommon);
    // New subcommands copy the formatter, help flag, fallthrough and extras settings from their
    // parent when they are added, so these have to be set before the first add_subcommand.
    app_.fallthrough();  // common flags also after a command
    app_.allow_extras();  // reported below, in our own words
  }

  CLI::App& App() { return app_; }

  void Usage(const CLI::App* app, std::string line) { formatter_->usage[app] = std::move(line); }

  CLI::Option* Value(CLI::App& app, const char* name, std::string& into, const char* meta, const char* help,
                     const char* expects, const char* group) {
    // Both tables are filled under the same flag name: expects_ gives the wording for a missing
    // value, values_ the place to look for a swallowed flag. values_ keeps a pointer to the
    // caller's string, which must stay where it is until ValueTakenFromAFlag has run. A flag
    // defined on several commands is listed once for each and overwrites its wording.
    expects_[name] = expects;
    values_.push_back({name, &into});
    return app.add_option(name, into, help)->type_name(meta)->group(group);
  }

  // For an option that cannot go through Value because it does not fill a single string, such as
  // the repeatable --object. It gains the wording for a missing value but is not looked at by
  // ValueTakenFromAFlag.
  void Expect(const char* flag, std::string expects) { expects_[flag] = std::move(expects); }

  // What a value flag expects; empty for a name that is not one.
  std::string Expects(const std::string& flag) const {
    auto it = expects_.find(flag);
    return it == expects_.end() ? std::string() : it->second;
  }

  // The parser hands a flag the next word even when that is another flag
  // ("--screenshot --frames 10"): that is a missing value, not a file
  // called "--frames".
  std::string ValueTakenFromAFlag(CLI::App& app) const {
    // Collects the long flags of the whole command tree, so a swallowed flag is recognised even
    // when it belongs to another command.
    std::vector<std::string> flags;
    for (const CLI::App* a : AllCommands(app))
      for (const CLI::Option* opt : a->get_options())
        for (const std::string& l : opt->get_lnames()) flags.push_back("--" + l);
    for (const auto& [name, value] : values_) {
      // Cutting at '=' lets "--frames=10" match as well as "--frames". A value that begins with
      // dashes but is no known flag is left alone, so a file with an odd name can still be given.
      const std::string word = value->substr(0, value->find('='));
      if (word.rfind("--", 0) == 0 && std::find(flags.begin(), flags.end(), word) != flags.end())
        return fmt::format("{}: expected {}, got the flag {}", name, Expects(name), word);
    }
    return {};
  }

  static std::vector<const CLI::App*> AllCommands(const CLI::App& app) {
    std::vector<const CLI::App*> all = {&app};
    // Walks the tree level by level, with the vector serving as its own queue. The loop goes by
    // index because push_back may move the elements, which would break an iterator. The filter
    // that accepts everything matters: without an argument get_subcommands returns only the
    // commands that were given.
    for (size_t i = 0; i < all.size(); ++i)
      for (const CLI::App* sub : all[i]->get_subcommands([](const CLI::App*) { return true; })) all.push_back(sub);
    return all;
  }

  // The common flags that a command reads, so that its help lists them;
  // the rest are still accepted there and go to the top level.
  void AddCommon(CLI::App& app, RunOptions& o, Texts& t, bool saveDir, bool content, bool seed) {
    // Each command binds its copy of a flag to the same string as the top level does, so the value
    // lands in one place whether the flag stands before or after the command.
    if (saveDir)
      Value(app, "--save-dir", o.saveDir, "DIR", "Directory of the save store, log and analytics",
            "a directory", kCommon);
    if (content) Value(app, "--content", o.contentDir, "DIR", "Content directory", "a content directory", kCommon);
    if (seed) Value(app, "--seed", t.seed, "N", "Seed of the random source", "a whole number, 0 or more", kCommon);
    Value(app, "--log-level", t.logLevel, "LEVEL", "debug, info, warning, error or off (the game: info to skyhoop.log, warnings on stderr)",
          "debug, info, warning, error or off", kCommon);
  }

  static constexpr const char* kPlay = "Play";
  static constexpr const char* kScripted = "Scripted runs";
  static constexpr const char* kFiles = "Files";
  static constexpr const char* kCommon = "Common flags (before or after a command)";

 private:
  CLI::App app_;
  std::shared_ptr<HelpFormatter> formatter_;
  std::map<std::string, std::string> expects_;
  std::vector<std::pair<std::string, const std::string*>> values_;
};

// The help text with one blank line between parts and none at the end.
std::string TidyHelp(std::string text) {
  // Each pass removes one newline from a run of three or more and searches again from the start,
  // so a run of five shrinks to two. The loop below applies the same idea to the end of the text,
  // where a single newline stays.
  for (size_t at; (at = text.find("\n\n\n")) != std::string::npos;) text.erase(at, 1);
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  return text;
}

// "540x960" -> width and height, both from 1 to the largest side.
std::string ParseSize(const std::string& text, RunOptions& o) {
  int w = 0, h = 0;
  // The fourth conversion is a trap for trailing text: "540x960" fills three items and passes,
  // "540x960px" fills four and is refused, and "540" fills only one.
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1)
    return fmt::format("--size: expected WIDTHxHEIGHT such as 540x960, got \"{}\"", text);
  // The limit is inclusive and holds for each side by itself. Width and height are stored only
  // after both tests, so a refused size leaves the options as they were.
  if (w > kLargestSide || h > kLargestSide)
    return fmt::format("--size: expected at most {}x{}, got \"{}\"", kLargestSide, kLargestSide, text);
  o.width = w;
  o.height = h;
  return {};
}

// "X,Y,W,H" in pixels from the bottom left of the screen.
std::string ParseSafeArea(const std::string& text, RunOptions& o) {
  float v[4] = {};
  // The same trap as in ParseSize: exactly four items means the text ended after the height. X and
  // Y may be 0, the corner of the screen, but an area without width or height is refused.
  char extra = 0;
  if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &extra) != 4 || v[0] < 0 ||
      v[1] < 0 || v[2] <= 0 || v[3] <= 0)
    return fmt::format("--safe-area: expected X,Y,W,H in pixels (W and H above 0), got \"{}\"", text);
  o.safeArea = glm::vec4(v[0], v[1], v[2], v[3]);
  return {};
}

// A count given on the command line: a whole number from `least` to `most`.
template <class N>
std::string ParseCount(const char* flag, const std::string& text, N least, N most, const char* what, N& out) {
  N n = 0;
  const char* end = text.data() + text.size();
  // The whole text must be the number. from_chars takes no leading space or plus sign and reports
  // overflow as an error, and comparing with the end refuses "10s". The result is written to `out`
  // only once the range test has passed.
  const auto [at, error] = std::from_chars(text.data(), end, n);
  if (text.empty() || error != std::errc() || at != end || n < least || n > most) {
    // A bound the player could meet is named; the type's own limits are not.
    if (most < static_cast<N>(std::numeric_limits<int>::max()))
      return fmt::format("{}: expected {} from {} to {}, got \"{}\"", flag, what, least, most, text);
    // The range is named only when the upper bound lies below the largest int. So --jobs 300 gives
    // "from 1 to 256", while --rounds 0, whose bound is the largest int itself, gives "1 or more".
    return fmt::format("{}: expected {}, {} or more, got \"{}\"", flag, what, least, text);
  }
  out = n;
  return {};
}

// Seconds: a number from 0 up.
std::string ParseSeconds(const std::string& text, double& out) {
  double v = 0.0;
  // The comparison is written as a negation so that it also refuses NaN, for which every ordering
  // test is false; infinity needs the separate isfinite test.
  if (!ParseNumberText(text, v) || !(v >= 0.0) || !std::isfinite(v))
    return fmt::format("--seconds: expected a number of seconds, 0 or more, got \"{}\"", text);
  out = v;
  return {};
}

// The checked values that were given, into `o`; the first problem, if any.
std::string ParseValues(const Texts& t, RunOptions& o) {
  // Counts kept in an int are parsed as int64_t with this as their upper bound, so the casts below
  // cannot lose anything.
  constexpr int64_t kIntMost = std::numeric_limits<int>::max();
  // Recorded apart from the level itself, so that later code can tell a level that was asked for
  // from the default.
  o.logLevelGiven = !t.logLevel.empty();
  if (o.logLevelGiven && !ParseLogLevel(t.logLevel, o.logLevel))
    return fmt::format("--log-level: expected debug, info, warning, error or off, got \"{}\"", t.logLevel);
  int64_t n = 0;
  if (!t.seed.empty()) {
    // The seed has its own unsigned variable because its range runs to the top of uint64_t, beyond
    // what the shared int64_t `n` can hold.
    uint64_t seed = 0;
    if (auto p = ParseCount<uint64_t>("--seed", t.seed, 0, std::numeric_limits<uint64_t>::max(), "a whole number",
                                      seed);
        !p.empty())
      return p;
    o.seed = seed;
  }
  if (!t.frames.empty()) {
    if (auto p = ParseCount<int64_t>("--frames", t.frames, 0, std::numeric_limits<int64_t>::max(),
                                     "a whole number of frames", n);
        !p.empty())
      return p;
    o.frames = n;
  }
  if (!t.seconds.empty()) {
    double v = 0.0;
    if (auto p = ParseSeconds(t.seconds, v); !p.empty()) return p;
    o.seconds = v;
  }
  if (!t.scene.empty()) {
    if (auto p = ParseCount<int64_t>("--scene", t.scene, 0, kIntMost, "a whole build index", n); !p.empty()) return p;
    o.scene = static_cast<int>(n);
  }
  if (!t.rounds.empty()) {
    if (auto p = ParseCount<int64_t>("--rounds", t.rounds, 1, kIntMost, "a whole number of rounds", n); !p.empty())
      return p;
    o.rounds = static_cast<int>(n);
  }
  if (!t.memoryMB.empty()) {
    if (auto p = ParseCount<int64_t>("--memory-mb", t.memoryMB, 1, kIntMost, "a whole number of megabytes", n);
        !p.empty())
      return p;
    o.memoryMB = static_cast<int>(n);
  }
  if (!t.size.empty())
    if (auto p = ParseSize(t.size, o); !p.empty()) return p;
  if (!t.safeArea.empty())
    if (auto p = ParseSafeArea(t.safeArea, o); !p.empty()) return p;
  // This value needs no conversion, only a check: a bare --autoplay arrives as "all", from the
  // braces in its definition, and an empty string means that the bot was not asked for.
  if (!o.autoplay.empty() && o.autoplay != "all" && o.autoplay != "controls")
    return fmt::format("--autoplay: expected all or controls, got \"{}\"", o.autoplay);
  return {};
}

// A file the run will read: it must be there before the run begins.
std::string CheckInputFile(const char* flag, const std::string& path) {
  // An empty path means the flag was not given, which is no problem. RunPlay can therefore pass
  // every file option through without asking first.
  if (path.empty()) return {};
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  const char* why = nullptr;
  // Goes from the most telling reason to the least: access would fail for a missing file too, and
  // it can succeed on a directory, so those two cases have to be sorted out first.
  if (!fs::exists(status)) why = "no such file";
  else if (fs::is_directory(status)) why = "it is a directory";
  else if (access(path.c_str(), R_OK) != 0) why = "not readable";
  return why ? fmt::format("{}: expected a readable file, got \"{}\" ({})", flag, path, why) : std::string();
}

// A file the run will write at its end: its folder must take it now, not
// after thirty thousand frames.
std::string CheckOutputFile(const char* flag, const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  const fs::path file(path);
  fs::path dir = file.parent_path();
  // A bare name such as "shot.png" has no parent path and will be written in the working
  // directory, so that is the directory to test.
  if (dir.empty()) dir = ".";
  std::string why;
  // An empty filename means the path ends in a slash, as "out/" does. Making a new file takes both
  // write and search permission on its directory, and a file that already exists must be writable
  // itself. Nothing is created or changed by these tests.
  if (file.filename().empty() || fs::is_directory(file, ec)) why = "it is a directory";
  else if (!fs::is_directory(dir, ec)) why = fmt::format("there is no directory {}", dir.string());
  else if (access(dir.c_str(), W_OK | X_OK) != 0) why = fmt::format("cannot write in {}", dir.string());
  else if (fs::exists(file, ec) && access(path.c_str(), W_OK) != 0) why = "the file is read-only";
  return why.empty() ? std::string()
                     : fmt::format("{}: expected a file in a writable directory, got \"{}\" ({})", flag, path, why);
}

// The save directory need not exist yet, but it must be one or be
// creatable. A read-only one is allowed: the game then plays on from what
// it reads and says so.
std::string CheckSaveDir(const std::string& dir) {
  std::error_code ec;
  // Made absolute so that the climb below has somewhere to go: a relative "saves" has no parent to
  // test, but its absolute form leads up to the working directory.
  fs::path at = fs::absolute(dir, ec);
  if (fs::exists(at, ec)) {
    return fs::is_directory(at, ec) ? std::string()
                                    : fmt::format("--save-dir: expected a directory, got \"{}\" (a file)", dir);
  }
  while (!at.empty() && at != at.parent_path() && !fs::exists(at, ec)) at = at.parent_path();
  if (!fs::is_directory(at, ec))
    return fmt::format("--save-dir: expected a directory, got \"{}\" ({} is a file)", dir, at.string());
  if (access(at.c_str(), W_OK | X_OK) != 0)
    return fmt::format("--save-dir: expected a directory that can be created, got \"{}\" (cannot write in {})", dir,
                       at.string());
  return {};
}

// The installed content next to the program: PREFIX/bin/skyhoop reads
// PREFIX/share/skyhoop.
fs::path InstalledContentDir() {
  std::error_code ec;
  // The link points at the running program wherever it was started from; two parents up from
  // /usr/local/bin/skyhoop is /usr/local. When the link cannot be read the result is an empty
  // path, which HasBuildList takes as no content.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path().parent_path() / "share" / "skyhoop";
}

bool HasBuildList(const fs::path& dir) {
  std::error_code ec;
  // The test for an empty path is needed because an empty path joined with "build.json" is just
  // "build.json", which would look in the working directory by mistake.
  return !dir.empty() && fs::is_regular_file(dir / "build.json", ec);
}

// The content when --content is not given: the installed copy, else
// content/ in the working directory, as in a source tree.
std::string DefaultContentDir() {
  const fs::path installed = InstalledContentDir();
  return HasBuildList(installed) ? installed.string() : "content";
}

std::string CheckContentDir(const std::string& dir, bool given) {
  std::error_code ec;
  // `given` decides whom the message speaks to. Without --content the player chose no directory,
  // so the line names the two places that were tried; with it, the line quotes what was typed and
  // says whether the directory or its build list is absent.
  if (!given && !HasBuildList(dir))
    return fmt::format("skyhoop: expected the game's content in {} or ./content, found neither (give --content DIR)",
                       InstalledContentDir().string());
  if (!fs::is_directory(dir, ec))
    return fmt::format("--content: expected a content directory, got \"{}\" (no such directory)", dir);
  if (!HasBuildList(dir))
    return fmt::format("--content: expected a content directory, got \"{}\" (it has no build.json)", dir);
  return {};
}

// The command names of `app`, for "expected ..." lines.
std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filter that accepts everything makes this list the commands that exist, not just those on
  // the command line.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

// "skyhoop prefs set": the deepest command that was given.
std::string CommandPath(CLI::App& app, CLI::App*& deepest) {
  std::string path = app.get_name();
  deepest = &app;
  // Without a filter get_subcommands returns what was parsed, so this follows the words the player
  // typed. When no command was given the path is just the program's name and `deepest` is the top
  // level.
  while (!deepest->get_subcommands().empty()) {  // the ones that were given
    deepest = deepest->get_subcommands().front();
    path += " " + deepest->get_name();
  }
  return path;
}

std::vector<std::string> FlagNames(const CLI::App& app) {
  std::vector<std::string> names;
  // Climbs from the command to the top level, because common and play flags are accepted after a
  // command too. Flags of sibling commands are left out, so a suggestion is one that would work in
  // this place.
  for (const CLI::App* a = &app; a; a = a->get_parent())
    for (const CLI::Option* opt : a->get_options())
      for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
  return names;
}

// An argument the parser could not place: an unknown flag, an unknown
// command, or a word too many.
std::string ExtraArgument(CLI::App& app, const std::string& arg) {
  CLI::App* deepest = nullptr;
  const std::string path = CommandPath(app, deepest);
  // A lone "-" is treated as a word and not as a flag. For a flag, the part from '=' on is cut
  // off, so that "--frmes=10" is compared by its name alone.
  if (arg.size() > 1 && arg[0] == '-') {
    const std::string flag = arg.substr(0, arg.find('='));
    const std::vector<std::string> near = Nearest(flag, FlagNames(*deepest), 2);
    if (!near.empty()) return fmt::format("{}: not a flag of {}; did you mean {}?", flag, path, OrList(near));
    return fmt::format("{}: not a flag of {} (`{} --help` lists them)", flag, path, path);
  }
  // Only a command that has commands of its own can expect one. For `skyhoop check a b` there are
  // none, so the second word is reported as an unexpected argument.
  const std::vector<std::string> commands = CommandNames(*deepest);
  if (!commands.empty()) {
    const std::vector<std::string> near = Nearest(arg, commands, 1);
    return fmt::format("{}: expected a command ({}), got \"{}\"{}", path, OrList(commands), arg,
                       near.empty() ? "" : fmt::format("; did you mean {}?", near.front()));
  }
  return fmt::format("{}: unexpected argument \"{}\"", path, arg);
}

// The parser's own errors, in the same words as ours.
std::string ParseErrorLine(const CommandLine& cli, const CLI::ParseError& e) {
  const std::string what = e.what();
  // In these two errors the text before the first colon is taken as the flag. A flag with an entry
  // in expects_ lacked its value; another long flag was given one it does not take. Anything else
  // falls through to the parser's own message.
  if (e.get_name() == "ArgumentMismatch" || e.get_name() == "ConversionError") {
    const std::string flag = what.substr(0, what.find(':'));
    if (const std::string expects = cli.Expects(flag); !expects.empty())
      return fmt::format("{}: expected {}, got nothing", flag, expects);
    if (flag.rfind("--", 0) == 0) return fmt::format("{}: this flag takes no value", flag);
  }
  return fmt::format("skyhoop: {}", what);
}

// Every command that edit can run, by component, for `edit --help`.
std::string EditCommandList() {
  std::string text = "Commands, by component, with their editor labels (quote names with spaces):\n";
  for (const ComponentType* type : registry::All()) {
    if (type->commands.empty()) continue;
    std::vector<std::string> names;
    for (const MethodDesc& m : type->commands)
      names.push_back(m.label.empty() ? m.name : fmt::format("{} (\"{}\")", m.name, m.label));
    // Wrapped to the width of the rest of the help.
    std::string line = fmt::format("  {:<22}", type->name);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string item = names[i] + (i + 1 < names.size() ? "," : "");
      // The extra 1 counts the space before the item. The second condition keeps an item that is
      // too long by itself from leaving an empty indent line behind: on a fresh line it is placed
      // whatever its length.
      if (line.size() + item.size() + 1 > 100 && line.size() > 24) {
        text += line + "\n";
        line = std::string(24, ' ');
      }
      line += (line.back() == ' ' ? "" : " ") + item;
    }
    text += line + "\n";
  }
  return text;
}

const char* kExamples =
    "Examples:\n"
    "  skyhoop                                   play from the saved progress\n"
    "  skyhoop --headless --autoplay --rounds 3  let the bot play three rounds, no window\n"
    "  skyhoop --scene 2 --frames 600 --screenshot level.png\n"
    "                                            a picture of the first level after 10 s\n"
    "  skyhoop prefs list                        what the save holds\n"
    "\n"
    "Exit codes: 0 success, 1 a failure while running, 2 a usage error.\n";

// Everything the command line can fill in, and the commands it defines.
struct Parsed {
  // The parser and the callbacks of the prefs commands hold references into this struct, so it
  // must be neither moved nor copied between the definitions and the end of parsing.
  RunOptions run;
  Texts t;
  CheckOptions check;
  EditOptions edit;
  PrefsOptions prefs;
  DifficultyOptions difficulty;
  std::string jobs;
  CLI::App* checkCmd = nullptr;
  CLI::App* editCmd = nullptr;
  CLI::App* prefsCmd = nullptr;
  CLI::App* getCmd = nullptr;
  CLI::App* setCmd = nullptr;
  CLI::App* difficultyCmd = nullptr;
};

void DefinePlayFlags(CommandLine& cli, Parsed& p) {
  using C = CommandLine;
  CLI::App& app = cli.App();
  RunOptions& run = p.run;
  Texts& t = p.t;
  cli.Usage(&app, "skyhoop [FLAGS]\n       skyhoop COMMAND [ARGUMENTS] [FLAGS]");
  cli.Value(app, "--scene", t.scene, "INDEX", "Open this build scene directly", "a whole build index", C::kPlay);
  // The expectation is built in a temporary string that lives until the call returns; Value copies
  // the text into expects_, so no pointer to it is kept.
  cli.Value(app, "--size", t.size, "WxH", "Window size in pixels (default 540x960)",
            fmt::format("WIDTHxHEIGHT up to {}x{}", kLargestSide, kLargestSide).c_str(), C::kPlay);
  cli.Value(app, "--safe-area", t.safeArea, "X,Y,W,H", "Pretend only this part of the screen is safe (a notch)",
            "X,Y,W,H in pixels", C::kPlay);
  app.add_flag("--mute", run.mute, "No sound or music (no sound device is opened)")->group(C::kPlay);
  cli.Value(app, "--memory-mb", t.memoryMB, "N", "Pretend the device has N MB of memory (frame-rate tier)",
            "a whole number of megabytes", C::kPlay);
  app.add_flag("--dev", run.dev, "Development shortcuts: space pays 1,000 cash, replays the easing preview")
      ->group(C::kPlay);

  app.add_flag("--headless", run.headless, "No window and no rendering: simulation only")->group(C::kScripted);
  cli.Value(app, "--frames", t.frames, "N", "Quit after N frames", "a whole number of frames", C::kScripted);
  cli.Value(app, "--seconds", t.seconds, "S", "Quit after S unscaled seconds of the game clock",
            "a number of seconds", C::kScripted);
  cli.Value(app, "--rounds", t.rounds, "N", "Quit after N rounds have been left", "a whole number of rounds",
            C::kScripted);
  // The braces give the value of the bare flag: --autoplay stores "all" and --autoplay=controls
  // stores "controls". As it is added as a flag, a following word is not taken as its value.
  app.add_flag("--autoplay{all}", run.autoplay, "The bot presses the controls and taps")
      ->option_text("[=controls]")
      ->group(C::kScripted);
  cli.Value(app, "--taps", run.tapsFile, "FILE", "Scripted presses, one a line: FRAME [X Y]", "a readable file",
            C::kScripted);
  cli.Value(app, "--keys", run.keysFile, "FILE", "Scripted key presses, one a line: FRAME KEY", "a readable file",
            C::kScripted);

  cli.Value(app, "--screenshot", run.screenshotFile, "FILE", "Save the last frame as PNG (ends with --frames etc.)",
            "a PNG file to write", C::kFiles);
  cli.Value(app, "--shot-at", run.shotAt, "MOMENT[+N]",
            "Take the --screenshot N frames after a moment of play (start, streak, trampoline, hazard, cash, "
            "death, dunk, end, tutorial)",
            "a moment, optionally +FRAMES", C::kFiles);
  cli.Value(app, "--record", run.recordFile, "FILE", "Write this run's presses to FILE (the --taps format)",
            "a file to write", C::kFiles);
  cli.AddCommon(app, run, t, true, true, true);
  app.set_help_flag("-h,--help", "Print this help and exit")->group(C::kCommon);  // last in the list
  // The commands defined after this point copy the footer from the top level, and GroupCommands
  // takes it away from them again.
  app.footer(kExamples);
}

void DefineCheckAndEdit(CommandLine& cli, Parsed& p) {
  CLI::App& app = cli.App();
  p.checkCmd = app.add_subcommand("check", "Validate all content; exit 1 on any error");
  cli.Usage(p.checkCmd, "skyhoop check [DIR] [FLAGS]");
  // This directory wins over --content: RunCheck falls back to the common content directory only
  // when it is empty.
  p.checkCmd->add_option("dir", p.check.dir, "Content directory (default: the game's content)")->type_name("DIR");
  cli.AddCommon(*p.checkCmd, p.run, p.t, false, true, false);

  CLI::App* editCmd = p.editCmd = app.add_subcommand("edit", "Run a level-editor command on a scene file");
  cli.Usage(editCmd, "skyhoop edit SCENE.json COMMAND [--object ID ...] [FLAGS]\n       skyhoop edit SCENE.json --list [FLAGS]");
  editCmd->add_option("scene", p.edit.sceneFile, "Scene file to edit")->type_name("SCENE.json");
  editCmd->add_option("command", p.edit.command, "The command: its method name or its editor label (below)")
      ->type_name("COMMAND");
  editCmd->add_flag("--list", p.edit.list, "Print the commands each component of the file offers, with their labels")
      ->group("Flags");
  // The ids go into a list, so the option is added directly and its wording registered by hand.
  // With take_all, repeating --object adds ids where a second value would otherwise be an error.
  cli.Expect("--object", "an object id");
  editCmd->add_option("--object", p.edit.objects, "Id of an object whose components run it")
      ->type_name("ID")
      ->take_all()
      ->group("Flags");
  cli.AddCommon(*editCmd, p.run, p.t, false, true, true);
  // The list is put together each time the program starts, not just for `edit --help`, so the
  // component types must be registered before Main runs.
  editCmd->footer(EditCommandList());
}

void DefinePrefs(CommandLine& cli, Parsed& p) {
  PrefsOptions& prefs = p.prefs;
  CLI::App* prefsCmd = p.prefsCmd = cli.App().add_subcommand("prefs", "Read or change the save store");
  cli.Usage(prefsCmd, "skyhoop prefs list|get|set|clear [ARGUMENTS] [FLAGS]");
  cli.AddCommon(*prefsCmd, p.run, p.t, true, false, false);
  CLI::App* listCmd = prefsCmd->add_subcommand("list", "Every key: KEY<TAB>int|float<TAB>VALUE, sorted");
  cli.Usage(listCmd, "skyhoop prefs list [--json] [FLAGS]");
  listCmd->add_flag("--json", prefs.json, "One JSON object of every key and its value")->group("Flags");
  // The callbacks run inside app.parse and are what records which prefs command was given. With a
  // bare `skyhoop prefs` none of them runs, and RunPrefsCommand sees the empty action.
  listCmd->callback([&prefs] { prefs.action = "list"; });
  CLI::App* getCmd = p.getCmd =
      prefsCmd->add_subcommand("get", "Print a key's value (a game key's default when absent)");
  cli.Usage(getCmd, "skyhoop prefs get KEY [FLAGS]");
  // `get` and `set` write to the same key field, and the action tells them apart afterwards. The
  // names "key" and "value" are looked up again in RunPrefsCommand, so they must be changed in
  // both places.
  getCmd->add_option("key", prefs.key, "A saved key, such as LEVEL_INDEX or cash")->type_name("KEY");
  getCmd->callback([&prefs] { prefs.action = "get"; });
  CLI::App* setCmd = p.setCmd = prefsCmd->add_subcommand("set", "Write a key (its type from the game's key table)");
  cli.Usage(setCmd, "skyhoop prefs set KEY VALUE [--int|--float [--force]] [FLAGS]");
  setCmd->add_option("key", prefs.key, "A saved key")->type_name("KEY");
  setCmd->add_option("value", prefs.value, "Its new value")->type_name("VALUE");
  setCmd->add_flag("--int", prefs.forceInt, "Store as an int (keys outside the table, such as cash)")->group("Flags");
  setCmd->add_flag("--float", prefs.forceFloat, "Store as a float (keys outside the table)")->group("Flags");
  setCmd->add_flag("--force", prefs.force, "With --int or --float: also for a game key of the other type")->group("Flags");
  setCmd->callback([&prefs] { prefs.action = "set"; });
  CLI::App* clearCmd = prefsCmd->add_subcommand("clear", "Remove every key");
  cli.Usage(clearCmd, "skyhoop prefs clear [FLAGS]");
  clearCmd->callback([&prefs] { prefs.action = "clear"; });
  for (CLI::App* sub : {listCmd, getCmd, setCmd, clearCmd}) cli.AddCommon(*sub, p.run, p.t, true, false, false);
}

void DefineDifficulty(CommandLine& cli, Parsed& p) {
  CLI::App* difficultyCmd = p.difficultyCmd =
      cli.App().add_subcommand("difficulty", "Play each level many times headless and print its difficulty row");
  // --scene appears in this usage line but is defined only at the top level. It falls through to
  // there and reaches RunDifficulty in the common options.
  cli.Usage(difficultyCmd, "skyhoop difficulty [--scene N] [--jobs N] [--markdown] [FLAGS]");
  // Kept as text like the play flags' values, but parsed in RunDifficultyCommand, as it means
  // nothing to the other commands.
  cli.Value(*difficultyCmd, "--jobs", p.jobs, "N", "Trials run side by side (default: one per core)",
            "a whole number of trials from 1 to 256", "Flags");
  difficultyCmd->add_flag("--markdown", p.difficulty.markdown, "Print the rows as a markdown table")->group("Flags");
  cli.AddCommon(*difficultyCmd, p.run, p.t, false, true, true);
}

// Every command lists the common flags it reads; the others are taken all
// the same and go to the top level.
void GroupCommands(CLI::App& app, CLI::App* prefsCmd) {
  // An empty filter returns every command defined so far, so this must come after all the Define
  // functions. The prefs commands are one level down and have to be added separately.
  std::vector<CLI::App*> commands = app.get_subcommands({});
  for (CLI::App* sub : prefsCmd->get_subcommands({})) commands.push_back(sub);
  for (CLI::App* sub : commands) {
    sub->group("Commands");
    // Leftover words then stay in the parser for ExtraArgument to explain, where the parser would
    // otherwise throw its own error.
    sub->allow_extras();
    sub->get_help_ptr()->group(CommandLine::kCommon);
    // Only a footer equal to the top level's examples is removed, so the command list that edit
    // set for itself survives.
    if (sub->get_footer() == kExamples) sub->footer("");
  }
  // No command means play, and two commands at the top level are refused by the parser.
  app.require_subcommand(0, 1);
}

int RunEditCommand(Parsed& p, bool contentGiven) {
  if (p.edit.sceneFile.empty()) return Usage("skyhoop edit: expected a scene file and a command, got nothing");
  // --list stands in for the command, so either one is enough. These tests come before the content
  // check, so that an incomplete command line is reported first.
  if (p.edit.command.empty() && !p.edit.list)
    return Usage(fmt::format("skyhoop edit {}: expected a command or --list after the scene file, got nothing",
                             p.edit.sceneFile));
  if (auto problem = CheckContentDir(p.run.contentDir, contentGiven); !problem.empty()) return Usage(problem);
  return RunEdit(p.run, p.edit);
}

int RunPrefsCommand(Parsed& p) {
  const PrefsOptions& prefs = p.prefs;
  if (prefs.action.empty())
    return Usage(fmt::format("skyhoop prefs: expected a command ({}), got nothing", OrList(CommandNames(*p.prefsCmd))));
  // Asks whether the argument was given, not whether its text is empty. get_option throws for an
  // unknown name, so the action is compared first and only the matching command is asked.
  if ((prefs.action == "get" && p.getCmd->get_option("key")->count() == 0) ||
      (prefs.action == "set" && p.setCmd->get_option("key")->count() == 0))
    return Usage(fmt::format("skyhoop prefs {}: expected a key, got nothing", prefs.action));
  if (prefs.action == "set" && p.setCmd->get_option("value")->count() == 0)
    return Usage(fmt::format("skyhoop prefs set {}: expected a value, got nothing", prefs.key));
  if (prefs.forceInt && prefs.forceFloat) return Usage("skyhoop prefs set: expected --int or --float, got both");
  // --force only lifts the type check of --int or --float, so alone it would have no effect; it is
  // refused instead of being silently ignored.
  if (prefs.force && !prefs.forceInt && !prefs.forceFloat)
    return Usage("skyhoop prefs set --force: expected --int or --float with it, got neither");
  return RunPrefs(p.run, prefs);
}

int RunDifficultyCommand(Parsed& p, bool contentGiven) {
  // Without --jobs the field keeps its default from DifficultyOptions. The upper bound of 256 also
  // makes the cast to int exact.
  if (!p.jobs.empty()) {
    int64_t n = 0;
    if (auto problem = ParseCount<int64_t>("--jobs", p.jobs, 1, 256, "a whole number of trials", n); !problem.empty())
      return Usage(problem);
    p.difficulty.jobs = static_cast<int>(n);
  }
  if (auto problem = CheckContentDir(p.run.contentDir, contentGiven); !problem.empty()) return Usage(problem);
  return RunDifficulty(p.run, p.difficulty);
}

int RunPlay(const RunOptions& run, bool contentGiven) {
  // All six checks run before the loop begins, and the first problem in this order is the one
  // reported: with a missing --taps file and no content, the line is about --taps. Checks for
  // files that were not asked for return an empty string.
  for (const std::string& p : {CheckInputFile("--taps", run.tapsFile), CheckInputFile("--keys", run.keysFile),
                               CheckOutputFile("--screenshot", run.screenshotFile),
                               CheckOutputFile("--record", run.recordFile), CheckSaveDir(run.saveDir),
                               CheckContentDir(run.contentDir, contentGiven)})
    if (!p.empty()) return Usage(p);
  if (!run.shotAt.empty()) {
    // ParseShotAt is called once to learn whether there is a problem and again for its text. The
    // parsed moment is dropped here, as only its validity matters at this point.
    if (ShotAt at; !ParseShotAt(run.shotAt, at).empty()) return Usage(ParseShotAt(run.shotAt, at));
    if (run.screenshotFile.empty()) return Usage("--shot-at: expected --screenshot FILE with it, got none");
  }
  if (!run.screenshotFile.empty() && run.headless)
    return Usage("--screenshot: expected a run with the renderer, got --headless, which turns it off");
  // A screenshot alone is taken when the window closes, which offscreen
  // never happens.
  const bool runEnds = run.frames || run.seconds || run.rounds;
  // Without a display, a run with a frame, second or round limit is still let through, since it
  // comes to an end by itself; an open-ended one is stopped here with the two ways out.
  if (!run.headless && !runEnds && !DisplayAvailable())
    return Usage(
        "skyhoop: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "play without one with --headless --autoplay --rounds N, or take a picture with --screenshot FILE --frames N");
  return RunGame(run);
}

}  // namespace

int Main(int argc, char** argv) {
  CommandLine cli;
  CLI::App& app = cli.App();
  Parsed p;
  // This has to be the first of the four, because the commands copy the top level's help flag and
  // footer when they are added. GroupCommands needs all of them to exist and so comes last.
  DefinePlayFlags(cli, p);
  DefineCheckAndEdit(cli, p);
  DefinePrefs(cli, p);
  DefineDifficulty(cli, p);
  GroupCommands(app, p.prefsCmd);

  // --content is bound straight to this field, so comparing it before and after parsing shows
  // whether the flag changed it. The answer decides both the default directory and the wording of
  // CheckContentDir.
  const std::string contentBefore = p.run.contentDir;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    fmt::print("{}", TidyHelp(app.help()));
    return 0;
  } catch (const CLI::ParseError& e) {
    return Usage(ParseErrorLine(cli, e));
  }
  // Comes before ParseValues, so that `--frames --mute` is reported as a missing value and not as
  // a bad number.
  if (const std::string problem = cli.ValueTakenFromAFlag(app); !problem.empty()) return Usage(problem);
  // The loop returns on its first pass: it just picks the first leftover, if there is one. The
  // true argument also gathers what was left over inside the commands.
  for (const std::string& arg : app.remaining(true)) return Usage(ExtraArgument(app, arg));

  if (const std::string problem = ParseValues(p.t, p.run); !problem.empty()) return Usage(problem);
  const bool contentGiven = p.run.contentDir != contentBefore;
  // The defaults are filled in before the dispatch, so every command sees a content and a save
  // directory. The content has not been checked yet; each command that needs it does that for
  // itself.
  if (!contentGiven) p.run.contentDir = DefaultContentDir();
  if (p.run.saveDir.empty()) p.run.saveDir = DefaultSaveDir();

  // An App converts to true when it was given on the command line. At most one of these can be, so
  // the order of the tests does not matter, and play is what remains.
  if (*p.checkCmd) return RunCheck(p.run, p.check);
  if (*p.editCmd) return RunEditCommand(p, contentGiven);
  if (*p.prefsCmd) return RunPrefsCommand(p);
  if (*p.difficultyCmd) return RunDifficultyCommand(p, contentGiven);
  return RunPlay(p.run, contentGiven);
}

}  // namespace sky::app
