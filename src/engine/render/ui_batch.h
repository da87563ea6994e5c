// The UI of a frame as one list of triangles: every active canvas from the
// lowest draw order up, each image and text in tree order, in screen
// pixels. Built on the CPU; the UI pass uploads it at once and draws it a
// run of one program at a time. A quad joins an earlier run of its program
// when nothing drawn in between overlaps it, which leaves every pixel as
// the tree order would and takes far fewer draw calls.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

#include "engine/render/sprite_shapes.h"

namespace sky {

class FontAtlas;
class SceneObject;
class UICanvas;
class UIImage;
class UIText;

struct UIVertex {
  glm::vec2 position{0.0f};  // pixels from the lower left
  // Images: 0..1 across the rectangle from its lower left (beyond it in
  // the shadow margin). Text: the atlas coordinates.
  glm::vec2 uv{0.0f};
  glm::vec4 colour{1.0f};
  // Images: fill method, origin, clockwise (1 or 0) and amount. Unused
  // by text.
  glm::vec4 fill{0.0f};
  // The rectangle's size in pixels, the sprite shape (SpriteShape), and
  // the shadow reach in pixels.
  glm::vec4 shape{0.0f};
};

// Where an object's local UI units land on screen: pixels = origin +
// ax * x + ay * y. Affine, so rotations and scales above it carry over.
struct UIPixelBasis {
  glm::vec2 origin{0.0f};
  glm::vec2 ax{1.0f, 0.0f};
  glm::vec2 ay{0.0f, 1.0f};
  glm::vec2 At(float x, float y) const { return origin + ax * x + ay * y; }
};

// Which of the UI programs draws a quad: the cheaper the better, since a
// software rasteriser pays for every branch of the program it runs.
enum class UIProgram : int { Text, Flat, Shapes, Icons, Count };

// Consecutive quads drawn by the same program, in draw order.
struct UIRun {
  UIProgram program = UIProgram::Flat;
  int firstVertex = 0;
  int vertexCount = 0;
};

class UIBatch {
 public:
  // Rebuilds the batch from the canvases, drawn lowest first. `font` may be
  // nullptr (no font loaded): texts are then left out.
  void Build(const std::vector<UICanvas*>& canvasesTopFirst, const FontAtlas* font);

  const std::vector<UIVertex>& Vertices() const { return vertices_; }
  const std::vector<UIRun>& Runs() const { return runs_; }
  int QuadCount() const { return static_cast<int>(vertices_.size() / 6); }

 private:
  void AddCanvas(SceneObject& root);
  void AddImage(const UIImage& image, float alpha, const UIPixelBasis& basis);
  void AddText(const UIText& text, float alpha, const UIPixelBasis& basis);
  void AddTextRun(const UIText& text, const UIPixelBasis& basis, glm::vec2 offset,
                  const glm::vec4& colour);
  void AddQuad(const glm::vec2 corners[4], const glm::vec2 uvs[4], const UIVertex& common,
               UIProgram program);
  void NoteUnknownSprite(const std::string& name);
  // Joins the pending runs into the vertex list and the runs.
  void Finish();

  // A run while the batch is built: its quads' vertices and the pixel
  // bounds of each quad, which decide whether a later quad may join it.
  struct PendingRun {
    UIProgram program = UIProgram::Flat;
    std::vector<UIVertex> vertices;
    std::vector<glm::vec4> bounds;  // min x, min y, max x, max y
  };
  // The run a quad with these bounds can join: the latest of its program
  // that no quad drawn after it overlaps; -1 when there is none.
  int RunToJoin(UIProgram program, const glm::vec4& bounds) const;

  const FontAtlas* font_ = nullptr;
  std::vector<UIVertex> vertices_;
  std::vector<UIRun> runs_;
  // Kept between frames with their storage; only the first `pendingUsed_`
  // are this frame's.
  std::vector<PendingRun> pending_;
  size_t pendingUsed_ = 0;
  std::vector<std::string> warnedSprites_;
};

}  // namespace sky
