// `skyhoop check`'s part in the content library: every scene and template
// built without running, and their problems gathered.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "engine/content/content_library.h"
#include "platform/content.h"
#include "platform/world.h"

namespace sky::content {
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
void Collect(SceneBuild& build, std::vector<ContentError>& errors, std::set<std::string>& seen,
             std::set<std::string>& placed) {
  if (!build.Failed() && build.Step(1 << 30)) build.Finish();
  for (const ContentError& e : build.Errors())
    if (seen.insert(e.Text()).second) errors.push_back(e);
  for (std::string& name : build.TemplatesPlaced()) placed.insert(std::move(name));
}

}  // namespace

CheckReport CheckScenesAndTemplates(World& world) {
  CheckReport report;
  ContentLibrary& content = world.Content();
  const std::string& dir = content.Dir();
  content.LoadIndex(report.errors);
  std::set<std::string> seen;
  // Level pieces refer to their neighbours in the scene (the finish to the
  // character, the frame to the finish): a template that a scene places is
  // checked there, with those neighbours present; one that no scene places
  // is checked by itself.
  std::set<std::string> placed;

  const auto& names = content.SceneNames();
  for (size_t i = 0; i < names.size(); ++i) {
    Collect(*content.BeginScene(static_cast<int>(i)), report.errors, seen, placed);
    ++report.scenes;
  }
  // Scene files left out of the build list are still content to keep sound.
  for (const std::string& stem : JsonStems(dir + "/scenes")) {
    if (std::find(names.begin(), names.end(), stem) != names.end()) continue;
    Collect(*content.BeginFile(dir + "/scenes/" + stem + ".json"), report.errors, seen, placed);
    ++report.scenes;
  }
  for (const std::string& stem : JsonStems(dir + "/templates")) {
    ++report.templates;
    if (placed.count(stem)) continue;
    Collect(*content.BeginTemplate(stem), report.errors, seen, placed);
  }
  return report;
}

}  // namespace sky::content
