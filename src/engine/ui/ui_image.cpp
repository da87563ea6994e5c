// UIImage: sprite, tint and the share of the image a fill shows.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace sky {

// Holds an image's sprite, tint and fill settings, and tells for any point of the image whether
// the fill covers it. IsFilledAt takes the point as 0..1 coordinates, reads the amount through
// FillAmount so that it is within range, and picks the test by fill method, leaving the radial
// sweep to RadialCovers.
SKY_COMPONENT(UIImage)

void UIImage::Describe(Schema<UIImage>& s) {
  s.Field("colour", &UIImage::colour);
  s.Field("sprite", &UIImage::sprite);
  s.Field("fillMethod", &UIImage::fillMethod);
  s.Field("fillOrigin", &UIImage::fillOrigin);
  s.Field("fillClockwise", &UIImage::fillClockwise);
  s.Field("fillAmount", &UIImage::fillAmount).Range(0.0f, 1.0f);
  s.Field("catchesPresses", &UIImage::catchesPresses);
  s.Method("SetFillAmount", &UIImage::SetFillAmount);
  s.Method("SetSprite", &UIImage::SetSprite);
  s.Validate([](const UIImage& image, const auto& report) {
    const bool sideways =
        image.fillOrigin == UIFillOrigin::Left || image.fillOrigin == UIFillOrigin::Right;
    if (image.fillMethod == UIFillMethod::Horizontal && !sideways)
      report("fillOrigin", "expected Left or Right for a horizontal fill");
    if (image.fillMethod == UIFillMethod::Vertical && sideways)
      report("fillOrigin", "expected Bottom or Top for a vertical fill");
  });
}

void UIImage::SetFillAmount(float amount) {
  // NaN is tested first because it fails both of clamp's comparisons and would come through
  // unchanged.
  fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

float UIImage::FillAmount() const {
  // The field is public: whatever was written there, draw within 0..1.
  return std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f);
}

void UIImage::SetSprite(const std::string& name) { sprite = name; }

namespace {

// Degrees counter-clockwise from the +x axis at which a radial sweep starts.
float OriginAngle(UIFillOrigin origin) {
  switch (origin) {
    case UIFillOrigin::Right:
      return 0.0f;
    case UIFillOrigin::Top:
      return 90.0f;
    case UIFillOrigin::Left:
      return 180.0f;
    case UIFillOrigin::Bottom:
      return 270.0f;
  }
  return 90.0f;
}

bool RadialCovers(glm::vec2 uv, UIFillOrigin origin, bool clockwise, float amount) {
  // The ends are settled before any angle is taken: at amount 0 a point exactly on the starting
  // ray has swept 0 degrees and would pass the last test.
  if (amount >= 1.0f) return true;
  if (amount <= 0.0f) return false;
  const glm::vec2 d = uv - glm::vec2(0.5f);
  const float angle = std::atan2(d.y, d.x) * 57.29578f;
  // With origin Top, clockwise and amount 0.25, the point (1, 0.5) has angle 0 and has swept 90 of
  // 90 degrees, so it is covered; (0.5, 0) has angle -90, has swept 180 and is not.
  float swept = clockwise ? OriginAngle(origin) - angle : angle - OriginAngle(origin);
  swept = std::fmod(swept, 360.0f);
  // fmod keeps the sign of its input, so -450 becomes -90 and needs one more turn to reach 270.
  if (swept < 0.0f) swept += 360.0f;
  return swept <= amount * 360.0f;
}

}  // namespace

bool UIImage::IsFilledAt(glm::vec2 uv) const {
  const float f = FillAmount();
  switch (fillMethod) {
    case UIFillMethod::Whole:
      return true;
    case UIFillMethod::Horizontal:
      // The test for f above 0 keeps an empty fill from covering the edge it starts at. Any origin
      // other than Right fills from the left.
      return fillOrigin == UIFillOrigin::Right ? uv.x >= 1.0f - f && f > 0.0f
                                               : uv.x <= f && f > 0.0f;
    case UIFillMethod::Vertical:
      return fillOrigin == UIFillOrigin::Top ? uv.y >= 1.0f - f && f > 0.0f : uv.y <= f && f > 0.0f;
    case UIFillMethod::Radial:
      return RadialCovers(uv, fillOrigin, fillClockwise, f);
  }
  return true;
}

}  // namespace sky
