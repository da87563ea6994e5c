// The play loop: set up the world from the command line, run frames until
// the run's limit or the game's own quit, then write what was asked for.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/round_report.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::app {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool LoadScripts(const RunOptions& o, Input& input) {
  std::vector<ScriptedPress> presses;
  std::vector<ScriptedKey> keys;
  std::string text, error;
  if (!o.tapsFile.empty()) {
    if (!ReadText(o.tapsFile, text)) {
      log::Error("Cannot read the taps file {}", o.tapsFile);
      return false;
    }
    if (!ParseTaps(text, o.tapsFile, presses, error)) {
      log::Error("{}", error);
      return false;
    }
  }
  if (!o.keysFile.empty()) {
    if (!ReadText(o.keysFile, text)) {
      log::Error("Cannot read the keys file {}", o.keysFile);
      return false;
    }
    if (!ParseKeys(text, o.keysFile, keys, error)) {
      log::Error("{}", error);
      return false;
    }
  }
  input.SetScript(std::move(presses), std::move(keys));
  return true;
}

bool WriteRecord(const std::string& path, const Input& input) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  for (const ScriptedPress& p : input.History())
    out << p.frame << ' ' << p.position.x << ' ' << p.position.y << '\n';
  return static_cast<bool>(out);
}

bool PrepareSaveDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    log::Error("Cannot create the save directory {}: {}", dir, ec.message());
    return false;
  }
  if (!log::OpenFile(dir + "/skyhoop.log")) log::Warning("Cannot write the log file in {}", dir);
  return true;
}

struct StoreSession {
  explicit StoreSession(const std::string& dir) {
    store::Open(dir);
    store::InstallSignalFlush();
  }
  ~StoreSession() { store::Close(); }
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;
};

}  // namespace

std::string DefaultSaveDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/skyhoop";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/skyhoop";
  return ".skyhoop";
}

int RunGame(const RunOptions& o) {
  log::SetLevel(o.logLevel);
  if (!PrepareSaveDir(o.saveDir)) return 1;
  if (o.memoryMB > 0) device::OverrideSystemMemoryMB(o.memoryMB);
  device::SetScreenSize(o.width, o.height);
  if (o.safeArea) device::SetSafeArea(*o.safeArea);
  if (!o.headless) log::Warning("This build has no window yet; running without one");

  WorldOptions wo;
  wo.contentDir = o.contentDir;
  wo.seed = o.seed;
  // Declared before the world, so the store is flushed and closed after the
  // world's teardown, whatever path leaves this function.
  StoreSession session(o.saveDir);
  World world(wo);
  if (!LoadScripts(o, world.GetInput())) return 2;
  analytics::OpenFile(o.saveDir + "/analytics.ndjson");
  RoundReport rounds(world, o.rounds);
  std::optional<Autoplay> bot;
  if (!o.autoplay.empty()) bot.emplace(world);

  const int sceneCount = world.SceneCount();
  if (sceneCount == 0) {
    log::Error("No scenes: check {}/build.json (run `skyhoop check`)", o.contentDir);
    return 1;
  }
  const int first = o.scene.value_or(0);
  if (first >= sceneCount) {
    log::Error("--scene {}: there are {} scenes (0 to {})", first, sceneCount, sceneCount - 1);
    return 2;
  }
  std::string error;
  if (!world.LoadSceneNow(first, &error)) {
    log::Error("Cannot load scene {}: {}", first, error);
    return 1;
  }

  for (int64_t frame = 0;; ++frame) {
    if (o.frames && frame >= *o.frames) break;
    if (o.seconds && world.GetClock().realNow >= *o.seconds - 1e-9) break;
    if (world.QuitRequested() || store::SignalReceived()) break;
    if (bot) bot->BeforeFrame();
    world.Frame(kHeadlessFrame);
  }

  if (!o.recordFile.empty() && !WriteRecord(o.recordFile, world.GetInput())) {
    log::Error("Cannot write the record file {}", o.recordFile);
    return 1;
  }
  return 0;
}

}  // namespace sky::app
