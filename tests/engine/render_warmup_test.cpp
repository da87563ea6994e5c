// The programs' warm-up draws, at a window's start and one a frame after,
// leave every frame's picture as it would be without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/store.h"
#include "platform/window.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr int kFirstLevelScene = 2;
// More frames than there are warm-up draws, so the last frames are drawn
// with none left.
constexpr int kFrames = 28;

// The first level's first frames (its start screen, the character
// bouncing, shadows, fog and the UI), drawn in a window of its own.
std::vector<Picture> DrawFirstFrames(bool warmUp, std::string& error) {
  WindowSettings settings;
  settings.width = 270;
  settings.height = 480;
  settings.surface = SurfaceKind::Offscreen;
  settings.contentDir = SKYHOOP_SOURCE_DIR "/content";
  settings.warmUpPrograms = warmUp;
  std::unique_ptr<GameWindow> window = GameWindow::Open(settings, error);
  if (!window) return {};
  WorldOptions options;
  options.contentDir = settings.contentDir;
  World world(options);
  if (!world.LoadSceneNow(kFirstLevelScene, &error)) return {};
  std::vector<Picture> pictures(kFrames);
  for (Picture& picture : pictures) {
    world.Frame(1.0 / 60.0);
    window->Render(&world);
    window->Capture(picture);
    window->Present();
  }
  return pictures;
}

TEST(RenderWarmUpTest, FramesWithWarmUpDrawsLookTheSameAsWithout) {
  // CTest runs everything with the dummy driver, which cannot draw.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  store::Close();
  std::string error;
  const std::vector<Picture> plain = DrawFirstFrames(false, error);
  ASSERT_EQ(plain.size(), size_t(kFrames)) << error;
  const std::vector<Picture> warmed = DrawFirstFrames(true, error);
  ASSERT_EQ(warmed.size(), size_t(kFrames)) << error;
  for (int frame = 0; frame < kFrames; ++frame) {
    const Picture& a = plain[size_t(frame)];
    const Picture& b = warmed[size_t(frame)];
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    size_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    EXPECT_EQ(differing, 0u) << "frame " << frame;
  }
}

}  // namespace
}  // namespace sky
