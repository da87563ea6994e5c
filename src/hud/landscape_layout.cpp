// LandscapeLayout: swaps a rectangle's layout with the screen's shape.
#include "hud/landscape_layout.h"

#include "platform/device.h"
#include "platform/log.h"

namespace sky {

// Switches the UIRect on its object between two layouts: the one it had at begin, kept in
// portrait_, and the one in the public fields. Each frame compares the screen's shape with
// landscape_ and writes a layout only when they differ. OnBegin has to record the portrait values
// before it calls OnFrame, because on a wide screen that call already overwrites them.
SKY_COMPONENT(LandscapeLayout)

namespace {

bool InUnitRange(glm::vec2 v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; }

// A square screen counts as portrait.
bool ScreenIsWide() { return device::ScreenWidth() > device::ScreenHeight(); }

}  // namespace

void LandscapeLayout::Describe(Schema<LandscapeLayout>& s) {
  s.Field("minAnchor", &LandscapeLayout::minAnchor);
  s.Field("maxAnchor", &LandscapeLayout::maxAnchor);
  s.Field("pivot", &LandscapeLayout::pivot);
  s.Field("offset", &LandscapeLayout::offset);
  s.Field("size", &LandscapeLayout::size);
  s.Validate([](const LandscapeLayout& l, const auto& report) {
    if (!InUnitRange(l.minAnchor)) report("minAnchor", "expected two numbers from 0 to 1");
    if (!InUnitRange(l.maxAnchor)) report("maxAnchor", "expected two numbers from 0 to 1");
    if (l.minAnchor.x > l.maxAnchor.x || l.minAnchor.y > l.maxAnchor.y)
      report("maxAnchor", "expected an anchor at or beyond minAnchor on both axes");
  });
}

void LandscapeLayout::OnBegin() {
  const UIRect* rect = Object().Get<UIRect>();
  if (!rect) {
    log::Error("LandscapeLayout on \"{}\": no UIRect to lay out", Object().name);
    return;
  }
  portrait_ = {rect->minAnchor, rect->maxAnchor, rect->pivot, rect->offset, rect->size};
  OnFrame();
}

void LandscapeLayout::OnFrame() {
  // landscape_ starts false, so on a portrait screen nothing is written at first: the rectangle
  // already has that layout.
  if (ScreenIsWide() == landscape_) return;
  landscape_ = !landscape_;
  Apply(landscape_ ? Layout{minAnchor, maxAnchor, pivot, offset, size} : portrait_);
}

void LandscapeLayout::Apply(const Layout& layout) {
  UIRect* rect = Object().Get<UIRect>();
  if (!rect) return;
  rect->SetMinAnchor(layout.minAnchor);
  rect->SetMaxAnchor(layout.maxAnchor);
  rect->SetPivot(layout.pivot);
  rect->SetOffset(layout.offset);
  rect->SetSize(layout.size);
}

}  // namespace sky
