// The UI system: per-frame layout and the hit-test of the frame's press.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstring>

#include "engine/world_internals.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/ui_elements.h"

namespace sky {
namespace {

bool CatchesAt(const SceneObject& o, glm::vec2 pixel) {
  const UIRect* rect = o.Get<UIRect>();
  if (!rect || !rect->Enabled()) return false;
  const UIButton* button = o.Get<UIButton>();
  const UIImage* image = o.Get<UIImage>();
  const bool catches =
      (button && button->Enabled()) || (image && image->Enabled() && image->catchesPresses);
  return catches && rect->ScreenBox().Contains(pixel);
}

bool IsHiding(const SceneObject& o) {
  const UIElement* element = o.Get<UIElement>();
  return element && element->State() == UIElementState::Hiding;
}

// The first enabled button on the object or above it, up to the canvas.
UIButton* OwningButton(SceneObject& o) {
  for (SceneObject* at = &o; at; at = at->Parent()) {
    if (UIButton* b = at->Get<UIButton>(); b && b->Enabled()) return b;
    if (at->Get<UICanvas>()) break;
  }
  return nullptr;
}

// Has an area, and its centre lies on the screen.
bool IsOnScreen(const UIBox& box) {
  const glm::vec2 c = UISystem::PixelsToPress(box.Centre());
  return box.width > 0.0f && box.height > 0.0f && c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f &&
         c.y <= 1.0f;
}

}  // namespace

namespace ui_walk {

SceneObject* TopmostCatcher(SceneObject& o, glm::vec2 pixel) {
  if (!o.ActiveInHierarchy() || IsHiding(o)) return nullptr;
  for (size_t i = o.ChildCount(); i-- > 0;)
    if (SceneObject* hit = TopmostCatcher(*o.Child(i), pixel)) return hit;
  return CatchesAt(o, pixel) ? &o : nullptr;
}

}  // namespace ui_walk

UISystem* UISystem::Find() {
  World* world = World::TryCurrent();
  return world ? world->TryGetSystem<UISystem>() : nullptr;
}

void UISystem::AddCanvas(UICanvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end())
    canvases_.push_back(canvas);
  canvasesChanged_ = true;
}

void UISystem::RemoveCanvas(UICanvas* canvas) {
  std::erase(canvases_, canvas);
  canvasesChanged_ = true;
}

const std::vector<UICanvas*>& UISystem::CanvasesTopFirst() {
  // Later canvases of the same draw order draw over earlier ones. An
  // insertion sort keeps that order and, unlike a stable library sort,
  // needs no buffer: this runs every frame.
  sorted_.assign(canvases_.rbegin(), canvases_.rend());
  for (size_t i = 1; i < sorted_.size(); ++i) {
    UICanvas* c = sorted_[i];
    size_t j = i;
    for (; j > 0 && sorted_[j - 1]->drawOrder < c->drawOrder; --j) sorted_[j] = sorted_[j - 1];
    sorted_[j] = c;
  }
  return sorted_;
}

// Lays each canvas tree out once: a canvas below another enabled canvas is
// reached through that one's tree, and of several canvases on one object
// only the first enabled one walks it, so the cost stays linear in the
// objects however many canvases there are. A frame that changed nothing
// the layout reads (the usual frame) places nothing and walks no tree.
void UISystem::LayOutAll() {
  if (!canvasesChanged_ && !ChangedSinceLayout()) return;
  canvasesChanged_ = false;
  seen_.clear();
  seenRects_.clear();
  seenCanvases_.clear();
  screenWidth_ = device::ScreenWidth();
  screenHeight_ = device::ScreenHeight();
  for (UICanvas* canvas : canvases_) {
    if (!canvas->IsActiveAndEnabled() || !LeadsItsTree(*canvas)) continue;
    LayOutAndRecord(canvas->Object(), {});
  }
  // Placing only moves transforms: the records describe the tree as it is.
  treeAtLayout_ = WorldInternals::treeEpoch;
}

// The box `o` gives its children: a canvas's whole area, a rectangle's own
// box (a disabled one is not moved, but still shapes its children), or a
// point for a plain transform.
void UISystem::LayOutAndRecord(SceneObject& o, const UIBox& parentBox) {
  Seen& s = seen_.emplace_back();
  s.object = &o;
  s.parent = o.Parent();
  s.children = o.ChildCount();
  s.active = o.ActiveInHierarchy();
  if (!s.active) return;
  UIBox box{};
  s.canvas = o.Get<UICanvas>();
  UIRect* rect = s.canvas ? nullptr : o.Get<UIRect>();
  s.rect = rect;
  if (s.canvas) {
    s.canvasSize = s.canvas->Size();
    box = {0.0f, 0.0f, s.canvasSize.x, s.canvasSize.y};
    const UICanvas& c = *s.canvas;
    seenCanvases_.push_back({&c, c.referenceSize, c.landscapeReferenceSize, c.heightWeight, c.fitInside});
  } else if (rect) {
    s.rectFields = RectFields::Of(*rect);
    seenRects_.push_back({rect, s.rectFields});
    box = rect->LayOutWithin(parentBox);
  }
  // `s` may move as children are recorded: nothing reads it after here.
  for (size_t i = 0; i < o.ChildCount(); ++i) LayOutAndRecord(*o.Child(i), box);
}

bool UISystem::ChangedSinceLayout() {
  if (WorldInternals::treeEpoch != treeAtLayout_) {
    if (TreeChangedSinceLayout()) return true;
    // Something elsewhere changed (a pick-up freed, an effect made): the
    // records still hold, so the next check may take the quick way.
    treeAtLayout_ = WorldInternals::treeEpoch;
    return false;
  }
  if (device::ScreenWidth() != screenWidth_ || device::ScreenHeight() != screenHeight_) return true;
  for (const SeenCanvas& s : seenCanvases_) {
    const UICanvas& c = *s.canvas;
    if (c.referenceSize != s.referenceSize || c.landscapeReferenceSize != s.landscapeReferenceSize ||
        c.heightWeight != s.heightWeight || c.fitInside != s.fitInside)
      return true;
  }
  for (const SeenRect& s : seenRects_)
    if (!s.fields.SameAs(*s.rect)) return true;
  return false;
}

UISystem::RectFields UISystem::RectFields::Of(const UIRect& rect) {
  return {rect.minAnchor, rect.maxAnchor, rect.pivot, rect.offset, rect.size, rect.Enabled()};
}

bool UISystem::RectFields::SameOneByOne(const UIRect& rect) const {
  const auto same = [](const glm::vec2& a, const glm::vec2& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  return rect.Enabled() == enabled && same(rect.minAnchor, minAnchor) && same(rect.maxAnchor, maxAnchor) &&
         same(rect.pivot, pivot) && same(rect.offset, offset) && same(rect.size, size);
}

// Depth first, so a parent that lost a child (or was freed) is found
// before any record of what hung below it is looked at.
bool UISystem::TreeChangedSinceLayout() const {
  for (const Seen& s : seen_) {
    const SceneObject* o = s.object.Get();
    if (!o || o->Parent() != s.parent || o->ChildCount() != s.children ||
        o->ActiveInHierarchy() != s.active)
      return true;
    if (!s.active) continue;
    const UICanvas* canvas = o->Get<UICanvas>();
    if (canvas != s.canvas) return true;
    if (canvas) {
      if (canvas->Size() != s.canvasSize) return true;
      continue;
    }
    const UIRect* rect = o->Get<UIRect>();
    if (rect != s.rect) return true;
    if (rect && !s.rectFields.SameAs(*rect)) return true;
  }
  return false;
}

bool UISystem::LeadsItsTree(const UICanvas& canvas) {
  const SceneObject& o = canvas.Object();
  for (const auto& c : o.Components()) {
    if (c.get() == &canvas) break;
    if (const auto* other = detail::AsKind<UICanvas>(c.get()); other && other->IsActiveAndEnabled())
      return false;
  }
  for (const SceneObject* p = o.Parent(); p; p = p->Parent())
    for (const auto& c : p->Components())
      if (const auto* other = detail::AsKind<UICanvas>(c.get()); other && other->IsActiveAndEnabled())
        return false;
  return true;
}

UIButton* UISystem::ButtonAtPixel(glm::vec2 pixel) {
  for (UICanvas* canvas : CanvasesTopFirst()) {
    if (!canvas->IsActiveAndEnabled()) continue;
    SceneObject* hit = ui_walk::TopmostCatcher(canvas->Object(), pixel);
    if (!hit) continue;
    // Whatever caught the press hides everything below it.
    UIButton* button = OwningButton(*hit);
    return button && button->CanBeClicked() ? button : nullptr;
  }
  return nullptr;
}

const std::vector<UIButton*>& UISystem::ButtonsUnder(const UICanvas& canvas) {
  if (treeAtButtons_ != WorldInternals::treeEpoch) {
    treeAtButtons_ = WorldInternals::treeEpoch;
    buttonLists_ = 0;
  }
  for (size_t i = 0; i < buttonLists_; ++i)
    if (buttonsByCanvas_[i].canvas == &canvas) return buttonsByCanvas_[i].buttons;
  if (buttonLists_ == buttonsByCanvas_.size()) buttonsByCanvas_.emplace_back();
  CanvasButtons& list = buttonsByCanvas_[buttonLists_++];
  list.canvas = &canvas;
  list.buttons.clear();
  ui_walk::ForEachActive(canvas.Object(), [&](SceneObject& o) {
    if (UIButton* b = o.Get<UIButton>()) list.buttons.push_back(b);
  });
  return list.buttons;
}

void UISystem::BeforeFrame() {
  LayOutAll();
  const Input& input = GetInput();
  if (!input.PressBegan()) return;
  if (UIButton* button = ButtonAtPixel(PressToPixels(input.PressPosition()))) button->Click();
}

void UISystem::LateFrame() { LayOutAll(); }

glm::vec2 UISystem::PressToPixels(glm::vec2 position) {
  const auto w = static_cast<float>(device::ScreenWidth());
  const auto h = static_cast<float>(device::ScreenHeight());
  return {position.x * w, (1.0f - position.y) * h};
}

glm::vec2 UISystem::PixelsToPress(glm::vec2 pixel) {
  // The device keeps the screen size at 1 pixel or more.
  const auto w = static_cast<float>(device::ScreenWidth());
  const auto h = static_cast<float>(device::ScreenHeight());
  return {pixel.x / w, 1.0f - pixel.y / h};
}

namespace ui {

UIButton* ButtonAt(glm::vec2 position) {
  UISystem* system = UISystem::Find();
  return system ? system->ButtonAtPixel(UISystem::PressToPixels(position)) : nullptr;
}

std::vector<UIButtonView> VisibleButtons() {
  std::vector<UIButtonView> out;
  UISystem* system = UISystem::Find();
  if (!system) return out;
  // A copy: the hit tests below sort the system's list again.
  std::vector<UICanvas*> canvases = system->CanvasesTopFirst();
  // The bot asks every frame: the buttons are found again only when the
  // tree changed, and each one's box is worked out once.
  struct Found {
    UIButton* button;
    UIBox box;
  };
  std::vector<Found> found;
  for (UICanvas* canvas : canvases) {
    if (!canvas->IsActiveAndEnabled()) continue;
    found.clear();
    for (UIButton* b : system->ButtonsUnder(*canvas)) {
      const UIRect* rect = b->Object().Get<UIRect>();
      if (!rect || !b->CanBeClicked()) continue;
      const UIBox box = rect->ScreenBox();
      if (IsOnScreen(box)) found.push_back({b, box});
    }
    // Draw order is bottom first; the topmost comes first here.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      UIButtonView view;
      view.button = it->button;
      view.centre = UISystem::PixelsToPress(it->box.Centre());
      view.finishedShowing = IsFinishedShowing(it->button->Object());
      view.reachable = system->ButtonAtPixel(it->box.Centre()) == it->button;
      out.push_back(view);
    }
  }
  return out;
}

}  // namespace ui
}  // namespace sky
