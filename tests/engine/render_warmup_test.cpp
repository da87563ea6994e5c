// The programs' warm-up draws, at a window's start and one a frame after,
// leave every frame's picture as it would be without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/window/sdl_video.h"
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

// The frames below prove something only if the warm-up draws show where
// they land. Each goes here onto a screen cleared to one colour: it draws
// into the lower left pixel and nowhere else. All show there but two: the
// shadow map's, drawn into the map, and the text's, whose glyph atlas is
// empty where it samples.
TEST(RenderWarmUpTest, EachWarmUpDrawLandsInTheLowerLeftPixelOnly) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowSettings settings;
  settings.width = 270;
  settings.height = 480;
  settings.surface = SurfaceKind::Offscreen;
  SdlVideo video;
  std::string error;
  ASSERT_TRUE(video.Open(settings, error)) << error;
  const glm::ivec2 size = video.DrawableSize();
  Renderer renderer;
  RendererSettings rs;
  rs.gles = video.Gles();
  rs.fontPath = SKYHOOP_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf";
  rs.warmUpInFrames = true;
  ASSERT_TRUE(renderer.Init(rs, error)) << error;
  // Rows are top first: the lower left pixel starts the last row.
  const size_t corner = size_t(size.y - 1) * size_t(size.x) * 4;
  std::vector<uint8_t> cleared, drawn;
  int steps = 0, shown = 0;
  for (;; ++steps) {
    renderer.DrawCleared(size);
    renderer.ReadPixels(size, cleared);
    if (!renderer.DrawNextWarmUp(size)) break;
    renderer.ReadPixels(size, drawn);
    ASSERT_EQ(cleared.size(), drawn.size());
    for (size_t i = 0; i < cleared.size(); i += 4) {
      if (i == corner || std::memcmp(&cleared[i], &drawn[i], 3) == 0) continue;
      FAIL() << "warm-up step " << steps << " drew at pixel " << i / 4;
    }
    shown += std::memcmp(&cleared[corner], &drawn[corner], 3) != 0;
  }
  EXPECT_EQ(shown, steps - 2) << "of " << steps << " warm-up draws";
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
