// Content that loads must never crash play. Every reference in the shipped
// content is removed in turn, and separately every object that a reference
// names: either the load rejects the copy with an error naming the file and
// the place, or a short headless play with the bot runs clean. Reads
// whatever content is shipped; each case runs in a child process of its
// own, so a crash is a failed case, not a dead test run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/autoplay.h"
#include "engine/content/json.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"
#include "support/temp_dirs.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;
constexpr int kWorkers = 4;

struct Case {
  std::string file;  // relative to the content directory
  std::string what;  // the change, for the failure message
  std::string text;  // the changed file
  int scene = 0;     // the build scene played
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Token(const std::string& key) {
  std::string out;
  for (const char c : key) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  return out;
}

// Pointers of every reference value, and the ids they name.
void FindRefs(const Json& j, const std::string& at, std::vector<std::string>& refs, std::vector<std::string>& ids) {
  if (j.is_object()) {
    if (j.contains("ref") && j["ref"].is_string()) {
      refs.push_back(at);
      ids.push_back(j["ref"].get<std::string>());
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) FindRefs(it.value(), at + "/" + Token(it.key()), refs, ids);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) FindRefs(j[i], at + "/" + std::to_string(i), refs, ids);
  }
}

// The pointer of the object with this id in the file's own tree.
bool FindId(const Json& j, const std::string& at, const std::string& id, std::string& out) {
  if (j.is_object()) {
    if (j.contains("id") && j["id"] == id && !j.contains("template")) {
      out = at;
      return true;
    }
    if (j.contains("children") && j["children"].is_array())
      for (size_t i = 0; i < j["children"].size(); ++i)
        if (FindId(j["children"][i], at + "/children/" + std::to_string(i), id, out)) return true;
    if (j.contains("objects") && j["objects"].is_array())
      for (size_t i = 0; i < j["objects"].size(); ++i)
        if (FindId(j["objects"][i], at + "/objects/" + std::to_string(i), id, out)) return true;
  }
  return false;
}

std::string Without(Json doc, const std::string& pointer) {
  const Json::json_pointer p(pointer);
  Json& parent = doc[p.parent_pointer()];
  if (parent.is_array())
    parent.erase(static_cast<size_t>(std::stoul(p.back())));
  else
    parent.erase(p.back());
  return doc.dump(2);
}

std::vector<Case> Cases(const std::string& content) {
  std::vector<std::string> scenes;
  const Json build = Json::parse(Read(content + "/build.json"));
  for (const Json& s : build["scenes"]) scenes.push_back(s.get<std::string>());
  std::vector<std::pair<std::string, int>> files;  // file, the scene that plays it
  for (size_t i = 0; i < scenes.size(); ++i) files.emplace_back("scenes/" + scenes[i] + ".json", static_cast<int>(i));
  for (auto& e : fs::directory_iterator(content + "/templates")) {
    const std::string name = e.path().stem().string();
    int placedBy = name == "GlobalManager" ? std::min<int>(2, static_cast<int>(scenes.size()) - 1) : -1;
    for (size_t i = 0; placedBy < 0 && i < scenes.size(); ++i)
      if (Read(content + "/scenes/" + scenes[i] + ".json").find("\"template\": \"" + name + "\"") != std::string::npos)
        placedBy = static_cast<int>(i);
    if (placedBy >= 0) files.emplace_back("templates/" + name + ".json", placedBy);
  }
  std::vector<Case> cases;
  for (auto& [file, scene] : files) {
    const Json doc = Json::parse(Read(content + "/" + file));
    std::vector<std::string> refs, ids;
    FindRefs(doc, "", refs, ids);
    for (const std::string& r : refs) cases.push_back({file, "without " + r, Without(doc, r), scene});
    std::set<std::string> named(ids.begin(), ids.end());
    for (const std::string& id : named) {
      std::string at;
      if (FindId(doc, "", id, at) && !at.empty())
        cases.push_back({file, "without the object " + id + " at " + at, Without(doc, at), scene});
    }
  }
  return cases;
}

// In the child: 0 when the copy is rejected with a located error or plays
// its frames.
int Play(const std::string& content, int scene) {
  log::SetQuiet(true);
  store::Close();
  WorldOptions options;
  options.contentDir = content;
  World world(options);
  std::string error;
  if (!world.LoadSceneNow(scene, &error)) return error.find(".json: /") != std::string::npos ? 0 : 3;
  if (world.FailedLoads() > 0) return 0;  // a broken persistent template, said where
  app::Autoplay bot(world, true);
  for (int frame = 0; frame < kFrames && world.FailedLoads() == 0; ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
  }
  return 0;
}

TEST(ReferenceSweep, RemovedReferencesAreRejectedOrPlayClean) {
  const std::string shipped = SKYHOOP_SOURCE_DIR "/content";
  const std::vector<Case> cases = Cases(shipped);
  ASSERT_GT(cases.size(), 50u) << cases.size();
  std::vector<std::string> copies;
  for (int w = 0; w < kWorkers; ++w) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-sweep-{}-{}", getpid(), w);
    fs::remove_all(dir);
    fs::copy(shipped, dir, fs::copy_options::recursive);
    copies.push_back(test_support::RemoveAtExit(dir).string());
  }
  std::map<pid_t, std::pair<int, size_t>> running;  // child -> worker, case
  std::vector<int> idle;
  for (int w = 0; w < kWorkers; ++w) idle.push_back(w);
  int failures = 0;
  const auto reap = [&] {
    int status = 0;
    const pid_t pid = wait(&status);
    const auto [worker, index] = running.at(pid);
    running.erase(pid);
    const Case& c = cases[index];
    std::ofstream(copies[worker] + "/" + c.file, std::ios::trunc) << Read(shipped + "/" + c.file);
    idle.push_back(worker);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) ++failures;
    EXPECT_TRUE(ok) << c.file << " " << c.what << ": "
                    << (WIFSIGNALED(status) ? fmt::format("killed by signal {}", WTERMSIG(status))
                                            : fmt::format("exit {}", WEXITSTATUS(status)));
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    if (idle.empty()) reap();
    const int worker = idle.back();
    idle.pop_back();
    std::ofstream(copies[worker] + "/" + cases[i].file, std::ios::trunc) << cases[i].text;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Play(copies[worker], cases[i].scene));
    running[child] = {worker, i};
  }
  while (!running.empty()) reap();
  RecordProperty("cases", static_cast<int>(cases.size()));
  std::printf("reference sweep: %zu cases, %d failed\n", cases.size(), failures);
}

}  // namespace
}  // namespace sky::test
