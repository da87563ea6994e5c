// Step 7 of a frame: the scene and its UI drawn into the current GL
// context's framebuffer, and reading the result back.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/effects_pass.h"
#include "engine/render/font_atlas.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_pass.h"
#include "engine/render/scene_view.h"
#include "engine/render/ui_batch.h"
#include "engine/render/ui_pass.h"

namespace sky {

class World;

struct RendererSettings {
  bool gles = false;  // the context is OpenGL ES 3.0 rather than GL 3.3 core
  // The UI font; when it does not load, texts are left out with an error
  // line and everything else still draws.
  std::string fontPath;
  float fontBakeSize = 72.0f;
  // Draw each program once ahead of its first real use, in the frames
  // after the first (see Renderer::WarmUp).
  bool warmUpInFrames = false;
};

class Renderer {
 public:
  ~Renderer();
  // Starts baking the UI font on a worker thread, so that it overlaps the
  // opening of the window and its GL context; Init takes the result.
  // Needs no GL context.
  void BeginFontLoad(const std::string& fontPath, float bakeSize);
  // Needs a current GL context. False with a message when the GPU programs
  // cannot be built.
  bool Init(const RendererSettings& settings, std::string& error);

  // Draws the world's scenes (nullptr: the sky alone) to a drawable of
  // this size in pixels.
  void DrawFrame(World* world, glm::ivec2 drawable);
  // Clears to one colour and draws nothing (the benchmarks' baseline).
  void DrawCleared(glm::ivec2 drawable);

  // The pixels of the framebuffer as drawn so far, RGBA, rows top first
  // (OpenGL keeps them bottom first). Call before presenting.
  void ReadPixels(glm::ivec2 drawable, std::vector<uint8_t>& rgba) const;
  // Waits until the GPU has finished everything asked of it.
  void Finish() const;

  const RenderStats& Stats() const { return stats_; }
  bool HasFont() const { return font_.Loaded(); }
  // Whether programs are still waiting for their warm-up draw.
  bool WarmingUp() const { return warmUpStep_ >= 0; }
  // The next program's warm-up draw alone, seen from the default camera,
  // into the bound framebuffer as a frame draws it before its clear (for
  // the tests); false when none is left.
  bool DrawNextWarmUp(glm::ivec2 drawable);

 private:
  void WarmUp(const SceneView& view, glm::ivec2 drawable);
  void WarmUpNext(const SceneView& view, glm::ivec2 drawable);

  std::unique_ptr<SceneDefaults> defaults_;
  FontAtlas font_;
  // The font's bake in flight (its error message, empty when it loaded).
  std::future<std::string> fontLoad_;
  ScenePass scene_;
  EffectsBatch effectsBatch_;
  EffectsPass effects_;
  UIPass ui_;
  UIBatch batch_;
  RenderStats stats_;
  int warmUpStep_ = -1;  // the next warm-up draw; -1: none left
  int framesDrawn_ = 0;
  // The lit programs, the shadow map's, the sky's and the UI's shapes and
  // icons: what a level's first frame draws with.
  static constexpr int kWarmUpsTwoAFrame = ScenePass::kLitProgramCount + 4;
};

}  // namespace sky
