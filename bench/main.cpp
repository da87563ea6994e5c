// The benchmark program: runs them all, then prints ratios to baselines.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "platform/log.h"

namespace sky::bench {
namespace {

std::vector<std::pair<std::string, std::string>>& Comparisons() {
  static std::vector<std::pair<std::string, std::string>> list;
  return list;
}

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
      if (it == fastest_.end()) {
        fastest_[family] = t;
      } else {
        it->second = std::min(it->second, t);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const auto& [measured, baseline] : Comparisons()) {
      auto m = fastest_.find(measured);
      auto b = fastest_.find(baseline);
      if (m == fastest_.end() || b == fastest_.end() || b->second <= 0.0) continue;
      if (!header) {
        GetOutputStream() << "\nRatios (fastest run, real time per iteration):\n";
        header = true;
      }
      GetOutputStream() << fmt::format("  {:<32} / {:<28} = {:8.2f}\n", measured, baseline,
                                       m->second / b->second);
    }
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

bool CompareTo(const char* measured, const char* baseline) {
  Comparisons().emplace_back(measured, baseline);
  return true;
}

}  // namespace sky::bench

int main(int argc, char** argv) {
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
