// What the command line asks of a run of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/log.h"

namespace sky::app {

struct RunOptions {
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  std::string saveDir;  // empty: the default save directory
  std::string contentDir = "content";
  uint64_t seed = 1;
  std::optional<int> scene;
  std::string tapsFile;
  std::string keysFile;
  std::string recordFile;
  int memoryMB = 0;
  LogLevel logLevel = LogLevel::Info;
  bool logLevelGiven = false;  // --log-level also sets what stderr shows
  // "" (off), "all" (controls and gameplay taps) or "controls".
  std::string autoplay;
  std::optional<int> rounds;
  int width = 540;  // window or offscreen size in pixels
  int height = 960;
  std::optional<glm::vec4> safeArea;  // x, y, w, h in pixels from the bottom left
  bool mute = false;
  std::string screenshotFile;
  // Take the screenshot at a moment of play instead of at the end:
  // "MOMENT" or "MOMENT+FRAMES" (see app/moment.h).
  std::string shotAt;
  // The development shortcuts (space pays cash, the easing preview).
  bool dev = false;
};

struct CheckOptions {
  std::string dir;  // empty: the content directory
};

struct EditOptions {
  std::string sceneFile;
  std::string command;  // a method name or its editor label; empty with --list
  std::vector<std::string> objects;
  bool list = false;  // print the commands each component offers instead
};

struct PrefsOptions {
  std::string action;  // list, get, set, clear
  std::string key;
  std::string value;
  bool forceInt = false;
  bool forceFloat = false;
  bool force = false;  // --int/--float also for a game key of the other type
  bool json = false;   // list as one JSON object
};

struct DifficultyOptions {
  int jobs = 0;  // 0: one per core
  bool markdown = false;
};

// $XDG_DATA_HOME/skyhoop, or ~/.local/share/skyhoop.
std::string DefaultSaveDir();

// Each returns the process exit code.
int RunGame(const RunOptions& options);
int RunCheck(const RunOptions& common, const CheckOptions& options);
int RunEdit(const RunOptions& common, const EditOptions& options);
int RunPrefs(const RunOptions& common, const PrefsOptions& options);
int RunDifficulty(const RunOptions& common, const DifficultyOptions& options);

}  // namespace sky::app
