// `skyhoop check`: load every scene and template the content holds without
// running them, and report every problem found.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/content.h"
#include "platform/world.h"

namespace sky::app {

int RunCheck(const RunOptions& common, const CheckOptions& options) {
  const std::string dir = options.dir.empty() ? common.contentDir : options.dir;
  if (!std::filesystem::is_directory(dir)) {
    fmt::print(stderr, "{}: not a content directory\n", dir);
    return 2;
  }
  WorldOptions wo;
  wo.contentDir = dir;
  World world(wo);
  const content::CheckReport report = content::CheckScenesAndTemplates(world);

  // Clip and sound files no scene refers to are content all the same.
  std::vector<std::string> fileProblems = animation::CheckClipFiles(dir);
  for (std::string& problem : audio::CheckSoundFiles(dir)) fileProblems.push_back(std::move(problem));

  for (const ContentError& e : report.errors) fmt::print(stderr, "{}\n", e.Text());
  for (const std::string& problem : fileProblems) fmt::print(stderr, "{}\n", problem);
  const size_t problems = report.errors.size() + fileProblems.size();
  if (problems > 0) {
    fmt::print(stderr, "{} error{} in {}\n", problems, problems == 1 ? "" : "s", dir);
    return 1;
  }
  fmt::print("{}: {} scenes and {} templates are valid\n", dir, report.scenes, report.templates);
  return 0;
}

}  // namespace sky::app
