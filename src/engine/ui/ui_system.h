// The UI facility inside the frame: layout of every canvas, and the press
// of the frame hit-tested against the controls before the frame handlers.
#pragma once

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ref.h"

#include "platform/ui.h"
#include "platform/world.h"

namespace sky {

class UISystem : public WorldSystem {
 public:
  // Lays out what changed since the last frame, then clicks the button
  // under the frame's press, if any.
  void BeforeFrame() override;
  // Lays out what the frame changed, so it is in place for drawing.
  void LateFrame() override;

  void AddCanvas(UICanvas* canvas);
  void RemoveCanvas(UICanvas* canvas);

  // Active canvases, the one that takes presses first at the front.
  const std::vector<UICanvas*>& CanvasesTopFirst();

  // The button a press at this pixel would click, or nullptr.
  UIButton* ButtonAtPixel(glm::vec2 pixel);
  // The buttons on the active objects of a canvas's tree, in draw order.
  // Kept while the tree stands (it changes when objects are made, freed,
  // moved or switched on or off): the bot looks for them every frame. The
  // list lasts until the next call.
  const std::vector<UIButton*>& ButtonsUnder(const UICanvas& canvas);

  // Screen pixels of a press position (0..1 from the top left), and back.
  static glm::vec2 PressToPixels(glm::vec2 position);
  static glm::vec2 PixelsToPress(glm::vec2 pixel);

  // The current world's UI system, or nullptr when no canvas was enabled.
  static UISystem* Find();

 private:
  void LayOutAll();
  static bool LeadsItsTree(const UICanvas& canvas);
  // Whether anything the layout reads differs from what the last layout
  // saw: a walk of flat records, with no tree walk and no placing. While
  // the object tree is as it was then, only the fields of the rectangles
  // and canvases it met (and the screen) are compared.
  bool ChangedSinceLayout();
  bool TreeChangedSinceLayout() const;
  // The top-down layout of one tree, recording what it read in seen_.
  void LayOutAndRecord(SceneObject& o, const UIBox& parentBox);

  // What the layout reads of a rectangle: its five vectors in the order the
  // rectangle declares them, and whether it is enabled.
  struct RectFields {
    glm::vec2 minAnchor{0.0f}, maxAnchor{0.0f}, pivot{0.0f}, offset{0.0f}, size{0.0f};
    bool enabled = false;
    static RectFields Of(const UIRect& rect);
    // Bit for bit, which is cheaper than as numbers and runs for every
    // rect twice a frame: equal bits are equal values, and a value equal
    // with other bits (0 and -0) only lays the tree out once more.
    // Inline, and the vectors compared in one go where they lie one after
    // another in the rectangle as they do here.
    bool SameAs(const UIRect& rect) const {
      if (rect.Enabled() != enabled) return false;
      constexpr size_t kVectors = 5 * sizeof(glm::vec2);
      const auto* first = reinterpret_cast<const char*>(&rect.minAnchor);
      if (reinterpret_cast<const char*>(&rect.size) - first != kVectors - sizeof(glm::vec2))
        return SameOneByOne(rect);
      // As five words each (a library memcmp call would cost more than
      // the comparison).
      const auto* mine = reinterpret_cast<const char*>(&minAnchor);
      uint64_t differ = 0;
      for (size_t at = 0; at < kVectors; at += sizeof(uint64_t)) {
        uint64_t a, b;
        std::memcpy(&a, first + at, sizeof a);
        std::memcpy(&b, mine + at, sizeof b);
        differ |= a ^ b;
      }
      return differ == 0;
    }
    bool SameOneByOne(const UIRect& rect) const;
  };
  static_assert(offsetof(RectFields, size) == 4 * sizeof(glm::vec2), "the vectors one after another");
  // What the last layout read of each object it reached, depth first.
  struct Seen {
    Ref<SceneObject> object;
    const SceneObject* parent = nullptr;
    size_t children = 0;
    bool active = false;
    const UICanvas* canvas = nullptr;
    glm::vec2 canvasSize{0.0f};
    const UIRect* rect = nullptr;
    RectFields rectFields;
  };
  std::vector<Seen> seen_;
  // For the quick comparison, side by side: the active rectangles with
  // what the layout read of them, and what the active canvases were.
  struct SeenRect {
    const UIRect* rect;
    RectFields fields;
  };
  std::vector<SeenRect> seenRects_;
  struct SeenCanvas {
    const UICanvas* canvas;
    glm::vec2 referenceSize, landscapeReferenceSize;
    float heightWeight;
    bool fitInside;
  };
  std::vector<SeenCanvas> seenCanvases_;
  uint64_t treeAtLayout_ = 0;  // the tree epoch seen_ was checked against
  int screenWidth_ = 0, screenHeight_ = 0;
  bool canvasesChanged_ = true;

  // In the order they were enabled.
  std::vector<UICanvas*> canvases_;
  std::vector<UICanvas*> sorted_;
  // ButtonsUnder's lists: the first buttonLists_ entries hold for the tree
  // epoch treeAtButtons_ (the rest keep their room for later).
  struct CanvasButtons {
    const UICanvas* canvas = nullptr;
    std::vector<UIButton*> buttons;
  };
  std::vector<CanvasButtons> buttonsByCanvas_;
  size_t buttonLists_ = 0;
  uint64_t treeAtButtons_ = 0;
};

// Depth-first visits of one canvas tree, skipping inactive objects.
namespace ui_walk {
// The topmost object (children above parents, later siblings above
// earlier ones) that catches a press at this pixel, or nullptr. Elements
// that are hiding are passed through.
SceneObject* TopmostCatcher(SceneObject& root, glm::vec2 pixel);
// Calls fn for every active object in draw order.
template <class Fn>
void ForEachActive(SceneObject& o, Fn&& fn) {
  if (!o.ActiveInHierarchy()) return;
  fn(o);
  for (size_t i = 0; i < o.ChildCount(); ++i) ForEachActive(*o.Child(i), fn);
}
}  // namespace ui_walk

}  // namespace sky
