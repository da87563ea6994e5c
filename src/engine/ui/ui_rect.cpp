// UIRect: anchored layout within the parent's rectangle, and where the
// rectangle lands on screen.
#include <algorithm>

#include "engine/ui/ui_system.h"

namespace sky {

// Places a rectangle within its parent's box and works out where it lands on screen. The local
// origin is the pivot: Place moves the transform to the pivot's spot in the parent, and BoxWithin
// describes the box around it. Boxes are computed on demand and not stored. The layout pass hands
// the parent's box down through LayOutWithin, while the setters and OnEnabled look it up through
// ParentBox.
SKY_COMPONENT(UIRect)

namespace {

// NaN fails these comparisons, so it is reported as out of range too.
bool InUnitRange(glm::vec2 v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; }

}  // namespace

void UIRect::Describe(Schema<UIRect>& s) {
  s.Field("minAnchor", &UIRect::minAnchor);
  s.Field("maxAnchor", &UIRect::maxAnchor);
  s.Field("pivot", &UIRect::pivot);
  s.Field("offset", &UIRect::offset);
  s.Field("size", &UIRect::size);
  s.Validate([](const UIRect& r, const auto& report) {
    if (!InUnitRange(r.minAnchor)) report("minAnchor", "expected two numbers from 0 to 1");
    if (!InUnitRange(r.maxAnchor)) report("maxAnchor", "expected two numbers from 0 to 1");
    if (r.minAnchor.x > r.maxAnchor.x || r.minAnchor.y > r.maxAnchor.y)
      report("maxAnchor", "expected an anchor at or beyond minAnchor on both axes");
  });
}

// The setters place the rectangle at once; a direct write to a field shows in the transform only
// at the next layout.
void UIRect::SetMinAnchor(glm::vec2 anchor) {
  minAnchor = anchor;
  ApplyLayout();
}
void UIRect::SetMaxAnchor(glm::vec2 anchor) {
  maxAnchor = anchor;
  ApplyLayout();
}
void UIRect::SetPivot(glm::vec2 value) {
  pivot = value;
  ApplyLayout();
}
void UIRect::SetOffset(glm::vec2 value) {
  offset = value;
  ApplyLayout();
}
void UIRect::SetSize(glm::vec2 value) {
  size = value;
  ApplyLayout();
}

UICanvas* UIRect::Canvas() const { return Object().GetInParents<UICanvas>(); }

// The parent's rectangle in the parent's own space: a laid-out parent's
// box, the canvas itself, or a point at the origin of a plain transform.
UIBox UIRect::ParentBox() const {
  const SceneObject* parent = Object().Parent();
  if (!parent) return {};
  if (const UICanvas* canvas = parent->Get<UICanvas>()) {
    const glm::vec2 s = canvas->Size();
    return {0.0f, 0.0f, s.x, s.y};
  }
  // LocalBox asks for its own parent's box in turn, so this climbs until it meets a canvas or a
  // plain transform.
  if (const UIRect* rect = parent->Get<UIRect>()) return rect->LocalBox();
  return {};
}

glm::vec2 UIRect::Size() const {
  const UIBox box = LocalBox();
  return {box.width, box.height};
}

UIBox UIRect::LocalBox() const {
  if (const UICanvas* canvas = Object().Get<UICanvas>()) {
    const glm::vec2 s = canvas->Size();
    return {0.0f, 0.0f, s.x, s.y};
  }
  return BoxWithin(ParentBox());
}

UIBox UIRect::BoxWithin(const UIBox& parent) const {
  // size is added to the span between the anchors: anchors 0 to 1 in a parent 800 wide with size
  // -40 give 760, and pivot 0.5 puts the left edge at -380. With equal anchors, size is the whole
  // extent.
  const glm::vec2 s = (maxAnchor - minAnchor) * glm::vec2(parent.width, parent.height) + size;
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void UIRect::ApplyLayout() {
  if (Object().Get<UICanvas>()) return;  // the canvas is placed by the screen
  Place(ParentBox());
}

// Uses the box the caller already has, which spares each rectangle the climb through ParentBox.
UIBox UIRect::LayOutWithin(const UIBox& parentBox) {
  if (Enabled()) Place(parentBox);
  return BoxWithin(parentBox);
}

void UIRect::Place(const UIBox& parent) {
  const glm::vec2 origin(parent.x, parent.y);
  const glm::vec2 extent(parent.width, parent.height);
  const glm::vec2 low = origin + minAnchor * extent;
  const glm::vec2 high = origin + maxAnchor * extent;
  const glm::vec2 target = low + (high - low) * pivot + offset;
  // An unchanged target is not written again, as that would mark the whole subtree's matrices
  // stale. It also means a position set on the transform by other code stays until the target
  // changes.
  if (hasLaidOut_ && target == laidOut_) return;
  hasLaidOut_ = true;
  laidOut_ = target;
  Transform& t = GetTransform();
  t.SetLocalPosition({target.x, target.y, t.LocalPosition().z});
}

UIBox UIRect::ScreenBox() const {
  const UIBox local = LocalBox();
  const UICanvas* canvas = Canvas();
  const Transform& t = GetTransform();
  glm::vec2 lo(0.0f), hi(0.0f);
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the right side and bit 1 the top. All four corners are needed because a
    // rotated rectangle can have its extremes at any of them.
    const glm::vec3 corner(local.x + ((i & 1) ? local.width : 0.0f),
                           local.y + ((i & 2) ? local.height : 0.0f), 0.0f);
    const glm::vec3 world = t.TransformPoint(corner);
    const glm::vec2 p = canvas ? canvas->ToPixels(world) : glm::vec2(world);
    // The first corner starts the bounds; starting from zero would stretch the box to the screen's
    // origin.
    lo = i == 0 ? p : glm::min(lo, p);
    hi = i == 0 ? p : glm::max(hi, p);
  }
  // A negative size (margins wider than the anchors) has no area.
  if (local.width <= 0.0f || local.height <= 0.0f) return {lo.x, lo.y, 0.0f, 0.0f};
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 UIRect::ScreenCentre() const { return UISystem::PixelsToPress(ScreenBox().Centre()); }

// Layout does not move a disabled rectangle, so it catches up here.
void UIRect::OnEnabled() { ApplyLayout(); }

}  // namespace sky
