// The build list and layer table, and reading content files.
#include "engine/content/content_library.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "engine/content/scene_build_impl.h"

namespace sky {

std::string ContentError::Text() const {
  if (pointer.empty()) return fmt::format("{}: {}", file, message);
  return fmt::format("{}: {}: {}", file, pointer, message);
}

ContentLibrary::ContentLibrary(std::string dir) : dir_(std::move(dir)) {
  layerNames_[0] = "Default";
  for (auto& bits : collide_) bits = ~uint32_t{0};
}

ContentLibrary::~ContentLibrary() = default;

std::string ContentLibrary::ScenePath(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneNames_.size())) return {};
  return dir_ + "/scenes/" + sceneNames_[static_cast<size_t>(buildIndex)] + ".json";
}

std::string ContentLibrary::TemplatePath(std::string_view name) const {
  return dir_ + "/templates/" + std::string(name) + ".json";
}

int ContentLibrary::LayerIndex(std::string_view name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < layerNames_.size(); ++i)
    if (layerNames_[i] == name) return static_cast<int>(i);
  return -1;
}

const std::string& ContentLibrary::LayerName(int index) const {
  static const std::string none;
  return index >= 0 && index < 32 ? layerNames_[static_cast<size_t>(index)] : none;
}

bool ContentLibrary::LayersCollide(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (collide_[a] >> b) & 1;
}

namespace {

// Deeper than any content needs, and far from where copying the document
// (recursive in the JSON library) would exhaust the stack.
constexpr size_t kMaxDepth = 256;

// A first pass over the text, before any document is built: the nesting
// depth and duplicate keys, which the parser would accept (the last of two
// keys silently winning). Syntax errors are left to the parser, whose
// message is the better one.
class ShapeCheck : public nlohmann::json_sax<Json> {
 public:
  std::string pointer;  // where the first problem is
  std::string problem;  // "" when the shape is fine

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second) {
      f.token.clear();  // the pointer of the object itself, then the key
      pointer = PointerJoin(Path(), k);
      problem = fmt::format("duplicate key \"{}\" (each key may appear once in an object)", k);
      return false;
    }
    f.token = PointerJoin("", k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Frame {
    bool object = false;
    size_t index = 0;  // the next element of a list
    std::string token;  // the pointer step of the element being read
    std::unordered_set<std::string> keys;
  };

  std::string Path() const {
    std::string p;
    for (const Frame& f : frames_) p += f.token;
    return p;
  }
  // A value fills the current slot; in a list the next one is a new index.
  bool Value() {
    if (!frames_.empty() && !frames_.back().object) frames_.back().token = "/" + std::to_string(++frames_.back().index);
    return true;
  }
  bool Open(bool object) {
    if (frames_.size() >= kMaxDepth) {
      pointer = Path();
      problem = fmt::format("nested deeper than {} levels", kMaxDepth);
      return false;
    }
    frames_.push_back({object, 0, object ? "" : "/0", {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return Value();
  }

  std::vector<Frame> frames_;
};

}  // namespace

namespace {

bool ReadText(const std::string& path, std::string& out, std::vector<ContentError>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back({path, "", "cannot open the file"});
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

bool ParseJson(const std::string& path, const std::string& s, Json& out, std::vector<ContentError>& errors) {
  ShapeCheck shape;
  try {
    Json::sax_parse(s, &shape);
  } catch (const Json::exception&) {
    // The parser below says what is wrong, in its own words.
  }
  if (!shape.problem.empty()) {
    errors.push_back({path, shape.pointer, shape.problem});
    return false;
  }
  try {
    out = Json::parse(s);
  } catch (const Json::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < e.byte && i < s.size(); ++i) {
      if (s[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // The parser's own words after its position say what was wrong.
    const std::string what = e.what();
    const size_t reason = what.find(": ", what.find("column"));
    errors.push_back({path, "", fmt::format("invalid JSON at line {}, column {}{}", line, column,
                                            reason == std::string::npos ? "" : what.substr(reason))});
    return false;
  } catch (const Json::exception& e) {
    // A number too large for a double is the other thing the parser refuses.
    const std::string what = e.what();
    const size_t tag = what.find("] ");
    errors.push_back({path, "", fmt::format("invalid JSON: {}", tag == std::string::npos ? what : what.substr(tag + 2))});
    return false;
  }
  return true;
}

}  // namespace

bool ReadJsonFile(const std::string& path, Json& out, std::vector<ContentError>& errors) {
  std::string text;
  return ReadText(path, text, errors) && ParseJson(path, text, out, errors);
}

namespace {

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool StampOf(const std::string& path, ContentLibrary::FileStamp& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.size = static_cast<uint64_t>(st.st_size);
  out.modified = Nanoseconds(st.st_mtim);
  out.changed = Nanoseconds(st.st_ctim);
  return true;
}

}  // namespace

std::shared_ptr<const Json> ContentLibrary::Document(const std::string& path, std::vector<ContentError>& errors) {
  // Taken before the stamp and the read: a change after this moment gives
  // the file a change time later than that of any settled stamp. The
  // change time, unlike the modification time, cannot be set back, and a
  // file replaced by another has a new inode.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  FileStamp stamp;
  const bool stamped = StampOf(path, stamp);
  auto it = parsed_.find(path);
  if (it != parsed_.end() && stamped && it->second.settled && it->second.stamp == stamp) return it->second.doc;
  // Comparing the bytes is the only sure sign while the file is unsettled
  // (a rewrite can keep the size and, within the clock's tick, the times).
  std::string text;
  if (!ReadText(path, text, errors)) {
    Forget(path);
    return nullptr;
  }
  // A change lands in the file's times at the file system's granularity
  // (up to two seconds on some) from a clock that may trail the real one by
  // a tick, so a file that changed shortly before it was read may change
  // again without a new stamp: its bytes are compared instead until it has
  // settled.
  const bool settled = stamped && stamp.changed < Nanoseconds(now) - settleNanoseconds_;
  if (it != parsed_.end() && it->second.text == text) {
    it->second.stamp = stamp;
    it->second.settled = settled;
    return it->second.doc;
  }
  auto doc = std::make_shared<Json>();
  if (!ParseJson(path, text, *doc, errors)) {
    Forget(path);
    return nullptr;
  }
  DropPlansReading(path);
  parsed_[path] = {std::move(text), doc, stamp, settled};
  return doc;
}

void ContentLibrary::Forget(const std::string& path) {
  parsed_.erase(path);
  DropPlansReading(path);
}

void ContentLibrary::DropPlansReading(const std::string& path) {
  std::erase_if(plans_, [&](const auto& entry) {
    const std::vector<std::string>& read = entry.second->sharedPaths;
    return std::find(read.begin(), read.end(), path) != read.end();
  });
}

void ContentLibrary::Plan(SceneBuild& build, const std::string& path, std::shared_ptr<const Json> doc, bool scene) {
  const std::string key = (scene ? "S" : "T") + path;
  if (auto it = plans_.find(key); it != plans_.end()) {
    // Held here: reading a template that changed drops the kept plan.
    std::shared_ptr<const ScenePlan> kept = it->second;
    bool current = kept->shared.front() == doc;
    std::vector<ContentError> ignored;
    for (size_t i = 1; current && i < kept->shared.size(); ++i)
      current = Document(kept->sharedPaths[i], ignored) == kept->shared[i];
    if (current) {
      UsePlan(build, std::move(kept));
      return;
    }
  }
  // A plan with problems is made again at every build, so that each one
  // reports them.
  const size_t before = BuildErrors(build).size();
  std::shared_ptr<const ScenePlan> plan =
      PlanDocument(build, std::move(doc), scene ? DocumentKind::Scene : DocumentKind::Template);
  if (BuildErrors(build).size() == before) {
    plans_[key] = std::move(plan);
  } else {
    plans_.erase(key);
  }
}

bool ContentLibrary::LoadIndex(std::vector<ContentError>& errors) {
  const size_t before = errors.size();
  ReadBuildList(errors);
  ReadLayerTable(errors);
  indexLoaded_ = errors.size() == before;
  return indexLoaded_;
}

void ContentLibrary::ReadBuildList(std::vector<ContentError>& errors) {
  sceneNames_.clear();
  const std::string buildPath = dir_ + "/build.json";
  Json build;
  if (ReadJsonFile(buildPath, build, errors)) {
    if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
      errors.push_back({buildPath, "", "expected an object with a \"scenes\" list"});
    } else {
      const Json& scenes = build["scenes"];
      for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string() || scenes[i].get<std::string>().empty()) {
          errors.push_back({buildPath, PointerJoin("/scenes", i),
                            fmt::format("expected a scene name, {}", Got(scenes[i]))});
          continue;
        }
        sceneNames_.push_back(scenes[i].get<std::string>());
      }
      if (sceneNames_.empty()) errors.push_back({buildPath, "/scenes", "expected at least one scene"});
    }
  }
}

void ContentLibrary::ReadLayerTable(std::vector<ContentError>& errors) {
  const std::string layersPath = dir_ + "/layers.json";
  Json layers;
  if (ReadJsonFile(layersPath, layers, errors)) {
    const Json* names = layers.is_object() && layers.contains("layers") ? &layers["layers"] : nullptr;
    if (!names || !names->is_array() || names->size() > 32) {
      errors.push_back({layersPath, "/layers", "expected a list of at most 32 layer names"});
    } else {
      for (size_t i = 0; i < names->size(); ++i) {
        const Json& n = (*names)[i];
        if (!n.is_string()) {
          errors.push_back({layersPath, PointerJoin("/layers", i), fmt::format("expected a layer name, {}", Got(n))});
          continue;
        }
        const std::string name = n.get<std::string>();
        if (!name.empty() && LayerIndex(name) >= 0 && LayerIndex(name) != static_cast<int>(i)) {
          errors.push_back({layersPath, PointerJoin("/layers", i), fmt::format("duplicate layer name \"{}\"", name)});
          continue;
        }
        layerNames_[i] = name;
      }
    }
    if (layers.is_object() && layers.contains("ignore")) {
      const Json& ignore = layers["ignore"];
      for (size_t i = 0; ignore.is_array() && i < ignore.size(); ++i) {
        const Json& pair = ignore[i];
        const int a = pair.is_array() && pair.size() == 2 && pair[0].is_string()
                          ? LayerIndex(pair[0].get<std::string>()) : -1;
        const int b = pair.is_array() && pair.size() == 2 && pair[1].is_string()
                          ? LayerIndex(pair[1].get<std::string>()) : -1;
        if (a < 0 || b < 0) {
          errors.push_back({layersPath, PointerJoin("/ignore", i), "expected a pair of layer names"});
          continue;
        }
        collide_[a] &= ~(uint32_t{1} << b);
        collide_[b] &= ~(uint32_t{1} << a);
      }
      if (!ignore.is_array()) errors.push_back({layersPath, "/ignore", "expected a list of layer pairs"});
    }
  }
}

std::unique_ptr<SceneBuild> ContentLibrary::BeginScene(int buildIndex) {
  std::vector<ContentError> indexErrors;
  if (!indexLoaded_ && !LoadIndex(indexErrors)) {
    auto build = MakeBuild(*this, dir_ + "/build.json");
    BuildErrors(*build) = std::move(indexErrors);
    return build;
  }
  if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneNames_.size())) {
    auto build = MakeBuild(*this, dir_ + "/build.json");
    BuildErrors(*build).push_back(
        {dir_ + "/build.json", "/scenes",
         fmt::format("no scene with build index {} (there are {})", buildIndex, sceneNames_.size())});
    return build;
  }
  return BeginFile(ScenePath(buildIndex));
}

std::unique_ptr<SceneBuild> ContentLibrary::BeginFile(const std::string& path) {
  std::vector<ContentError> ignored;
  if (!indexLoaded_) LoadIndex(ignored);
  auto build = MakeBuild(*this, path);
  auto& errors = BuildErrors(*build);
  std::shared_ptr<const Json> doc = Document(path, errors);
  if (!doc) return build;
  const Json& root = *doc;
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    errors.push_back({path, "", "expected an object with an \"objects\" list"});
    return build;
  }
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "objects") errors.push_back({path, PointerJoin("", it.key()), fmt::format("unknown key \"{}\"", it.key())});
  Plan(*build, path, std::move(doc), true);
  return build;
}

std::unique_ptr<SceneBuild> ContentLibrary::BeginTemplate(std::string_view name) {
  std::vector<ContentError> ignored;
  if (!indexLoaded_) LoadIndex(ignored);
  const std::string path = TemplatePath(name);
  auto build = MakeBuild(*this, path);
  std::shared_ptr<const Json> doc = Document(path, BuildErrors(*build));
  if (!doc) return build;
  Plan(*build, path, std::move(doc), false);
  return build;
}

}  // namespace sky
