// `skyhoop check`: load every scene and template the content holds without
// running them, and report every problem found.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "app/options.h"
#include "engine/content/content_library.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace sky::app {
namespace {

std::vector<std::string> JsonStems(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A template's own problems come back from every scene that places it and
// again when the template is checked by itself: each is kept once, where
// it was first met.
void Collect(SceneBuild& build, std::vector<ContentError>& errors, std::set<std::string>& seen) {
  if (!build.Failed() && build.Step(1 << 30)) build.Finish();
  for (const ContentError& e : build.Errors())
    if (seen.insert(e.Text()).second) errors.push_back(e);
}

}  // namespace

int RunCheck(const RunOptions& common, const CheckOptions& options) {
  const std::string dir = options.dir.empty() ? common.contentDir : options.dir;
  if (!std::filesystem::is_directory(dir)) {
    fmt::print(stderr, "{}: not a content directory\n", dir);
    return 2;
  }
  WorldOptions wo;
  wo.contentDir = dir;
  World world(wo);
  ContentLibrary& content = world.Content();
  std::vector<ContentError> errors;
  content.LoadIndex(errors);
  std::set<std::string> seen;

  int scenes = 0;
  const auto& names = content.SceneNames();
  for (size_t i = 0; i < names.size(); ++i) {
    auto build = content.BeginScene(static_cast<int>(i));
    Collect(*build, errors, seen);
    ++scenes;
  }
  // Scene files left out of the build list are still content to keep sound.
  for (const std::string& stem : JsonStems(dir + "/scenes")) {
    if (std::find(names.begin(), names.end(), stem) != names.end()) continue;
    auto build = content.BeginFile(dir + "/scenes/" + stem + ".json");
    Collect(*build, errors, seen);
    ++scenes;
  }
  int templates = 0;
  for (const std::string& stem : JsonStems(dir + "/templates")) {
    auto build = content.BeginTemplate(stem);
    Collect(*build, errors, seen);
    ++templates;
  }

  // Clip and sound files no scene refers to are content all the same.
  std::vector<std::string> fileProblems = animation::CheckClipFiles(dir);
  for (std::string& problem : audio::CheckSoundFiles(dir)) fileProblems.push_back(std::move(problem));

  for (const ContentError& e : errors) fmt::print(stderr, "{}\n", e.Text());
  for (const std::string& problem : fileProblems) fmt::print(stderr, "{}\n", problem);
  const size_t problems = errors.size() + fileProblems.size();
  if (problems > 0) {
    fmt::print(stderr, "{} error{} in {}\n", problems, problems == 1 ? "" : "s", dir);
    return 1;
  }
  fmt::print("{}: {} scenes and {} templates are valid\n", dir, scenes, templates);
  return 0;
}

}  // namespace sky::app
