// The content directory as the program's tools see it: the check of every
// scene and template, and scene files opened for the level-editor commands
// (built but never woken, and written back with only what changed).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace sky {

class World;

// One problem in a content file: where it is and what was expected.
struct ContentError {
  std::string file;
  std::string pointer;  // JSON pointer, "" for the whole file
  std::string message;
  std::string Text() const;
};

namespace content {

struct CheckReport {
  int scenes = 0;
  int templates = 0;
  std::vector<ContentError> errors;  // each problem once, where first met
};

// Builds, without running them, the world's build list and layer table,
// every scene of the build list, every other scene file and every template
// of its content directory.
CheckReport CheckScenesAndTemplates(World& world);

}  // namespace content

// A scene file loaded for editing. Its objects live in the world's active
// scene but are never woken, enabled or begun: commands see the authored
// state. The state right after loading is kept, so that writing back
// touches only the values, objects and parents that changed, and an
// unchanged canonical file is rewritten byte for byte.
//
// The canonical format is the document's own key order, two-space
// indentation, one array element a line, and a final newline.
class SceneWriter {
 public:
  // Loads `path` with the templates and layers of the world's content
  // directory. nullptr, with the loader's errors, when it does not load.
  static std::unique_ptr<SceneWriter> Open(World& world, const std::string& path,
                                           std::vector<ContentError>& errors);
  ~SceneWriter();
  SceneWriter(const SceneWriter&) = delete;
  SceneWriter& operator=(const SceneWriter&) = delete;

  const std::string& Path() const;
  // Every object of the file by full id ("t3/childId" inside an instance).
  const std::map<std::string, SceneObject*>& Ids() const;
  // The live objects, depth first in hierarchy order.
  std::vector<SceneObject*> Objects() const;

  // Runs a level-editor command of one of the file's components. The
  // routines it starts run to their end on the game clock, as they would
  // in play, while the file's objects stay unwoken; false, naming the
  // command in `problem`, when they are still running after ten minutes of
  // game time (they are then stopped).
  bool RunCommand(Component& component, const MethodDesc& command, std::string& problem);

  // Whether a command has removed this object (itself or an ancestor) or
  // this component.
  static bool Removed(const SceneObject& object);
  static bool Removed(const Component& component);

  // The edited document as text in the canonical format; false, with an
  // error for each change the file cannot hold (restructuring a template
  // instance, a reference to an object without an id).
  bool Render(std::string& text, std::vector<ContentError>& errors) const;
  // Renders, checks that the result loads, and replaces the file through a
  // temporary file and a rename. On any error the file is left as it was.
  bool Save(std::vector<ContentError>& errors) const;

  struct State;

 private:
  explicit SceneWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sky
