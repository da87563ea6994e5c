// Loading a scene of 1,000 objects against one of 10.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

// A component with a few authored fields of the common kinds.
class BenchProbe : public Component {
 public:
  // The names bound here must match the keys SceneJson writes. Only children are given a "buddy"
  // there, so a root's JSON leaves that field out.
  static void Describe(Schema<BenchProbe>& s) {
    s.Field("speed", &BenchProbe::speed);
    s.Field("count", &BenchProbe::count);
    s.Field("label", &BenchProbe::label);
    s.Field("offset", &BenchProbe::offset);
    s.Field("buddy", &BenchProbe::buddy);
  }
  float speed = 0.0f;
  int count = 0;
  std::string label;
  glm::vec3 offset{0.0f};
  Ref<SceneObject> buddy;
};
SKY_COMPONENT(BenchProbe)

// Groups of one root and four children; each child points at its root.
std::string SceneJson(int objects) {
  std::string out = "{\"objects\": [\n";
  // Counts in whole groups of five, rounding up: 10 gives two groups and 1,000 gives 200, but 12
  // would give three groups, so 15 objects.
  for (int g = 0; g * 5 < objects; ++g) {
    // Left without its closing brace on purpose: the root's format string closes it at once, while
    // a child's first appends its "buddy" reference.
    const std::string probe =
        "{\"type\": \"BenchProbe\", \"speed\": 1.5, \"count\": 3, \"label\": \"x\", "
        "\"offset\": [0, 1, 0]";
    // The separator goes before every group but the first, as JSON allows no trailing comma. Ids
    // run r0, r0c0 to r0c3, r1 and so on, which keeps them unique in the scene.
    out += fmt::format(
        "{}{{\"id\": \"r{}\", \"name\": \"Root\", \"transform\": {{\"position\": [{}, 0, 0]}}, "
        "\"components\": [{}}}], \"children\": [",
        g ? ",\n" : "", g, g, probe);
    for (int c = 0; c < 4; ++c)
      out += fmt::format(
          "{}{{\"id\": \"r{}c{}\", \"name\": \"Child\", \"transform\": {{\"position\": [0, {}, "
          "0]}}, "
          "\"components\": [{}, \"buddy\": {{\"ref\": \"r{}\"}}}}]}}",
          c ? ", " : "", g, c, c, probe, g);
    out += "]}";
  }
  return out + "\n]}\n";
}

void Write(const std::filesystem::path& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed by the end of the statement.
  std::ofstream(path, std::ios::trunc) << text;
}

// The content directory, made once and removed when the program ends.
struct TempContent {
  std::filesystem::path dir;
  TempContent() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "skyhoop-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place, hence the non-const string. On failure `dir` stays empty,
    // which LoadScene reports and the destructor skips.
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    // The order matters: the benchmarks ask for "ten" as build index 0 and "thousand" as 1.
    Write(dir / "build.json", "{\"scenes\": [\"ten\", \"thousand\"]}\n");
    Write(dir / "layers.json", "{\"layers\": [\"Default\"]}\n");
    // The persistent root the game clones before its first scene.
    Write(dir / "templates" / "GlobalManager.json", "{\"name\": \"GlobalManager\"}\n");
    Write(dir / "scenes" / "ten.json", SceneJson(10));
    Write(dir / "scenes" / "thousand.json", SceneJson(1000));
  }
  ~TempContent() {
    std::error_code ec;
    // The error_code overload reports a failed removal through `ec` instead of throwing out of a
    // destructor.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

const TempContent& Content() {
  // Built on the first call, so a run that filters out the load benchmarks writes no files.
  static TempContent content;
  return content;
}

void LoadScene(benchmark::State& state, int buildIndex, size_t objects) {
  if (Content().dir.empty()) {
    state.SkipWithError("cannot make a temporary content directory");
    return;
  }
  WorldOptions options;
  options.contentDir = Content().dir.string();
  World world(options);
  std::string error;
  if (!world.LoadSceneNow(buildIndex, &error)) {  // the cold load, untimed
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    world.CreateEmptyScene(-1, "Empty");  // unloading is not measured
    state.ResumeTiming();
    world.LoadSceneNow(buildIndex);
  }
  // Only roots are counted, each standing for itself and its four children: 2 * 5 = 10, or 200 * 5
  // = 1,000. This checks the last timed load, as the loop ignores the results.
  if (world.ActiveScene()->Roots().size() * 5 != objects)
    state.SkipWithError("the scene did not load");
  state.counters["objects"] = static_cast<double>(objects);
}

void BM_LoadScene10(benchmark::State& state) { LoadScene(state, 0, 10); }
BENCHMARK(BM_LoadScene10)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_LoadScene1000(benchmark::State& state) { LoadScene(state, 1, 1000); }
BENCHMARK(BM_LoadScene1000)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

// The larger scene has 100 times the objects, so a ratio near 100 means cost grows in step with
// the count, and a lower one points to a fixed cost in both loads.
[[maybe_unused]] const bool kRatios = bench::CompareTo("BM_LoadScene1000", "BM_LoadScene10");

}  // namespace
}  // namespace sky
