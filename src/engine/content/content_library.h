// The content library: the build list, the layer table, and the building
// of scenes and templates from their JSON files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/json.h"
#include "platform/content.h"
#include "platform/scene.h"

namespace sky {

class SceneBuild;
struct ScenePlan;

class ContentLibrary {
 public:
  explicit ContentLibrary(std::string dir);
  ~ContentLibrary();

  const std::string& Dir() const { return dir_; }

  // Reads build.json and layers.json (once); false with errors when they
  // are missing or malformed.
  bool LoadIndex(std::vector<ContentError>& errors);
  bool IndexLoaded() const { return indexLoaded_; }

  const std::vector<std::string>& SceneNames() const { return sceneNames_; }
  std::string ScenePath(int buildIndex) const;
  std::string TemplatePath(std::string_view name) const;

  // -1 when unknown.
  int LayerIndex(std::string_view name) const;
  const std::string& LayerName(int index) const;
  // Whether the layer collision table lets these two layers touch.
  bool LayersCollide(int a, int b) const;

  // Starts building a scene: parses the file and plans its objects. The
  // objects are then built by Step and wired by Finish.
  std::unique_ptr<SceneBuild> BeginScene(int buildIndex);
  std::unique_ptr<SceneBuild> BeginFile(const std::string& path);
  std::unique_ptr<SceneBuild> BeginTemplate(std::string_view name);

  // The parsed file, read once and shared by every build that reads it
  // (a level loaded every round, a template placed many times, the check
  // and the game in one run) while the file's bytes stay as they were
  // parsed. nullptr, with the errors, when it cannot be read or parsed (a
  // failure is not kept: the next read tries again).
  std::shared_ptr<const Json> Document(const std::string& path, std::vector<ContentError>& errors);

  // What the file system says about a file: a file whose stamp is unchanged
  // since it was read, and which had settled before that read, still holds
  // the bytes that were read.
  struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
  };
  // How long after its last change a file's stamp is trusted on its own
  // (3 s); tests that cannot wait that long shorten it.
  void SetSettleSeconds(double seconds) { settleNanoseconds_ = static_cast<int64_t>(seconds * 1e9); }

 private:
  friend class SceneBuild;
  void ReadBuildList(std::vector<ContentError>& errors);
  void ReadLayerTable(std::vector<ContentError>& errors);
  // Plans `doc`, the build's file, or takes the plan kept from an earlier
  // build while that file and every template it placed are unchanged.
  void Plan(SceneBuild& build, const std::string& path, std::shared_ptr<const Json> doc, bool scene);
  // Forgets the plans that read `path`, which was parsed again or lost.
  void DropPlansReading(const std::string& path);
  // Forgets a file that can no longer be read or parsed.
  void Forget(const std::string& path);
  std::string dir_;
  int64_t settleNanoseconds_ = 3'000'000'000;
  bool indexLoaded_ = false;
  std::vector<std::string> sceneNames_;
  std::vector<std::string> layerNames_ = std::vector<std::string>(32);
  uint32_t collide_[32];
  struct ParsedFile {
    std::string text;
    std::shared_ptr<const Json> doc;
    FileStamp stamp;
    bool settled = false;  // the stamp alone tells whether the file changed
  };
  std::unordered_map<std::string, ParsedFile> parsed_;
  // By file, with "S" or "T" in front for a scene's or a template's plan.
  std::unordered_map<std::string, std::shared_ptr<const ScenePlan>> plans_;
};

// A scene (or template) being built. Objects are created inactive and
// woken only when the caller activates the roots.
class SceneBuild {
 public:
  ~SceneBuild();
  // Builds up to maxObjects more objects; true when all are built.
  bool Step(int maxObjects);
  // Resolves references and wired events. Call once Step returned true.
  void Finish();
  // Share of objects built so far, 0..1.
  float Progress() const;
  bool Failed() const { return !errors_.empty(); }
  const std::vector<ContentError>& Errors() const { return errors_; }
  // The built roots, in document order (still marked as being built).
  std::vector<std::unique_ptr<SceneObject>> TakeRoots();
  // For the editor: the object built from each id, and each object's node.
  const std::map<std::string, SceneObject*>& Ids() const { return ids_; }
  // The templates this build placed, nested ones included, by name.
  std::vector<std::string> TemplatesPlaced() const;

  struct Impl;
  explicit SceneBuild(std::unique_ptr<Impl> impl);
  Impl& Inner() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  std::vector<ContentError> errors_;
  std::map<std::string, SceneObject*> ids_;
  friend struct SceneBuildAccess;
};

// Marks a built tree as finished so that activation can reach it.
void FinishBuilding(SceneObject& root);

}  // namespace sky
