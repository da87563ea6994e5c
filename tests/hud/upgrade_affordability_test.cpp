// An upgrade panel dims and warns while its next step costs more than the
// wallet holds, follows the balance, and leaves a completed track alone.
#include "hud/upgrade_affordability.h"

#include <gtest/gtest.h>

#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

const Colour kBlue{0.1f, 0.5f, 0.9f, 1.0f};
const Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class UpgradeAffordabilityTest : public ::testing::Test {
 protected:
  UpgradeAffordabilityTest() {
    store::Close();
    SceneObject* canvas = world_.CreateObject("Canvas");
    canvas->Add<UICanvas>();
    SceneObject* panelObject = world_.CreateObject("Panel", canvas);
    panelObject->Add<UIRect>();
    image_ = panelObject->Add<UIImage>();
    image_->colour = kBlue;
    price_ = world_.CreateObject("Price", panelObject);
    price_->Add<UIRect>();
    cost_ = world_.CreateObject("Cost", price_)->Add<UIText>();
    cost_->colour = kWhite;
    cost_->text = "50";
    panel_ = panelObject->Add<UpgradeUIData>();
    panel_->upgradeIMG = image_;
    panel_->costTxt = cost_;
    look_ = panelObject->Add<UpgradeAffordability>();
    look_->panel = panel_;
  }
  ~UpgradeAffordabilityTest() override { store::Close(); }

  World world_;
  UIImage* image_ = nullptr;
  SceneObject* price_ = nullptr;
  UIText* cost_ = nullptr;
  UpgradeUIData* panel_ = nullptr;
  UpgradeAffordability* look_ = nullptr;
};

TEST_F(UpgradeAffordabilityTest, FollowsTheBalanceAndTheCost) {
  struct Step {
    int balance;
    const char* cost;
    bool dimmed;
  } steps[] = {
      {49, "50", true},   // one short
      {50, "50", false},  // exactly enough
      {50, "70", true},   // the next step costs more
      {0, "0", false},    // a free step
  };
  for (const Step& s : steps) {
    store::SetInt("cash", s.balance);
    cost_->SetText(s.cost);
    world_.Frames(1);
    EXPECT_EQ(look_->Unaffordable(), s.dimmed) << s.balance << " for " << s.cost;
    EXPECT_EQ(cost_->colour, s.dimmed ? look_->warningCostColour : kWhite);
    EXPECT_EQ(image_->colour, s.dimmed ? kBlue * look_->dimmedTint : kBlue);
  }
}

TEST_F(UpgradeAffordabilityTest, ACompletedTrackKeepsItsOwnLook) {
  store::SetInt("cash", 0);
  world_.Frames(1);
  ASSERT_TRUE(look_->Unaffordable());
  price_->SetActive(false);  // the maxed look hides the price
  world_.Frames(1);
  EXPECT_FALSE(look_->Unaffordable());
  EXPECT_EQ(image_->colour, kBlue);
}

}  // namespace
}  // namespace sky::test
