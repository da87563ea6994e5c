// DotsAnimation: the cycle of dots, an empty count, and stopping when
// disabled.
#include "hud/dots_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world.h"

namespace sky {
namespace {

class DotsAnimationTest : public ::testing::Test {
 protected:
  DotsAnimation* Make(int count) {
    SceneObject* o = world_.CreateObject("Loading");
    o->SetActive(false);  // set up first, as a loaded scene would be
    text_ = o->Add<UIText>();
    text_->text = "Loading";
    auto* dots = o->Add<DotsAnimation>();
    dots->dotsText = text_;
    dots->speed = 0.25f;  // 15 frames
    dots->dotsCount = count;
    o->SetActive(true);
    return dots;
  }
  // The texts seen, one per step, over this many frames.
  std::vector<std::string> Steps(int frames) {
    std::vector<std::string> seen;
    for (int i = 0; i < frames; ++i) {
      world_.Frames(1);
      if (i % 15 == 0) seen.push_back(text_->Text());
    }
    return seen;
  }

  World world_;
  UIText* text_ = nullptr;
};

TEST_F(DotsAnimationTest, CyclesThroughTheDotsAndStartsOver) {
  Make(3);
  EXPECT_EQ(text_->Text(), "");  // emptied when enabled
  EXPECT_EQ(Steps(90), (std::vector<std::string>{".", "..", "...", "", ".", ".."}));
}

TEST_F(DotsAnimationTest, ACountOfZeroKeepsTheTextEmpty) {
  Make(0);
  EXPECT_EQ(Steps(60), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(DotsAnimationTest, StopsWhenDisabledAndStartsAfreshWhenEnabled) {
  DotsAnimation* dots = Make(3);
  Steps(30);
  ASSERT_EQ(text_->Text(), "..");
  dots->Object().SetActive(false);
  world_.Frames(60);
  EXPECT_EQ(text_->Text(), "..");
  dots->Object().SetActive(true);
  EXPECT_EQ(text_->Text(), "");
  EXPECT_EQ(Steps(30), (std::vector<std::string>{".", ".."}));
}

}  // namespace
}  // namespace sky
