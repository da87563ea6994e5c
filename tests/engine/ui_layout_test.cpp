// UI layout: the canvas scale factor, rectangles under anchors and pivots
// on two screens, image fills and sliders.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/device.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace sky {
namespace {

// Puts the default screen back after each test.
class UILayoutTest : public ::testing::Test {
 protected:
  ~UILayoutTest() override { device::SetScreenSize(540, 960); }

  UICanvas* MakeCanvas(float heightWeight) {
    auto* c = world_.CreateObject("Canvas")->Add<UICanvas>();
    c->referenceSize = {1080.0f, 1920.0f};
    c->heightWeight = heightWeight;
    return c;
  }
  UIRect* MakeRect(SceneObject* parent, glm::vec2 lo, glm::vec2 hi, glm::vec2 pivot,
                   glm::vec2 offset, glm::vec2 size) {
    auto* r = world_.CreateObject("Rect", parent)->Add<UIRect>();
    r->minAnchor = lo;
    r->maxAnchor = hi;
    r->pivot = pivot;
    r->offset = offset;
    r->size = size;
    // The fields above are written directly, so the layout is applied here to give the rect its
    // place before any frame has run.
    r->ApplyLayout();
    return r;
  }

  World world_;
};

// Boxes are in pixels, with x and y at the lower-left corner.
void ExpectBox(const UIBox& box, float x, float y, float w, float h) {
  EXPECT_NEAR(box.x, x, 1e-3f);
  EXPECT_NEAR(box.y, y, 1e-3f);
  EXPECT_NEAR(box.width, w, 1e-3f);
  EXPECT_NEAR(box.height, h, 1e-3f);
}

// Width and height each give a ratio to the reference size, and the weight blends the two as
// powers. For 1080 by 2340 the ratios are 1 and 2340 / 1920 = 1.21875; at weight 0.5 the result is
// the square root of their product, about 1.104.
TEST_F(UILayoutTest, ScaleFactorBlendsWidthAndHeight) {
  struct Case {
    int w, h;
    float weight, expected;
  } cases[] = {
      {1080, 1920, 0.5f, 1.0f},        // the reference screen
      {540, 960, 0.5f, 0.5f},          // half of it either way
      {1080, 2340, 0.0f, 1.0f},        // taller: width decides
      {1080, 2340, 1.0f, 1.21875f},    // taller: height decides
      {1080, 2340, 0.5f, 1.1039701f},  // the geometric mean of the two
  };
  UICanvas* canvas = MakeCanvas(0.0f);
  for (const Case& c : cases) {
    device::SetScreenSize(c.w, c.h);
    canvas->heightWeight = c.weight;
    EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f) << c.w << "x" << c.h << " " << c.weight;
    // Canvas size and scale must multiply back to the screen: at about 1.104 the canvas is some
    // 978 units wide, which gives 1080 pixels.
    EXPECT_NEAR(canvas->Size().x * canvas->ScaleFactor(), static_cast<float>(c.w), 1e-2f);
  }
}

// Fitting takes the smaller of the two ratios, so the whole reference box stays on the screen. At
// 540 by 1300 these are 0.5 and 0.677, giving 0.5 and a canvas of 1080 by 2600 units.
TEST_F(UILayoutTest, AFittedCanvasKeepsItsReferenceBoxOnEveryScreen) {
  struct Case {
    int w, h;
    float expected;  // pixels per canvas unit
    glm::vec2 reference;
  } cases[] = {
      {540, 960, 0.5f, {1080, 1920}},    // the reference shape
      {540, 1300, 0.5f, {1080, 1920}},   // taller: the width limits
      {1080, 1920, 1.0f, {1080, 1920}},  // the reference itself
      {900, 960, 0.5f, {1080, 1920}},    // wider but portrait: the height limits
      {960, 540, 0.5f, {1920, 1080}},    // landscape: the landscape box
      {2560, 1080, 1.0f, {1920, 1080}},  // ultra-wide: the height limits
  };
  // The weight of 0.5 must have no effect once fitting is on: blending at 540 by 1300 would give
  // about 0.58 instead of 0.5.
  UICanvas* canvas = MakeCanvas(0.5f);
  canvas->fitInside = true;
  canvas->landscapeReferenceSize = {1920.0f, 1080.0f};
  for (const Case& c : cases) {
    device::SetScreenSize(c.w, c.h);
    EXPECT_NEAR(canvas->ScaleFactor(), c.expected, 1e-5f) << c.w << "x" << c.h;
    EXPECT_EQ(canvas->ActiveReferenceSize(), c.reference) << c.w << "x" << c.h;
    // The canvas may be larger than the box on one axis but never smaller, apart from rounding.
    EXPECT_GE(canvas->Size().x, c.reference.x - 1e-2f);
    EXPECT_GE(canvas->Size().y, c.reference.y - 1e-2f);
  }
  // Without a landscape box the portrait one is fitted, however small.
  canvas->landscapeReferenceSize = {0.0f, 0.0f};
  device::SetScreenSize(960, 540);
  // The ratios are 960 / 1080 and 540 / 1920, and the height gives the smaller one.
  EXPECT_NEAR(canvas->ScaleFactor(), 540.0f / 1920.0f, 1e-5f);
}

TEST_F(UILayoutTest, RectsFollowAnchorsAndPivotsOnTwoScreens) {
  device::SetScreenSize(1080, 1920);
  UICanvas* canvas = MakeCanvas(0.0f);
  SceneObject* root = &canvas->Object();
  // Top-right corner, pivot on its own top-right corner, pulled inwards.
  UIRect* corner = MakeRect(root, {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
  // The bottom half of the screen with a 20-unit margin all round.
  UIRect* band = MakeRect(root, {0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
  // Inside the corner, at its lower-left, offset by 10.
  UIRect* inner = MakeRect(&corner->Object(), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50});
  world_.Frames(1);
  // The pivot lands at {1080 - 20, 1920 - 30} = {1060, 1890}, and taking off the size of 200 by
  // 100 gives the lower-left corner.
  ExpectBox(corner->ScreenBox(), 860, 1790, 200, 100);
  // The anchors span 1080 by 960 units, and the size is added to that span, so -40 leaves 1040 by
  // 920 around the same centre.
  ExpectBox(band->ScreenBox(), 20, 20, 1040, 920);
  // The parent's box starts at {860, 1790}, and the offset of 10 counts from there.
  ExpectBox(inner->ScreenBox(), 870, 1800, 50, 50);

  // Half the pixels, a taller shape: 1080 x 2340 canvas units at 0.5.
  device::SetScreenSize(540, 1170);
  world_.Frames(1);
  // In canvas units the corner now starts at {860, 2210}, since it hangs from the top at 2340;
  // half of that is {430, 1105}.
  ExpectBox(corner->ScreenBox(), 430, 1105, 100, 50);
  // The height is half of 2340 less 40, so 1130 units or 565 pixels, while the margin of 20 units
  // becomes 10 pixels.
  ExpectBox(band->ScreenBox(), 10, 10, 520, 565);
  ExpectBox(inner->ScreenBox(), 435, 1110, 25, 25);
  const glm::vec2 centre = corner->ScreenCentre();
  EXPECT_NEAR(centre.x, 480.0f / 540.0f, 1e-5f);
  // The box's middle is at pixel {480, 1130} counted from the bottom, and the fraction is turned
  // to count from the top.
  EXPECT_NEAR(centre.y, 1.0f - 1130.0f / 1170.0f, 1e-5f);
}

TEST_F(UILayoutTest, ScaleAboveARectScalesItsScreenBoxAboutThePivot) {
  device::SetScreenSize(1080, 1920);
  UICanvas* canvas = MakeCanvas(0.0f);
  UIRect* panel =
      MakeRect(&canvas->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  UIRect* child = MakeRect(&panel->Object(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100});
  panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1.0f});
  // The pivot is the panel's centre at {540, 960}, which stays put while 400 by 200 shrinks to 200
  // by 100. No frame runs between the scaling and this read.
  ExpectBox(panel->ScreenBox(), 440, 910, 200, 100);
  // The child sits on the panel's lower-left corner, so it moves in with that corner and is halved
  // as well.
  ExpectBox(child->ScreenBox(), 440, 910, 50, 50);
}

TEST_F(UILayoutTest, LayoutMovesTheTransformOnlyWhenItsResultChanges) {
  UICanvas* canvas = MakeCanvas(0.0f);
  UIRect* rect = MakeRect(&canvas->Object(), {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 10});
  // Local positions are in canvas units, so the screen's scale does not enter into them.
  EXPECT_EQ(rect->GetTransform().LocalPosition(), glm::vec3(100, 50, 0));
  // A motion that moves the object is left alone...
  rect->GetTransform().SetLocalPosition({300, 300, 5});
  world_.Frames(2);
  EXPECT_EQ(rect->GetTransform().LocalPosition(), glm::vec3(300, 300, 5));
  // ...until the layout itself changes; depth is kept.
  rect->SetOffset({120, 60});
  // The setter lays the rect out at once, without a frame, and replaces x and y only.
  EXPECT_EQ(rect->GetTransform().LocalPosition(), glm::vec3(120, 60, 5));
}

// The frame's pass reaches every tree once, whichever of its canvases are
// enabled; fields set directly (not through the setters) are picked up.
TEST_F(UILayoutTest, TheFramePassReachesRectsUnderAnyMixOfCanvases) {
  device::SetScreenSize(1080, 1920);
  // Two canvases on one object, the first of them disabled.
  UICanvas* pair = MakeCanvas(0.0f);
  pair->SetEnabled(false);
  // The pass has to look past the disabled first canvas to this one, or the rect under the pair
  // would not be laid out.
  pair->Object().Add<UICanvas>()->referenceSize = {1080.0f, 1920.0f};
  UIRect* underPair = MakeRect(&pair->Object(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  // A canvas under a disabled one.
  UICanvas* outer = MakeCanvas(0.0f);
  outer->SetEnabled(false);
  auto* inner = world_.CreateObject("Inner", &outer->Object())->Add<UICanvas>();
  inner->referenceSize = {1080.0f, 1920.0f};
  UIRect* underInner = MakeRect(&inner->Object(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  // A disabled stretched rect still shapes the rect inside it.
  UICanvas* plain = MakeCanvas(0.0f);
  UIRect* frame = MakeRect(&plain->Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0}, {-80, -120});
  frame->SetEnabled(false);
  UIRect* insideFrame = MakeRect(&frame->Object(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
  world_.Frames(1);
  // The frame measures 1080 - 80 by 1920 - 120, and the inner rect hangs from its top-right
  // corner. Had the disabled rect been skipped as a parent, the result would be {1080, 1920}.
  EXPECT_EQ(insideFrame->GetTransform().LocalPosition(), glm::vec3(1000, 1800, 0));
  // Writing the field places nothing by itself, so the new positions can only come from the next
  // frame.
  for (UIRect* r : {underPair, underInner, insideFrame}) r->offset += glm::vec2(7, 9);
  world_.Frames(1);
  EXPECT_EQ(underPair->GetTransform().LocalPosition(), glm::vec3(7, 9, 0));
  EXPECT_EQ(underInner->GetTransform().LocalPosition(), glm::vec3(7, 9, 0));
  EXPECT_EQ(insideFrame->GetTransform().LocalPosition(), glm::vec3(1007, 1809, 0));
}

// After quiet frames (which place nothing), each kind of change the layout
// reads is still noticed by the next frame.
struct QuietChange {
  const char* label;
  // A change gets the disabled parent rect, the rect under test inside it, and a 200 by 200 rect
  // elsewhere on the same canvas.
  std::function<void(UIRect& frame, UIRect& inside, UIRect& other)> change;
  glm::vec3 expected;  // where `inside` is then
};

TEST_F(UILayoutTest, AChangeAfterQuietFramesIsLaidOutByTheNextFrame) {
  device::SetScreenSize(1080, 1920);
  // Each expected place follows from the top-right corner of whatever rect is then above. With a
  // size of {-280, -320} the parent is 800 by 1600. With a reference width of 540 the scale
  // becomes 2 and the canvas 540 by 960, which leaves 460 by 840 inside the margin.
  const QuietChange cases[] = {
      {"its own offset written directly", [](UIRect&, UIRect& in, UIRect&) { in.offset = {-5, -6}; },
       {995, 1794, 0}},
      {"a disabled parent's margin written directly",
       [](UIRect& f, UIRect&, UIRect&) { f.size = {-280, -320}; }, {800, 1600, 0}},
      {"moved under another rect",
       [](UIRect&, UIRect& in, UIRect& o) { in.Object().SetParent(&o.Object(), false); },
       {200, 200, 0}},
      {"the parent's rect removed and a plain transform left",
       [this](UIRect& f, UIRect&, UIRect&) { world_.Destroy(&f); }, {0, 0, 0}},
      {"the canvas's reference size written directly",
       [](UIRect&, UIRect& in, UIRect&) { in.Canvas()->referenceSize = {540, 960}; }, {460, 840, 0}},
      {"its offset written after an object elsewhere came and went",
       [this](UIRect&, UIRect& in, UIRect&) {
         world_.Destroy(world_.CreateObject("Spark"));
         // The frames in between let the layout settle again after the passing object, so the
         // write that follows has to be noticed by itself.
         world_.Frames(2);
         in.offset = {-5, -6};
       },
       {995, 1794, 0}},
      {"its parent's object deactivated and its own moved back in",
       [](UIRect& f, UIRect& in, UIRect& o) {
         f.Object().SetActive(false);
         in.Object().SetParent(&o.Object(), false);
       },
       {200, 200, 0}},
  };
  for (const QuietChange& c : cases) {
    UICanvas* canvas = MakeCanvas(0.0f);
    UIRect* frame = MakeRect(&canvas->Object(), {0, 0}, {1, 1}, {0, 0}, {0, 0}, {-80, -120});
    frame->SetEnabled(false);
    UIRect* inside = MakeRect(&frame->Object(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    UIRect* other = MakeRect(&canvas->Object(), {0, 0}, {0, 0}, {0, 0}, {50, 50}, {200, 200});
    // The first of these frames may still place things; the later ones have nothing to do.
    world_.Frames(3);
    // This confirms the common starting place; no case expects the same place at the end, so a
    // change that went unnoticed cannot pass.
    EXPECT_EQ(inside->GetTransform().LocalPosition(), glm::vec3(1000, 1800, 0)) << c.label;
    c.change(*frame, *inside, *other);
    world_.Frames(2);
    EXPECT_EQ(inside->GetTransform().LocalPosition(), c.expected) << c.label;
    // The cases share one world, so the canvas and all below it are removed before the next case
    // builds its own.
    world_.Destroy(&canvas->Object());
    world_.Frames(1);
  }
}

TEST_F(UILayoutTest, FillAmountIsClampedToZeroToOne) {
  auto* image = world_.CreateObject("Bar")->Add<UIImage>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in, out;
  } cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.5f, 1.0f}, {nan, 0.0f}};
  for (const auto& c : cases) {
    image->SetFillAmount(c.in);
    EXPECT_EQ(image->fillAmount, c.out) << c.in;
  }
  // Written past the setter, it still reads within range.
  image->fillAmount = 3.0f;
  // The field itself still holds 3, so code that needs the range has to go through this getter.
  EXPECT_EQ(image->FillAmount(), 1.0f);
}

// In these coordinates y grows upwards. A linear fill of 0.3 from the right covers x from 0.7 to
// 1, so 0.8 is in and 0.6 is not. A radial half sweep from the right, clockwise, goes down first
// and covers the lower half.
TEST_F(UILayoutTest, FillCoversThePartNearItsOrigin) {
  auto* image = world_.CreateObject("Fill")->Add<UIImage>();
  const struct {
    UIFillMethod method;
    UIFillOrigin origin;
    bool clockwise;
    float amount;
    glm::vec2 uv;
    bool filled;
  } cases[] = {
      {UIFillMethod::Whole, UIFillOrigin::Left, true, 0.0f, {0.9f, 0.9f}, true},
      {UIFillMethod::Horizontal, UIFillOrigin::Left, true, 0.3f, {0.2f, 0.5f}, true},
      {UIFillMethod::Horizontal, UIFillOrigin::Left, true, 0.3f, {0.4f, 0.5f}, false},
      {UIFillMethod::Horizontal, UIFillOrigin::Left, true, 0.0f, {0.0f, 0.5f}, false},
      {UIFillMethod::Horizontal, UIFillOrigin::Right, true, 0.3f, {0.8f, 0.5f}, true},
      {UIFillMethod::Horizontal, UIFillOrigin::Right, true, 0.3f, {0.6f, 0.5f}, false},
      {UIFillMethod::Vertical, UIFillOrigin::Bottom, true, 0.5f, {0.5f, 0.4f}, true},
      {UIFillMethod::Vertical, UIFillOrigin::Top, true, 0.5f, {0.5f, 0.4f}, false},
      // A quarter sweep from the top, clockwise, covers the upper right.
      {UIFillMethod::Radial, UIFillOrigin::Top, true, 0.25f, {0.75f, 0.75f}, true},
      {UIFillMethod::Radial, UIFillOrigin::Top, true, 0.25f, {0.25f, 0.75f}, false},
      {UIFillMethod::Radial, UIFillOrigin::Top, false, 0.25f, {0.25f, 0.75f}, true},
      {UIFillMethod::Radial, UIFillOrigin::Right, true, 0.5f, {0.5f, 0.2f}, true},
      {UIFillMethod::Radial, UIFillOrigin::Right, true, 0.5f, {0.5f, 0.8f}, false},
      {UIFillMethod::Radial, UIFillOrigin::Top, true, 1.0f, {0.25f, 0.75f}, true},
      {UIFillMethod::Radial, UIFillOrigin::Top, true, 0.0f, {0.75f, 0.75f}, false},
  };
  // One image serves all the cases, so each of them sets every fill field and nothing is left from
  // the one before.
  for (const auto& c : cases) {
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->SetFillAmount(c.amount);
    EXPECT_EQ(image->IsFilledAt(c.uv), c.filled)
        << static_cast<int>(c.method) << " " << static_cast<int>(c.origin) << " " << c.amount
        << " at " << c.uv.x << "," << c.uv.y;
  }
}

class UISliderTest : public UILayoutTest {
 protected:
  UISliderTest() {
    canvas_ = MakeCanvas(0.0f);
    track_ =
        MakeRect(&canvas_->Object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40});
    // The fill has no width of its own, so its width comes from its anchors alone. The handle
    // below has a fixed 20 units and is moved by its anchors.
    fill_ = MakeRect(&track_->Object(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    handle_ = MakeRect(&track_->Object(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {20, 0});
    slider_ = track_->Object().Add<UISlider>();
    slider_->maxValue = 10.0f;
    slider_->fillRect = fill_;
    slider_->handleRect = handle_;
    // The listener is added after the setup, and it stores the value it is given, not the one that
    // was asked for.
    slider_->OnValueChanged.Add([this](float v) { changes_.push_back(v); });
  }
  UICanvas* canvas_;
  UIRect* track_;
  UIRect* fill_;
  UIRect* handle_;
  UISlider* slider_;
  std::vector<float> changes_;
};

TEST_F(UISliderTest, FillAndHandleFollowTheNormalisedValue) {
  slider_->SetValue(2.5f);
  EXPECT_EQ(slider_->NormalizedValue(), 0.25f);
  EXPECT_EQ(fill_->minAnchor.x, 0.0f);
  EXPECT_EQ(fill_->maxAnchor.x, 0.25f);
  EXPECT_EQ(fill_->maxAnchor.y, 1.0f);  // the other axis keeps its anchors
  EXPECT_EQ(handle_->minAnchor.x, 0.25f);
  EXPECT_EQ(handle_->maxAnchor.x, 0.25f);
  // A quarter of the 400-unit track is 100 units, turned into pixels by the canvas scale.
  EXPECT_NEAR(fill_->ScreenBox().width, 100.0f * canvas_->ScaleFactor(), 1e-3f);

  slider_->SetValue(2.5f);  // no change, no event
  // The value is held to the range before it is stored and reported, so the event carries 10 and
  // not 25.
  slider_->SetValue(25.0f);
  EXPECT_EQ(slider_->Value(), 10.0f);
  EXPECT_EQ(fill_->maxAnchor.x, 1.0f);
  slider_->SetValue(-1.0f);
  // Four calls give three events, since the repeated 2.5 changes nothing.
  EXPECT_EQ(changes_, (std::vector<float>{2.5f, 10.0f, 0.0f}));

  slider_->direction = UISliderDirection::RightToLeft;
  // The direction is a plain field, so the anchors are checked only after a value has been set.
  // From the right, 0.25 fills 0.75 to 1 and puts the handle at 0.75.
  slider_->SetNormalizedValue(0.25f);
  EXPECT_EQ(fill_->minAnchor.x, 0.75f);
  EXPECT_EQ(fill_->maxAnchor.x, 1.0f);
  EXPECT_EQ(handle_->minAnchor.x, 0.75f);
}

TEST_F(UISliderTest, AnEmptyRangeReadsAsZero) {
  slider_->minValue = 5.0f;
  slider_->maxValue = 5.0f;
  slider_->SetValue(7.0f);
  EXPECT_EQ(slider_->Value(), 5.0f);
  // With equal limits the usual fraction would be 0 divided by 0, so this case needs an answer of
  // its own; it also keeps NaN out of the anchors.
  EXPECT_EQ(slider_->NormalizedValue(), 0.0f);
  EXPECT_EQ(fill_->maxAnchor.x, 0.0f);
}

}  // namespace
}  // namespace sky
