// The benchmark program: runs them all, then prints ratios to baselines.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "platform/log.h"

namespace sky::bench {
namespace {

struct Comparison {
  std::string measured, baseline;
  double goal = 0.0;  // 0: none
};
std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> list;
  return list;
}

struct CounterGoal {
  std::string benchmark, counter, what;
  double limit;
  bool atLeast;
};
std::vector<CounterGoal>& CounterGoals() {
  static std::vector<CounterGoal> list;
  return list;
}

std::string Verdict(bool met) { return met ? "met" : "NOT MET"; }

// "BM_Load/min_time:0.200/repeats:3" -> "BM_Load".
std::string FamilyOf(const std::string& runName) { return runName.substr(0, runName.find('/')); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, so that piped or saved output stays plain.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string family = FamilyOf(run.benchmark_name());
      const double t = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto it = fastest_.find(family);
      if (it == fastest_.end() || t < it->second) {
        fastest_[family] = t;
        counters_[family].clear();
        for (const auto& [name, counter] : run.counters) counters_[family][name] = counter.value;
      }
      // A goal may also name one row of a family by its arguments
      // ("BM_EveryLevelAllocations/device:1").
      if (!run.run_name.args.empty()) {
        auto& row = counters_[run.run_name.function_name + "/" + run.run_name.args];
        for (const auto& [name, counter] : run.counters) row[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    std::vector<std::string> goals;
    for (const Comparison& c : Comparisons()) {
      auto m = fastest_.find(c.measured);
      auto b = fastest_.find(c.baseline);
      if (m == fastest_.end() || b == fastest_.end() || b->second <= 0.0) continue;
      if (!header) {
        GetOutputStream() << "\nRatios (fastest run, real time per iteration):\n";
        header = true;
      }
      const double ratio = m->second / b->second;
      GetOutputStream() << fmt::format("  {:<32} / {:<28} = {:8.2f}\n", c.measured, c.baseline,
                                       ratio);
      if (c.goal > 0.0)
        goals.push_back(fmt::format("  {:<62} {:9.2f}   goal <= {:<7} {}",
                                    c.measured + " / " + c.baseline, ratio, c.goal,
                                    Verdict(ratio <= c.goal)));
    }
    for (const CounterGoal& g : CounterGoals()) {
      auto it = counters_.find(g.benchmark);
      if (it == counters_.end() || !it->second.count(g.counter)) continue;
      const double value = it->second.at(g.counter);
      // A small count per frame (one in 300) must not read as 0.00.
      const int digits = value != 0.0 && std::abs(value) < 0.01 ? 4 : 2;
      goals.push_back(fmt::format("  {:<62} {:9.{}f}   goal {} {:<7} {}", g.what, value, digits,
                                  g.atLeast ? ">=" : "<=", g.limit,
                                  Verdict(g.atLeast ? value >= g.limit : value <= g.limit)));
    }
    if (goals.empty()) return;
    GetOutputStream() << "\nGoals:\n";
    for (const std::string& line : goals) GetOutputStream() << line << "\n";
  }

 private:
  std::map<std::string, double> fastest_;
  std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

bool CompareTo(const char* measured, const char* baseline) {
  Comparisons().push_back({measured, baseline, 0.0});
  return true;
}

bool CompareTo(const char* measured, const char* baseline, double goal) {
  Comparisons().push_back({measured, baseline, goal});
  return true;
}

bool Goal(const char* benchmark, const char* counter, const char* what, double limit,
          bool atLeast) {
  CounterGoals().push_back({benchmark, counter, what, limit, atLeast});
  return true;
}

}  // namespace sky::bench

int main(int argc, char** argv) {
  // The sound library's null output, unless told otherwise: a device that
  // mixes but plays nowhere, so that the benchmarks measure the same with
  // or without sound hardware. Set before the library first reads it.
  setenv("ALSOFT_DRIVERS", "null", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The game's startup hook and test content log lines that would only
  // clutter the table; real failures end a benchmark with an error.
  sky::log::SetLevel(sky::LogLevel::Off);
  sky::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
