// Building the UI triangles: images with their fills and sprite shapes,
// and texts laid out from the font atlas, in screen pixels.
#include "engine/render/ui_batch.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <string_view>

#include "engine/render/font_atlas.h"
#include "engine/ui/ui_system.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"

namespace sky {
namespace {

// Turns the active canvases into textured triangles grouped by shader program. Build visits the
// canvases from the bottom up and AddCanvas walks each tree, turning an object's transform into a
// pixel basis that AddImage and AddText use to place corners. Both end in AddQuad, which appends
// to a pending run chosen by RunToJoin, and Finish then copies the pending runs into one vertex
// list with a range for each. The font is stored before the walk because the text path reads it
// from the member, and Finish has to come last since it alone fills the public lists.
UIPixelBasis BasisOf(const SceneObject& o, const glm::mat4& canvasToPixels) {
  const glm::mat4 m = canvasToPixels * o.GetTransform().WorldMatrix();
  return {glm::vec2(m[3]), glm::vec2(m[0]), glm::vec2(m[1])};
}

// The canvas's world space to its screen pixels.
glm::mat4 CanvasToPixels(const UICanvas& canvas) {
  const float s = canvas.ScaleFactor();
  glm::mat4 scale(1.0f);
  scale[0][0] = scale[1][1] = s;
  return scale * glm::inverse(canvas.GetTransform().WorldMatrix());
}

float Luminance(const Colour& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The result is in the atlas's own pixels, so the caller scales it. One codepoint is read ahead
// because an advance depends on the pair; the last one is paired with 0, which also ends the loop.
float LineWidth(const FontAtlas& font, std::string_view line) {
  float width = 0.0f;
  size_t at = 0;
  uint32_t cp = NextCodepoint(line, at);
  while (cp) {
    const uint32_t next = NextCodepoint(line, at);
    width += font.Advance(cp, next);
    cp = next;
  }
  return width;
}

// A plain rectangle needs the Shapes program for a radial fill, because the Flat program is
// compiled without the angle test and would draw the whole rectangle.
UIProgram ProgramFor(SpriteShape shape, UIFillMethod fill) {
  switch (shape) {
    case SpriteShape::Text: return UIProgram::Text;
    case SpriteShape::Plain: return fill == UIFillMethod::Radial ? UIProgram::Shapes : UIProgram::Flat;
    case SpriteShape::RoundedBox:
    case SpriteShape::Button:
    case SpriteShape::Panel:
    case SpriteShape::Badge:
    case SpriteShape::Circle:
    case SpriteShape::Coin: return UIProgram::Shapes;
    default: return UIProgram::Icons;
  }
}

// An empty text counts as one line and "a\n" as two. This has to agree with the loop in
// AddTextRun, which also visits an empty last line, or the bottom and centred alignments would
// shift.
int LineCount(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The baseline of the first line, in the rectangle's local units.
float FirstBaseline(const UIBox& box, UITextAlignment a, const FontAtlas& font, float k, int lines) {
  const float lineHeight = font.LineHeight() * k;
  switch (a) {
    case UITextAlignment::TopLeft:
    case UITextAlignment::Top:
    case UITextAlignment::TopRight: return box.y + box.height - font.Ascent() * k;
    case UITextAlignment::BottomLeft:
    case UITextAlignment::Bottom:
    case UITextAlignment::BottomRight:
      // The last baseline is fixed by the descent and the first lies one line height above it for
      // each further line, since AddTextRun steps downwards. Three lines of height 20 put the
      // first baseline 40 above the last.
      return box.y - font.Descent() * k + static_cast<float>(lines - 1) * lineHeight;
    default: {
      // Capitals sit centred: the block from the last baseline to the
      // first line's cap height is split evenly about the middle.
      const float block = font.CapHeight() * k + static_cast<float>(lines - 1) * lineHeight;
      return box.y + box.height * 0.5f + block * 0.5f - font.CapHeight() * k;
    }
  }
}

// A line wider than the box is neither clipped nor wrapped. Centred, a line of 140 in a box of 100
// starts 20 left of the box and ends 20 right of it.
float LineStart(const UIBox& box, UITextAlignment a, float width) {
  switch (a) {
    case UITextAlignment::TopLeft:
    case UITextAlignment::Left:
    case UITextAlignment::BottomLeft: return box.x;
    case UITextAlignment::TopRight:
    case UITextAlignment::Right:
    case UITextAlignment::BottomRight: return box.x + box.width - width;
    default: return box.x + (box.width - width) * 0.5f;
  }
}

}  // namespace

void UIBatch::Build(const std::vector<UICanvas*>& canvasesTopFirst, const FontAtlas* font) {
  // A font that is not loaded is treated as no font, so the rest of the build only has to test the
  // pointer.
  font_ = font && font->Loaded() ? font : nullptr;
  vertices_.clear();
  runs_.clear();
  pendingUsed_ = 0;
  // The list comes topmost first, so it is walked backwards: later quads blend over earlier ones
  // and the topmost canvas must come last.
  for (auto it = canvasesTopFirst.rbegin(); it != canvasesTopFirst.rend(); ++it)
    if ((*it)->IsActiveAndEnabled()) AddCanvas((*it)->Object());
  Finish();
}

void UIBatch::Finish() {
  for (size_t i = 0; i < pendingUsed_; ++i) {
    const PendingRun& run = pending_[i];
    // The run is recorded before its vertices are appended, because the current size of the list
    // is the run's first vertex.
    runs_.push_back({run.program, static_cast<int>(vertices_.size()), static_cast<int>(run.vertices.size())});
    vertices_.insert(vertices_.end(), run.vertices.begin(), run.vertices.end());
  }
}

// The program is compared before the bounds on purpose. A joining quad goes to the end of the run
// and so is still drawn after the quads already in it, which means overlap with that run does no
// harm. Only the runs passed over on the way back would be drawn after the new quad instead of
// before it, so an overlap with one of those ends the search.
int UIBatch::RunToJoin(UIProgram program, const glm::vec4& b) const {
  for (size_t i = pendingUsed_; i-- > 0;) {
    const PendingRun& run = pending_[i];
    if (run.program == program) return static_cast<int>(i);
    // Sharing an edge is not overlapping: no pixel centre lies in both.
    for (const glm::vec4& o : run.bounds)
      if (b.x < o.z && o.x < b.z && b.y < o.w && o.y < b.w) return -1;
  }
  return -1;
}

void UIBatch::AddCanvas(SceneObject& root) {
  const glm::mat4 toPixels = CanvasToPixels(*root.Get<UICanvas>());
  ui_walk::ForEachActive(root, [&](SceneObject& o) {
    const UIImage* image = o.Get<UIImage>();
    const UIText* text = o.Get<UIText>();
    const bool drawImage = image && image->Enabled();
    // The font is part of the test because AddTextRun dereferences it unchecked.
    const bool drawText = text && text->Enabled() && font_;
    if (!drawImage && !drawText) return;
    const float alpha = ui::ElementAlpha(o);
    // Written as a negated comparison so that a NaN is rejected as well as zero and negative
    // values.
    if (!(alpha > 0.0f)) return;
    const UIPixelBasis basis = BasisOf(o, toPixels);
    // The image goes in before the text so that an object's text lies over its own image.
    if (drawImage) AddImage(*image, alpha, basis);
    if (drawText) AddText(*text, alpha, basis);
  });
}

void UIBatch::AddQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const UIVertex& common,
                      UIProgram program) {
  // The bounds are axis-aligned. For a rotated quad they are larger than the quad itself, which
  // can refuse a join that would have been fine but cannot allow a wrong one.
  glm::vec4 bounds(corners[0], corners[0]);
  for (int i = 1; i < 4; ++i) {
    bounds.x = std::min(bounds.x, corners[i].x);
    bounds.y = std::min(bounds.y, corners[i].y);
    bounds.z = std::max(bounds.z, corners[i].x);
    bounds.w = std::max(bounds.w, corners[i].y);
  }
  int join = RunToJoin(program, bounds);
  if (join < 0) {
    // A slot left from an earlier frame is reused before the list grows. Its contents are stale,
    // hence the clearing below, which keeps the vectors' capacity.
    if (pendingUsed_ == pending_.size()) pending_.emplace_back();
    PendingRun& fresh = pending_[pendingUsed_];
    fresh.program = program;
    fresh.vertices.clear();
    fresh.bounds.clear();
    join = static_cast<int>(pendingUsed_++);
  }
  PendingRun& run = pending_[static_cast<size_t>(join)];
  run.bounds.push_back(bounds);
  // Corners are expected in order around the quad, starting at the lower left; the two triangles
  // share the diagonal from corner 0 to corner 2.
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) {
    UIVertex v = common;
    v.position = corners[i];
    v.uv = uvs[i];
    run.vertices.push_back(v);
  }
}

// Names are remembered for the life of the batch, not for a frame, so a sprite drawn every frame
// is logged once.
void UIBatch::NoteUnknownSprite(const std::string& name) {
  if (std::find(warnedSprites_.begin(), warnedSprites_.end(), name) != warnedSprites_.end()) return;
  warnedSprites_.push_back(name);
  log::Warning("UI sprite \"{}\" has no drawing of its own; it is drawn as a rounded box", name);
}

void UIBatch::AddImage(const UIImage& image, float alpha, const UIPixelBasis& basis) {
  const UIRect* rect = image.Object().Get<UIRect>();
  if (!rect || !rect->Enabled()) return;
  const UIBox box = rect->LocalBox();
  const float a = image.colour.a * alpha;
  if (!(box.width > 0.0f && box.height > 0.0f && a > 0.0f)) return;
  bool known = true;
  const SpriteStyle style = StyleOfSprite(image.sprite, known);
  if (!known) NoteUnknownSprite(image.sprite);

  // The lengths of the basis vectors are pixels per local unit along each axis, so the size stays
  // right under rotation.
  const float spanX = glm::length(basis.ax), spanY = glm::length(basis.ay);
  const glm::vec2 pixels(box.width * spanX, box.height * spanY);
  // A zero scale on either axis stops here, before the spans are used as divisors.
  if (!(pixels.x > 0.0f && pixels.y > 0.0f)) return;
  const float margin = style.shadowReach * std::min(pixels.x, pixels.y);
  const glm::vec2 grow(margin / spanX, margin / spanY);  // local units
  // The quad grows by the shadow margin while the rectangle itself keeps uv 0 to 1. For 200 by 100
  // pixels and a reach of 0.1 the margin is 10 pixels, so u runs from -0.05 to 1.05 and v from
  // -0.1 to 1.1.
  const glm::vec2 uvGrow = grow / glm::vec2(box.width, box.height);
  const float x0 = box.x - grow.x, x1 = box.x + box.width + grow.x;
  const float y0 = box.y - grow.y, y1 = box.y + box.height + grow.y;
  const glm::vec2 corners[4] = {basis.At(x0, y0), basis.At(x1, y0), basis.At(x1, y1), basis.At(x0, y1)};
  const glm::vec2 uvs[4] = {-uvGrow, {1.0f + uvGrow.x, -uvGrow.y}, 1.0f + uvGrow,
                            {-uvGrow.x, 1.0f + uvGrow.y}};

  UIVertex common;
  common.colour = {image.colour.r, image.colour.g, image.colour.b, a};
  // The enum values travel as floats and the fragment shader compares them with literal numbers,
  // so renumbering an enum means changing the shader too.
  common.fill = {static_cast<float>(image.fillMethod), static_cast<float>(image.fillOrigin),
                 image.fillClockwise ? 1.0f : 0.0f, image.FillAmount()};
  common.shape = {pixels.x, pixels.y, static_cast<float>(style.shape), margin};
  AddQuad(corners, uvs, common, ProgramFor(style.shape, image.fillMethod));
}

void UIBatch::AddText(const UIText& text, float alpha, const UIPixelBasis& basis) {
  const float a = text.colour.a * alpha;
  if (text.text.empty() || !(a > 0.0f) || !(text.fontSize > 0.0f)) return;
  // A soft drop shadow keeps light text readable over a bright sky; dark
  // text sits on light badges and buttons and needs none.
  if (Luminance(text.colour) > 0.45f) {
    // Local y points up, so the shadow falls right and down: 3.5 and 5.5 units at a font size of
    // 100. It is added before the text to lie beneath it, and its alpha follows the text's so both
    // fade together.
    const glm::vec2 drop(text.fontSize * 0.035f, -text.fontSize * 0.055f);
    AddTextRun(text, basis, drop, {0.02f, 0.05f, 0.16f, 0.5f * a});
  }
  AddTextRun(text, basis, {0.0f, 0.0f}, {text.colour.r, text.colour.g, text.colour.b, a});
}

void UIBatch::AddTextRun(const UIText& text, const UIPixelBasis& basis, glm::vec2 offset,
                         const glm::vec4& colour) {
  const UIRect* rect = text.Object().Get<UIRect>();
  const UIBox box = rect ? rect->LocalBox() : UIBox{};
  const FontAtlas& font = *font_;
  // Scales atlas pixels to local units: a font size of 24 from an atlas made at 48 gives 0.5.
  const float k = text.fontSize / font.PixelHeight();
  const std::string_view all = text.text;
  float baseline = FirstBaseline(box, text.alignment, font, k, LineCount(all)) + offset.y;
  UIVertex common;
  common.colour = colour;
  common.shape = {0.0f, 0.0f, static_cast<float>(SpriteShape::Text), 0.0f};
  size_t lineStart = 0;
  // The comparison includes the end so that an empty line after a final newline is visited. After
  // the last line `lineStart` becomes size + 1, which ends the loop.
  while (lineStart <= all.size()) {
    size_t lineEnd = all.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = all.size();
    const std::string_view line = all.substr(lineStart, lineEnd - lineStart);
    float pen = LineStart(box, text.alignment, LineWidth(font, line) * k) + offset.x;
    size_t at = 0;
    uint32_t cp = NextCodepoint(line, at);
    while (cp) {
      const uint32_t next = NextCodepoint(line, at);
      GlyphBox g;
      if (font.Glyph(cp, g)) {
        const float x0 = pen + g.x0 * k, x1 = pen + g.x1 * k;
        const float y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
        const glm::vec2 corners[4] = {basis.At(x0, y0), basis.At(x1, y0), basis.At(x1, y1),
                                      basis.At(x0, y1)};
        const glm::vec2 uvs[4] = {{g.s0, g.t0}, {g.s1, g.t0}, {g.s1, g.t1}, {g.s0, g.t1}};
        AddQuad(corners, uvs, common, UIProgram::Text);
      }
      // The pen moves even when the codepoint has no glyph box, so characters that draw nothing
      // still take up their width.
      pen += font.Advance(cp, next) * k;
      cp = next;
    }
    baseline -= font.LineHeight() * k;
    lineStart = lineEnd + 1;
  }
}

}  // namespace sky
