// The streak label on screen: the tutorial's first guided tap lands in the
// slam window, the streak rises and the label reads x2, flashing the
// character's right-timing colour before it settles on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bounce/player.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kTutorialScene = 1;

int ToByte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

bool Calls(const UIButton& button, const char* method) {
  for (const WiredCall& call : button.OnClick.Wired())
    if (call.method && call.method->name == method) return true;
  return false;
}

class MultiplierLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CTest runs everything with the dummy driver, which cannot draw.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    store::Close();  // a fresh save: the tutorial still teaches the tap
    WindowSettings settings;
    settings.surface = SurfaceKind::Offscreen;
    settings.contentDir = SKYHOOP_SOURCE_DIR "/content";
    std::string error;
    window_ = GameWindow::Open(settings, error);
    ASSERT_NE(window_, nullptr) << error;
    WorldOptions options;
    options.contentDir = SKYHOOP_SOURCE_DIR "/content";
    world_ = std::make_unique<World>(options);
    ASSERT_TRUE(world_->LoadSceneNow(kTutorialScene, &error)) << error;
  }
  void TearDown() override {
    world_.reset();
    window_.reset();
    store::Close();
  }

  template <class Pred>
  bool RunUntil(Pred pred, int maxFrames) {
    for (int i = 0; i < maxFrames && !pred(); ++i) world_->Frame(kFrame);
    return pred();
  }
  // Presses the start control where it shows, as a finger would.
  bool PressStart() {
    glm::vec2 at{-1.0f};
    const bool shown = RunUntil(
        [&] {
          for (const UIButtonView& view : ui::VisibleButtons())
            if (const UIButton* b = view.button.Get(); b && view.finishedShowing && view.reachable && Calls(*b, "StartRound")) {
              at = view.centre;
              return true;
            }
          return false;
        },
        600);
    if (!shown) return false;
    world_->GetInput().QueuePress(at);
    world_->Frame(kFrame);
    return true;
  }
  // Draws the world and counts the pixels of the label's rectangle that
  // show `colour` (within a few steps per channel).
  int LabelPixelsOf(const UIText& label, const Colour& colour) {
    window_->Render(world_.get());
    window_->Capture(picture_);
    window_->Present();
    const UIBox box = label.Object().Get<UIRect>()->ScreenBox();
    int count = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y)
      for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
        if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) continue;
        // The box counts from the bottom, the picture's rows from the top.
        const size_t i = (static_cast<size_t>(picture_.height - 1 - y) * picture_.width + x) * 4;
        if (std::abs(picture_.rgba[i] - ToByte(colour.r)) <= 4 && std::abs(picture_.rgba[i + 1] - ToByte(colour.g)) <= 4 &&
            std::abs(picture_.rgba[i + 2] - ToByte(colour.b)) <= 4)
          ++count;
      }
    return count;
  }

  std::unique_ptr<GameWindow> window_;
  std::unique_ptr<World> world_;
  Picture picture_;
};

bool SameColour(const Colour& a, const Colour& b) {
  return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
}

TEST_F(MultiplierLabelTest, AStreakRiseShowsX2InTheRightTimingColour) {
  Player* player = world_->FindInScenes<Player>();
  ASSERT_NE(player, nullptr);
  UIText* label = player->multiplierText.Get();
  ASSERT_NE(label, nullptr) << "the character's streak label is not wired";
  const Colour right = player->rightMulitplierColor;
  const Colour settled = label->colour;
  ASSERT_FALSE(SameColour(right, settled)) << "the flash would not show";

  ASSERT_TRUE(PressStart()) << "no start control showed";
  // The tutorial stops time at the top of a bounce and waits for the tap.
  ASSERT_TRUE(RunUntil([&] { return player->tutorialCanTap && clock::Scale() == 0.0f; }, 900));
  EXPECT_EQ(LabelPixelsOf(*label, right), 0) << "the label shows before any streak";

  world_->GetInput().QueuePress({0.5f, 0.6f});
  // The flash reaches the right-timing colour for a frame, halfway through.
  ASSERT_TRUE(RunUntil([&] { return SameColour(label->colour, right); }, 60));
  EXPECT_EQ(player->GetCurMultiplier(), 2);
  EXPECT_EQ(label->Text(), "x2");
  EXPECT_GT(LabelPixelsOf(*label, right), 300) << "x2 is not drawn in the flash colour";

  // Then it settles back on the label's own colour.
  ASSERT_TRUE(RunUntil([&] { return SameColour(label->colour, settled); }, 60));
  EXPECT_EQ(LabelPixelsOf(*label, right), 0);
  EXPECT_GT(LabelPixelsOf(*label, settled), 300);
}

}  // namespace
}  // namespace sky
