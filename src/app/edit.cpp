// `skyhoop edit`: run a level-editor command on objects of a scene file and
// write back what it changed.
#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// "Name" or, for a command with an editor label, "Name ("Label")".
std::string CommandText(const MethodDesc& m) {
  return m.label.empty() ? m.name : fmt::format("{} (\"{}\")", m.name, m.label);
}

std::string CommandList(const ComponentType& type) {
  std::string names;
  for (const MethodDesc& m : type.commands) names += (names.empty() ? "" : ", ") + CommandText(m);
  return names;
}

std::string CommandsOf(const SceneObject& o) {
  std::string names;
  for (const auto& c : o.Components())
    if (c->Type() && !c->Type()->commands.empty()) names += (names.empty() ? "" : ", ") + CommandList(*c->Type());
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

// `--list`: one line per component that offers commands, on the objects
// asked for or on every object of the file.
int ListCommands(const SceneWriter& scene, const EditOptions& options) {
  std::map<const SceneObject*, std::string> idOf;
  for (const auto& [id, object] : scene.Ids()) idOf.emplace(object, id);
  std::vector<const SceneObject*> objects;
  for (const std::string& id : options.objects) {
    auto it = scene.Ids().find(id);
    if (it == scene.Ids().end()) {
      fmt::print(stderr, "{}: --object {}: no object with this id\n", scene.Path(), id);
      return 2;
    }
    objects.push_back(it->second);
  }
  if (options.objects.empty())
    for (const SceneObject* o : scene.Objects()) objects.push_back(o);
  int listed = 0;
  for (const SceneObject* o : objects) {
    auto id = idOf.find(o);
    const std::string name = id != idOf.end() ? id->second : fmt::format("(\"{}\", no id)", o->name);
    for (const auto& c : o->Components()) {
      if (!c->Type() || c->Type()->commands.empty()) continue;
      fmt::print("{}: {}: {}\n", name, c->TypeName(), CommandList(*c->Type()));
      ++listed;
    }
  }
  if (listed == 0) fmt::print("{}: no component offers a command\n", scene.Path());
  return 0;
}

// Runs the command on each target; false when one refused (wrote an error
// line) or did not finish: the file is then left as it was.
bool RunCommands(SceneWriter& scene, const std::vector<Ref<Component>>& targets, const std::string& command,
                 int& ran) {
  log::Recorder refusals;
  for (const Ref<Component>& target : targets) {
    Component* c = target.Get();
    // An earlier run of the command may have removed it.
    if (!c || SceneWriter::Removed(*c)) continue;
    std::string problem;
    if (!scene.RunCommand(*c, *c->Type()->FindCommand(command), problem)) {
      fmt::print(stderr, "{}: {}\n", scene.Path(), problem);
      return false;
    }
    ++ran;
  }
  return refusals.Count(LogLevel::Error) == 0;
}

}  // namespace

int RunEdit(const RunOptions& common, const EditOptions& options) {
  if (options.list && !options.command.empty()) {
    fmt::print(stderr, "edit: --list takes no COMMAND, got \"{}\"\n", options.command);
    return 2;
  }
  if (!options.list && options.command.empty()) {
    fmt::print(stderr, "edit: command is required: a method name or its editor label, or --list\n");
    return 2;
  }
  log::SetLevel(common.logLevel);
  WorldOptions wo;
  wo.contentDir = common.contentDir;
  wo.seed = common.seed;
  World world(wo);

  std::vector<ContentError> errors;
  auto scene = SceneWriter::Open(world, options.sceneFile, errors);
  if (!scene) return Report(errors, options.sceneFile);

  if (options.list) return ListCommands(*scene, options);

  std::vector<Ref<Component>> targets;
  if (!FindTargets(*scene, options, targets)) {
    fmt::print(stderr, "{} left unchanged\n", options.sceneFile);
    return 2;
  }
  int ran = 0;
  if (!RunCommands(*scene, targets, options.command, ran)) {
    fmt::print(stderr, "{} left unchanged\n", options.sceneFile);
    return 1;
  }

  if (!scene->Save(errors)) return Report(errors, options.sceneFile);
  fmt::print("{}: {} ran on {} component{}\n", options.sceneFile, options.command, ran, ran == 1 ? "" : "s");
  return 0;
}

}  // namespace sky::app
