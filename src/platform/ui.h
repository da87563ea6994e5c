// The UI layer: canvases, laid-out rectangles, images, texts, buttons and
// sliders, hit-tested from the frame's primary press. Headless: drawing
// reads the same state.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/ref.h"
#include "platform/schema.h"

namespace sky {

class UIButton;

// An axis-aligned box: x, y of its lower-left corner, then its size.
struct UIBox {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  glm::vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges count as inside; a box with no area contains nothing.
  bool Contains(glm::vec2 p) const {
    return width > 0.0f && height > 0.0f && p.x >= x && p.x <= x + width && p.y >= y &&
           p.y <= y + height;
  }
};

// The root of a tree of UI objects covering the whole screen. Canvas units
// are pixels divided by the scale factor, so a layout authored for the
// reference size keeps its proportions on other screens.
class UICanvas : public Component {
 public:
  // The screen size the layout was authored for, in pixels; both above 0.
  glm::vec2 referenceSize{1080.0f, 1920.0f};
  // 0 scales with the screen width, 1 with its height; in between blends
  // the two on a logarithmic scale, so a wider and a taller screen of the
  // same area get the same factor.
  float heightWeight = 0.5f;
  // Fit the whole reference box inside the screen: scale by the limiting
  // side, so nothing authored within it can cross a screen edge on a
  // taller or a wider screen (heightWeight is then unused).
  bool fitInside = false;
  // With fitInside: the box fitted on a screen wider than tall, so a
  // landscape window gets a layout-sized canvas instead of a portrait one
  // shrunk to a strip. Zero: the reference size serves both.
  glm::vec2 landscapeReferenceSize{0.0f, 0.0f};
  // Higher canvases draw on top and take presses first.
  int drawOrder = 0;

  // Pixels per canvas unit for the current screen.
  float ScaleFactor() const;
  // The reference box in use: the landscape one on a wide screen.
  glm::vec2 ActiveReferenceSize() const;
  // The canvas size in canvas units.
  glm::vec2 Size() const;
  // The canvas's pixel rectangle: the whole screen.
  UIBox PixelRect() const;
  // A world point under this canvas, in pixels from the screen's lower left.
  glm::vec2 ToPixels(const glm::vec3& world) const;

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<UICanvas>& s);
};

// The layout of a UI object inside its parent's rectangle. The anchors pick
// a box within the parent (0 = left or bottom edge, 1 = right or top); the
// rectangle is that box grown by `size`, and its pivot sits at the anchors'
// pivot point plus `offset`. Layout writes the object's local position (in
// canvas units) only when its result changes, so a motion that moves the
// transform is not fought every frame.
class UIRect : public Component {
 public:
  glm::vec2 minAnchor{0.5f, 0.5f};
  glm::vec2 maxAnchor{0.5f, 0.5f};
  // The rectangle's own reference point, in fractions of its size.
  glm::vec2 pivot{0.5f, 0.5f};
  // The pivot's offset from the anchors' pivot point, canvas units.
  glm::vec2 offset{0.0f, 0.0f};
  // Added to the anchor box's size: the full size when both anchors meet,
  // a margin (usually 0 or negative) when they stretch.
  glm::vec2 size{100.0f, 100.0f};

  void SetMinAnchor(glm::vec2 anchor);
  void SetMaxAnchor(glm::vec2 anchor);
  void SetPivot(glm::vec2 value);
  void SetOffset(glm::vec2 value);
  void SetSize(glm::vec2 value);

  // Width and height in canvas units (the canvas size on a canvas object).
  glm::vec2 Size() const;
  // The rectangle in the object's own space: the pivot is at the origin.
  UIBox LocalBox() const;
  // Where it is on screen, in pixels from the lower left: the bounds of the
  // rectangle after every scale and rotation above it.
  UIBox ScreenBox() const;
  // The centre on screen in 0..1 from the top left (the press convention).
  glm::vec2 ScreenCentre() const;
  // The canvas this rectangle belongs to, or nullptr.
  UICanvas* Canvas() const;

  // Writes the local position the layout gives, if it changed since the
  // last time.
  void ApplyLayout();
  // The same with the parent's box already known, for the UI system's
  // top-down pass (which hands each box down instead of every rectangle
  // climbing to its canvas): places the rectangle when it is enabled and
  // returns its own box for its children.
  UIBox LayOutWithin(const UIBox& parentBox);

  void OnEnabled() override;

  static void Describe(Schema<UIRect>& s);

 private:
  UIBox ParentBox() const;
  UIBox BoxWithin(const UIBox& parentBox) const;
  void Place(const UIBox& parentBox);
  glm::vec2 laidOut_{0.0f};
  bool hasLaidOut_ = false;
};

enum class UIFillMethod : int32_t { Whole, Horizontal, Vertical, Radial };
// Where the filled part starts: Left or Right for a horizontal fill, Bottom
// or Top for a vertical one, the angle the sweep starts at for a radial one.
enum class UIFillOrigin : int32_t { Left, Right, Bottom, Top };

// A sprite drawn over its rectangle, tinted, optionally only in part.
class UIImage : public Component {
 public:
  Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
  std::string sprite;
  UIFillMethod fillMethod = UIFillMethod::Whole;
  UIFillOrigin fillOrigin = UIFillOrigin::Left;
  // Radial fills sweep clockwise from the origin unless this is false.
  bool fillClockwise = true;
  // Share of the image shown, 0..1.
  float fillAmount = 1.0f;
  // Whether a press on the image stops there: it blocks what lies below
  // and reaches a button on this object or above it.
  bool catchesPresses = true;

  // Clamps to 0..1 (a NaN counts as 0).
  void SetFillAmount(float amount);
  float FillAmount() const;
  void SetSprite(const std::string& name);
  // Whether the point (0..1 across the rectangle from its lower left) is
  // in the shown part.
  bool IsFilledAt(glm::vec2 uv) const;

  static void Describe(Schema<UIImage>& s);
};

enum class UITextAlignment : int32_t {
  TopLeft,
  Top,
  TopRight,
  Left,
  Centre,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

// A line of text drawn inside its rectangle.
class UIText : public Component {
 public:
  std::string text;
  Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
  // Glyph height in canvas units; above 0.
  float fontSize = 36.0f;
  UITextAlignment alignment = UITextAlignment::Centre;

  void SetText(const std::string& value);
  const std::string& Text() const { return text; }
  void SetColour(const Colour& value) { colour = value; }

  static void Describe(Schema<UIText>& s);
};

// A control that runs its wired calls when a press begins on it.
class UIButton : public Component {
 public:
  bool interactable = true;
  Event<> OnClick;

  void SetInteractable(bool value) { interactable = value; }
  // Active, enabled and interactable.
  bool CanBeClicked() const;
  // Raises OnClick if the button can be clicked. The UI system calls it for
  // the press of the frame; the press stays the frame's press for gameplay.
  void Click();

  static void Describe(Schema<UIButton>& s);
};

enum class UISliderDirection : int32_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value within a range shown by a fill rectangle growing from one end
// and an optional handle at the value.
class UISlider : public Component {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;  // above minValue
  float value = 0.0f;
  UISliderDirection direction = UISliderDirection::LeftToRight;
  // Anchored from the start of the track up to the value.
  Ref<UIRect> fillRect;
  // Anchored at the value.
  Ref<UIRect> handleRect;
  Event<float> OnValueChanged;

  // Clamps to [minValue, maxValue]; raises OnValueChanged on a change.
  void SetValue(float v);
  float Value() const { return value; }
  // The value as 0..1 of the range (0 for an empty range).
  float NormalizedValue() const;
  void SetNormalizedValue(float t);

  void OnEnabled() override;

  static void Describe(Schema<UISlider>& s);

 private:
  void ApplyValue();
};

// What the autoplay bot sees of a button that can be clicked.
struct UIButtonView {
  Ref<UIButton> button;
  // The centre on screen, 0..1 from the top left.
  glm::vec2 centre{0.0f};
  // Every animated element above it has finished showing.
  bool finishedShowing = false;
  // A press at the centre would click this button (nothing covers it).
  bool reachable = false;
};

namespace ui {
// The active, interactable buttons of the active canvases with an area on
// screen, the topmost first.
std::vector<UIButtonView> VisibleButtons();
// The button a press at this point (0..1 from the top left) would click,
// or nullptr when it would land on nothing or on something that blocks.
UIButton* ButtonAt(glm::vec2 position);
}  // namespace ui

}  // namespace sky

SKY_ENUM(sky::UIFillMethod, false,
         {{"Whole", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial", 3}})
SKY_ENUM(sky::UIFillOrigin, false, {{"Left", 0}, {"Right", 1}, {"Bottom", 2}, {"Top", 3}})
SKY_ENUM(sky::UITextAlignment, false,
         {{"TopLeft", 0},
          {"Top", 1},
          {"TopRight", 2},
          {"Left", 3},
          {"Centre", 4},
          {"Right", 5},
          {"BottomLeft", 6},
          {"Bottom", 7},
          {"BottomRight", 8}})
SKY_ENUM(sky::UISliderDirection, false,
         {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}})
