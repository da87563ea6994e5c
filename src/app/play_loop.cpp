// The play loop: set up the world from the command line, run frames until
// the run's limit or the game's own quit, then write what was asked for.
// Headless runs step a fixed frame; windowed runs step real time, render,
// present and cap the frame rate, and hold everything while the window is
// in the background.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/autoplay.h"
#include "app/moment.h"
#include "app/options.h"
#include "app/page_probe.h"
#include "app/round_report.h"
#include "app/screenshot.h"
#include "flow/level_manager.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/window.h"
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
  std::ostringstream out;
  for (const ScriptedPress& p : input.History())
    out << p.frame << ' ' << p.position.x << ' ' << p.position.y << '\n';
  std::string error;
  if (files::WriteWhole(path, out.str(), error)) return true;
  log::Error("Cannot write the record file {}", error);
  return false;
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

// A scene after the last level: reached only with --scene, for trying
// things out, so its keyboard shortcuts are on.
bool IsDevelopmentScene(int scene) {
  return LevelManager::Instance && scene > LevelManager::Instance->lastLevelIndex;
}

// Whether the run is over before frame `frame` starts.
bool RunIsOver(const RunOptions& o, World& world, int64_t frame) {
  if (o.frames && frame >= *o.frames) return true;
  if (o.seconds && world.GetClock().realNow >= *o.seconds - 1e-9) return true;
  return world.QuitRequested() || store::SignalReceived() || world.FailedLoads() > 0;
}

void RunHeadless(const RunOptions& o, World& world, Autoplay* bot) {
  for (int64_t frame = 0; !RunIsOver(o, world, frame); ++frame) {
    if (bot) bot->BeforeFrame();
    world.Frame(kHeadlessFrame);
  }
}

std::unique_ptr<GameWindow> OpenWindow(const RunOptions& o) {
  WindowSettings settings;
  settings.width = o.width;
  settings.height = o.height;
  settings.contentDir = o.contentDir;
  std::string error;
  std::unique_ptr<GameWindow> window = GameWindow::Open(settings, error);
  if (!window) log::Error("Cannot open the game window: {} (--headless plays without one)", error);
  return window;
}

// While the window is away the game stands still: no frames, no sound,
// and what the store holds is on disk in case the app is never resumed.
// A window that is merely unfocused still shows the held frame. False
// when the run was ended meanwhile.
bool HoldInBackground(GameWindow& window, World& world) {
  log::Info("Paused: the window is in the background");
  store::Flush();
  audio::PauseForFocusLoss();
  bool ended = false;
  while (window.InBackground() && !ended) {
    window.WaitForEvents(0.1);
    const WindowEvents events = window.Poll(world.GetInput());
    ended = events.closeRequested || store::SignalReceived();
    if (events.exposed && !ended) {
      window.Render(&world);
      window.Present();
    }
  }
  audio::ResumeAfterFocusLoss();
  if (!ended) log::Info("Resumed: the window is back");
  return !ended;
}

// The shortest time a frame may take: the target frame rate's, or the
// display's when presenting does not wait for it; 0 when vsync paces.
std::chrono::duration<double> FramePeriod(const GameWindow& window) {
  const int target = device::TargetFrameRate();
  if (target > 0) return std::chrono::duration<double>(1.0 / target);
  if (window.PresentWaitsForDisplay()) return std::chrono::duration<double>(0.0);
  return std::chrono::duration<double>(1.0 / std::max(window.DisplayRefreshRate(), 1));
}

// Plays until the run is over, or until the moment the picture is to be
// taken at (--shot-at); false when that moment never came.
bool RunWindowed(const RunOptions& o, World& world, GameWindow& window, Autoplay* bot) {
  using Clock = std::chrono::steady_clock;
  std::optional<MomentWatch> watch;
  if (ShotAt at; !o.shotAt.empty() && ParseShotAt(o.shotAt, at).empty()) watch.emplace(at);
  // A screenshot run and an offscreen run have nobody watching in real
  // time: they step the headless frame, so the same inputs give the same
  // pictures.
  const bool fixedStep = !o.screenshotFile.empty() || window.IsOffscreen();
  Clock::time_point frameStart = Clock::now();
  for (int64_t frame = 0; !RunIsOver(o, world, frame); ++frame) {
    if (window.Poll(world.GetInput()).closeRequested) break;
    if (window.InBackground()) {
      if (!HoldInBackground(window, world)) break;
      frameStart = Clock::now();  // the time away is not game time
    }
    const Clock::time_point now = Clock::now();
    const double delta = fixedStep ? kHeadlessFrame : std::chrono::duration<double>(now - frameStart).count();
    frameStart = now;
    if (bot) bot->BeforeFrame();
    world.Frame(delta);
    window.Render(&world);
    if (watch && watch->Due(world)) return true;
    if (world.GetInput().KeyDown(Key::F12)) WriteScreenshot(window, NextScreenshotPath(o.saveDir));
    window.Present();
    if (!fixedStep) std::this_thread::sleep_until(frameStart + FramePeriod(window));
  }
  if (!watch) return true;
  log::Error("--shot-at {}: that moment did not come before the run ended", o.shotAt);
  return false;
}

// The state the run ended in, drawn once more and saved.
bool SaveLastFrame(const RunOptions& o, World& world, GameWindow& window) {
  window.Render(&world);
  return WriteScreenshot(window, o.screenshotFile);
}

// Without the persistent level manager no scene follows the first: a run
// bounded only by rounds from the boot scene, or by more than one round,
// would wait forever.
bool RoundsCanEnd(const RunOptions& o, int firstScene) {
  if (!o.rounds || o.frames || o.seconds || LevelManager::Instance) return true;
  if (firstScene != 0 && *o.rounds <= 1) return true;
  log::Error("No level manager (the GlobalManager template is missing): --rounds {} can never be reached; stopping",
             *o.rounds);
  return false;
}

}  // namespace

std::string DefaultSaveDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/skyhoop";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/skyhoop";
  return ".skyhoop";
}

namespace {

// Everything a run holds. Members are made in this order and torn down in
// reverse: the store is flushed and closed after the world's teardown,
// and the window (made before the world, so the drawable's size is the
// screen's from the first layout on) closes after the world has gone.
struct PlayRun {
  explicit PlayRun(const RunOptions& o) : session(o.saveDir) {}
  StoreSession session;
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<World> world;
  std::unique_ptr<RoundReport> rounds;
  std::optional<Autoplay> bot;
  Autoplay* Bot() { return bot ? &*bot : nullptr; }
};

// Sets the run up and loads its first scene: -1 when it may play,
// otherwise the exit code.
int StartRun(const RunOptions& o, PlayRun& run) {
  // Two copies of the game on one save would each undo the other's
  // progress; the store has said which file is in use.
  if (store::CurrentStatus() == store::Status::Busy) return 1;
  if (!o.headless) {
    run.window = OpenWindow(o);
    if (!run.window) return 1;
  }
  WorldOptions wo;
  wo.contentDir = o.contentDir;
  wo.seed = o.seed;
  run.world = std::make_unique<World>(wo);
  World& world = *run.world;
  if (!LoadScripts(o, world.GetInput())) return 2;
  world.GetInput().SetRecording(!o.recordFile.empty());
  analytics::OpenFile(o.saveDir + "/analytics.ndjson");
  run.rounds = std::make_unique<RoundReport>(world, o.rounds);
  if (!o.autoplay.empty()) run.bot.emplace(world, o.autoplay == "all");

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
  if (!RoundsCanEnd(o, first)) return 1;
  world.GetInput().SetDevShortcuts(o.dev || IsDevelopmentScene(first));
  return -1;
}

// What is written once the frames are over; the exit code.
int FinishRun(const RunOptions& o, PlayRun& run) {
  World& world = *run.world;
  if (!o.recordFile.empty() && !WriteRecord(o.recordFile, world.GetInput())) return 1;
  // The level manager has logged what was wrong; the run cannot go on
  // without the scene, and waiting on it would never end.
  if (world.FailedLoads() > 0) {
    log::Error("A scene or the GlobalManager template failed to load; stopping (run `skyhoop check` for every "
               "problem in the content)");
    return 1;
  }
  return 0;
}

// In a browser page the browser calls each frame and paces them, after
// this function has returned: the run goes with the frames, and ends
// (written, flushed and closed) after its last frame.
void RunInPage(const RunOptions& o, std::unique_ptr<PlayRun> owned) {
  std::shared_ptr<PlayRun> run(std::move(owned));
  SetProbedWorld(run->world.get());
  run->window->RunBrowserFrames([o, run, frame = int64_t{0}](double seconds) mutable {
    World& world = *run->world;
    if (RunIsOver(o, world, frame) || run->window->Poll(world.GetInput()).closeRequested) {
      SetProbedWorld(nullptr);
      FinishRun(o, *run);
      log::Info("The run is over");
      return false;
    }
    ++frame;
    if (Autoplay* bot = run->Bot()) bot->BeforeFrame();
    world.Frame(seconds);
    run->window->Render(&world);
    run->window->Present();
    return true;
  });
}

// The process-wide settings a run starts from: the log, the pretended
// device and the sound.
void ApplyRunSettings(const RunOptions& o) {
  log::SetLevel(o.logLevel);
  // A game started from a terminal keeps it quiet: its commentary goes to
  // skyhoop.log, and the terminal hears of it only when asked (--log-level,
  // or --dev for a developer at work).
  log::SetTerminalLevel(o.logLevelGiven || o.dev ? o.logLevel : std::max(o.logLevel, LogLevel::Warning));
  if (o.memoryMB > 0) device::OverrideSystemMemoryMB(o.memoryMB);
  device::SetScreenSize(o.width, o.height);
  if (o.safeArea) device::SetSafeArea(*o.safeArea);
  audio::SetGlobalMute(o.mute);
  // Nobody hears a muted or headless run: no device, and no driver noise.
  audio::SetDeviceOff(o.mute || o.headless);
}

}  // namespace

int RunGame(const RunOptions& o) {
  ApplyRunSettings(o);
  if (!PrepareSaveDir(o.saveDir)) return 1;

  auto run = std::make_unique<PlayRun>(o);
  if (const int code = StartRun(o, *run); code >= 0) return code;
  if (run->window && GameWindow::FramesComeFromBrowser()) {
    RunInPage(o, std::move(run));
    return 0;
  }
  World& world = *run->world;
  if (run->window) {
    if (!RunWindowed(o, world, *run->window, run->Bot())) return 1;
    if (!o.screenshotFile.empty() && !SaveLastFrame(o, world, *run->window)) return 1;
  } else {
    RunHeadless(o, world, run->Bot());
  }
  return FinishRun(o, *run);
}

}  // namespace sky::app
