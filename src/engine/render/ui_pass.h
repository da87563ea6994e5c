// The UI part of a frame: the batch of UI triangles drawn unlit over the
// scene, a call per run of one program, with the font atlas bound for the
// texts.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/gl_objects.h"
#include "engine/render/render_stats.h"
#include "engine/render/ui_batch.h"

namespace sky {

class FontAtlas;

// The next smaller mipmap level of a one-byte-a-texel image of this size:
// each texel the rounded mean of the 2x2 it covers. Sizes round down (an
// odd last row or column is left out); a side of one texel stands in for
// its own missing neighbour.
std::vector<uint8_t> HalveCoverage(const std::vector<uint8_t>& pixels, glm::ivec2 size);

class UIPass {
 public:
  // Compiles the program and uploads the atlas (nullptr: no font, texts
  // are not drawn); false with a message.
  bool Init(bool gles, const FontAtlas* font, std::string& error);
  void Draw(const UIBatch& batch, glm::ivec2 drawable, RenderStats& stats);
  // Draws one small triangle with one of the programs, in the state Draw
  // uses, into the pixel at the lower left; see Renderer::WarmUp.
  void WarmUp(UIProgram program, glm::ivec2 drawable);

 private:
  void Begin(glm::ivec2 drawable);
  void DrawRun(UIProgram program, glm::ivec2 drawable, GLint first, GLsizei count);
  void End();

  struct Program {
    gl::Program program;
    GLint screen = -1;
    GLint atlas = -1;
  };
  Program programs_[static_cast<int>(UIProgram::Count)];
  gl::VertexArray vertexArray_;
  gl::StreamBuffer vertices_;
  gl::Texture atlas_;
};

}  // namespace sky
