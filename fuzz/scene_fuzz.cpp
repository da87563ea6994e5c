// A fuzz target for the content loader and the game behind it: each input
// is a scene file. It is built (the same build that `skyhoop check` runs),
// and when it loads it is played for a few seconds of headless frames with
// the bot at the controls. Anything the sanitizers or the fuzzer call a
// crash is a fault: bad content must end in a located error, never in a
// crash. Seeds: the shipped scenes (scripts/fuzz).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/autoplay.h"
#include "engine/content/content_library.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFuzzedScene = 2;  // a level: the level manager leaves it be
constexpr int kFrames = 240;

std::string g_content;  // a private copy of the shipped content
std::string g_scenePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const char* source = std::getenv("SKYHOOP_FUZZ_CONTENT");
  const fs::path from = source ? source : SKYHOOP_SOURCE_DIR "/content";
  const fs::path copy = fs::temp_directory_path() / ("skyhoop-fuzz-" + std::to_string(getpid()));
  fs::remove_all(copy);
  fs::copy(from, copy, fs::copy_options::recursive);
  g_content = copy.string();
  {
    sky::WorldOptions options;
    options.contentDir = g_content;
    sky::World world(options);
    if (world.SceneCount() > kFuzzedScene) g_scenePath = world.Content().ScenePath(kFuzzedScene);
  }
  if (g_scenePath.empty()) {
    std::fprintf(stderr, "scene_fuzz: %s has no scene %d to fuzz\n", g_content.c_str(), kFuzzedScene);
    std::exit(1);
  }
  std::atexit([] { fs::remove_all(g_content); });
  sky::log::SetQuiet(true);
  sky::log::SetLevel(sky::LogLevel::Error);
  sky::audio::SetGlobalMute(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_scenePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  sky::store::Close();  // a fresh memory store for every input
  sky::WorldOptions options;
  options.contentDir = g_content;
  sky::World world(options);
  if (!world.LoadSceneNow(kFuzzedScene)) return 0;  // rejected with its errors: fine
  sky::app::Autoplay bot(world, true);
  for (int frame = 0; frame < kFrames && !world.QuitRequested(); ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
  }
  return 0;
}
