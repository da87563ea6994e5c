// The whole program as a player or a script starts it: headless start-up
// to the first frame, and the bot's twenty rounds against the game clock.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// Game seconds of the headless run, enough for at least twenty rounds of
// the bot through the level order (menus, end screens and flights
// included; the later levels are longer).
constexpr double kRunSeconds = 900.0;

struct Outcome {
  bool ok = false;
  int roundLines = 0;
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;  // user and system time of the child
};

std::string MakeSaveDir() {
  std::string pattern = (fs::temp_directory_path() / "skyhoop-bench-run-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Runs the program with `args` on a save folder (a fresh one unless
// given), counting the round lines it prints.
Outcome RunProgram(const std::string& args, const std::string& saveDir = "") {
  Outcome out;
  const std::string pattern = saveDir.empty() ? MakeSaveDir() : saveDir;
  if (pattern.empty()) return out;
  const std::string command = fmt::format("ALSOFT_DRIVERS=null '{}' {} --content '{}' --save-dir '{}' 2>/dev/null",
                                          SKYHOOP_BINARY, args, SKYHOOP_SOURCE_DIR "/content", pattern);
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = std::chrono::steady_clock::now();
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
      if (std::string(line).find("\"round_end\"") != std::string::npos) ++out.roundLines;
    const int status = pclose(pipe);
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  out.cpuSeconds = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                   seconds(before.ru_stime);
  std::error_code ec;
  if (saveDir.empty()) fs::remove_all(pattern, ec);
  return out;
}

// From the command to the process's end after its first frame: loading
// the content index, the GlobalManager template and the boot scene, on a
// save that exists (the first run of all also creates the store file,
// which waits for the disk a few times; it is not timed).
void BM_ProcessHeadlessFirstFrame(benchmark::State& state) {
  const std::string save = MakeSaveDir();
  RunProgram("--headless --mute --frames 1", save);
  double fastest = 1e9;
  for (auto _ : state) {
    const Outcome o = RunProgram("--headless --mute --frames 1", save);
    if (!o.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    fastest = std::min(fastest, o.wallSeconds);
  }
  state.counters["fastest_ms"] = fastest * 1000.0;
  std::error_code ec;
  fs::remove_all(save, ec);
}
BENCHMARK(BM_ProcessHeadlessFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bot's rounds: game seconds per second of wall time and of CPU time.
// The wall time includes the store's flushes to the disk (a few each
// round, each waiting for the disk to confirm the write).
void BM_ProcessHeadlessRounds(benchmark::State& state) {
  Outcome best;
  for (auto _ : state) {
    const Outcome o = RunProgram(fmt::format("--headless --mute --autoplay --seconds {}", kRunSeconds));
    if (!o.ok || o.roundLines < 20) {
      state.SkipWithError(fmt::format("the run failed or played {} rounds", o.roundLines).c_str());
      return;
    }
    if (best.wallSeconds == 0.0 || o.wallSeconds < best.wallSeconds) best = o;
  }
  state.counters["rounds"] = best.roundLines;
  state.counters["x_real_time"] = kRunSeconds / best.wallSeconds;
  state.counters["x_real_time_cpu"] = kRunSeconds / best.cpuSeconds;
}
BENCHMARK(BM_ProcessHeadlessRounds)->Unit(benchmark::kMillisecond)->Iterations(3);

[[maybe_unused]] const bool kGoals =
    bench::Goal("BM_ProcessHeadlessFirstFrame", "fastest_ms", "headless start-up to the first frame, ms", 30.0) &&
    bench::Goal("BM_ProcessHeadlessRounds", "x_real_time", "headless bot rounds (20 or more), x real time (wall)", 1000.0,
                true) &&
    bench::Goal("BM_ProcessHeadlessRounds", "x_real_time_cpu", "headless bot rounds (20 or more), x real time (CPU)", 1000.0,
                true);

}  // namespace
}  // namespace sky
