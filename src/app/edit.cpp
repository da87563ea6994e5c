// `skyhoop edit`: run a level-editor command on objects of a scene file and
// write back what it changed.
#include <fmt/format.h>

#include <cstdio>

#include "app/options.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky::app {
namespace {

int Report(const std::vector<ContentError>& errors, const std::string& file) {
  for (const ContentError& e : errors) fmt::print(stderr, "{}\n", e.Text());
  fmt::print(stderr, "{} left unchanged\n", file);
  return 1;
}

std::string CommandsOf(const SceneObject& o) {
  std::string names;
  for (const auto& c : o.Components()) {
    if (!c->Type()) continue;
    for (const MethodDesc& m : c->Type()->commands) names += (names.empty() ? "" : ", ") + m.name;
  }
  return names.empty() ? "its components have no commands" : "its components have " + names;
}

void AddCommandsOf(const SceneObject& o, const std::string& command, std::vector<Ref<Component>>& out) {
  for (const auto& c : o.Components())
    if (c->Type() && c->Type()->FindCommand(command)) out.emplace_back(c.get());
}

// The components to run the command on, in the order asked for: those of
// each --object, or, without any, every component of the file that has it.
bool FindTargets(const SceneWriter& scene, const EditOptions& options, std::vector<Ref<Component>>& out) {
  bool ok = true;
  if (options.objects.empty()) {
    for (SceneObject* o : scene.Objects()) AddCommandsOf(*o, options.command, out);
    if (out.empty()) {
      fmt::print(stderr, "{}: no component of the scene has the command \"{}\"\n", scene.Path(), options.command);
      ok = false;
    }
    return ok;
  }
  for (const std::string& id : options.objects) {
    auto it = scene.Ids().find(id);
    if (it == scene.Ids().end()) {
      fmt::print(stderr, "{}: --object {}: no object with this id\n", scene.Path(), id);
      ok = false;
      continue;
    }
    const size_t before = out.size();
    AddCommandsOf(*it->second, options.command, out);
    if (out.size() == before) {
      fmt::print(stderr, "{}: --object {}: no component has the command \"{}\" ({})\n", scene.Path(), id,
                 options.command, CommandsOf(*it->second));
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int RunEdit(const RunOptions& common, const EditOptions& options) {
  log::SetLevel(common.logLevel);
  WorldOptions wo;
  wo.contentDir = common.contentDir;
  wo.seed = common.seed;
  World world(wo);

  std::vector<ContentError> errors;
  auto scene = SceneWriter::Open(world, options.sceneFile, errors);
  if (!scene) return Report(errors, options.sceneFile);

  std::vector<Ref<Component>> targets;
  if (!FindTargets(*scene, options, targets)) {
    fmt::print(stderr, "{} left unchanged\n", options.sceneFile);
    return 2;
  }
  int ran = 0;
  for (const Ref<Component>& target : targets) {
    Component* c = target.Get();
    // An earlier run of the command may have removed it.
    if (!c || SceneWriter::Removed(*c)) continue;
    c->Type()->FindCommand(options.command)->invoke(*c, CallArg());
    ++ran;
  }

  if (!scene->Save(errors)) return Report(errors, options.sceneFile);
  fmt::print("{}: {} ran on {} component{}\n", options.sceneFile, options.command, ran, ran == 1 ? "" : "s");
  return 0;
}

}  // namespace sky::app
