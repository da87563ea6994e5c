// The UI pass: one dynamic vertex buffer, a draw per run of one program.
#include "engine/render/ui_pass.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/font_atlas.h"
#include "engine/render/ui_shaders.h"

namespace sky {
namespace {

// Owns the GL objects that draw the UI and sets the state they need. Init has to succeed first: it
// builds a program for each kind of quad, records the vertex layout and uploads the font atlas
// with its mipmaps. After that Draw uploads a batch and issues its runs between Begin and End,
// while WarmUp takes the same route with a single triangle. Both upload into the same vertex
// buffer, so each replaces what the other put there.
void Attribute(GLuint index, GLint components, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                        reinterpret_cast<const void*>(offset));
}

}  // namespace

std::vector<uint8_t> HalveCoverage(const std::vector<uint8_t>& pixels, glm::ivec2 size) {
  const glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
  std::vector<uint8_t> out(static_cast<size_t>(half.x) * static_cast<size_t>(half.y));
  const auto at = [&](int x, int y) {
    return static_cast<int>(pixels[static_cast<size_t>(std::min(y, size.y - 1)) * static_cast<size_t>(size.x) +
                                   static_cast<size_t>(std::min(x, size.x - 1))]);
  };
  for (int y = 0; y < half.y; ++y)
    for (int x = 0; x < half.x; ++x) {
      // Adding 2 before dividing by 4 rounds to nearest: texels 0, 0, 1, 1 give 1 instead of 0.
      // Four texels of 255 give 1022 / 4 = 255, so the result fits a byte.
      const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
      out[static_cast<size_t>(y) * static_cast<size_t>(half.x) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((sum + 2) / 4);
    }
  return out;
}

bool UIPass::Init(bool gles, const FontAtlas* font, std::string& error) {
  // Indexed by UIProgram, so the order here must follow that enum; otherwise runs would be drawn
  // with the wrong program.
  static const char* const kDefines[] = {"#define UI_TEXT\n", "#define UI_FLAT\n", "#define UI_SHAPES\n",
                                         "#define UI_ICONS\n"};
  for (int i = 0; i < static_cast<int>(UIProgram::Count); ++i) {
    Program& p = programs_[i];
    p.program = gl::BuildProgram("UI", shaders::kUIVertex, shaders::kUIFragment, gles, error, kDefines[i]);
    if (!p.program) return false;
    p.screen = gl::Uniform(p.program, "uScreen");
    p.atlas = gl::Uniform(p.program, "uAtlas");
  }

  vertexArray_ = gl::MakeVertexArray();
  vertices_.Create();
  glBindVertexArray(vertexArray_.Id());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.Id());
  // The indices match the layout locations in the vertex shader. Each call ties the attribute to
  // the buffer bound at that moment, so both the vertex array and the buffer must be bound
  // beforehand.
  Attribute(0, 2, offsetof(UIVertex, position));
  Attribute(1, 2, offsetof(UIVertex, uv));
  Attribute(2, 4, offsetof(UIVertex, colour));
  Attribute(3, 4, offsetof(UIVertex, fill));
  Attribute(4, 4, offsetof(UIVertex, shape));
  glBindVertexArray(0);

  // Without a font the atlas is one empty texel, so the sampler is valid.
  atlas_ = gl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, atlas_.Id());
  // Rows are tightly packed single bytes. The default alignment of 4 would misread levels whose
  // width is not a multiple of 4, such as the last ones of 2 and 1.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool hasFont = font && font->Loaded();
  std::vector<uint8_t> level = hasFont ? font->Pixels() : std::vector<uint8_t>{0};
  glm::ivec2 size = hasFont ? glm::ivec2(font->Width(), font->Height()) : glm::ivec2(1);
  // The smaller levels are averaged here rather than by glGenerateMipmap,
  // which a software driver runs as a chain of draws costing more than
  // the rest of the renderer's start together.
  for (GLint at = 0;; ++at) {
    glTexImage2D(GL_TEXTURE_2D, at, GL_R8, size.x, size.y, 0, GL_RED, GL_UNSIGNED_BYTE, level.data());
    // The chain has to reach 1x1, because the mipmapped filter set below needs a complete texture.
    // A 512x256 atlas gets 10 levels.
    if (size.x == 1 && size.y == 1) break;
    // The level is halved using its old size, so `size` may only change afterwards.
    level = HalveCoverage(level, size);
    size = glm::max(size / 2, glm::ivec2(1));
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

void UIPass::Draw(const UIBatch& batch, glm::ivec2 drawable, RenderStats& stats) {
  const auto& v = batch.Vertices();
  // The quad count is set even for an empty batch, so no earlier value lingers; draw calls are
  // added to the running total.
  stats.uiQuads = batch.QuadCount();
  if (v.empty()) return;
  vertices_.Upload(v.data(), v.size() * sizeof(UIVertex));
  Begin(drawable);
  for (const UIRun& run : batch.Runs()) {
    DrawRun(run.program, drawable, run.firstVertex, run.vertexCount);
    ++stats.drawCalls;
  }
  End();
}

void UIPass::WarmUp(UIProgram program, glm::ivec2 drawable) {
  UIVertex corner[3]{};
  corner[1].position = {4.0f, 0.0f};
  corner[2].position = {0.0f, 4.0f};
  vertices_.Upload(corner, sizeof(corner));
  Begin(drawable);
  // The triangle is 4 pixels wide but the scissor lets only one pixel through. It is switched off
  // again so that later drawing is not confined to that pixel.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  DrawRun(program, drawable, 0, 3);
  glDisable(GL_SCISSOR_TEST);
  End();
}

void UIPass::Begin(glm::ivec2 drawable) {
  glViewport(0, 0, drawable.x, drawable.y);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's alpha builds up as coverage: 0.5 over an opaque
  // pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Unit 1 is the one DrawRun gives to the atlas sampler; the two must agree.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_.Id());
  glBindVertexArray(vertexArray_.Id());
}

void UIPass::DrawRun(UIProgram program, glm::ivec2 drawable, GLint first, GLsizei count) {
  const Program& p = programs_[static_cast<int>(program)];
  glUseProgram(p.program.Id());
  glUniform2f(p.screen, static_cast<float>(drawable.x), static_cast<float>(drawable.y));
  glUniform1i(p.atlas, 1);
  glDrawArrays(GL_TRIANGLES, first, count);
}

// Unit 0 is made active again and depth writes return. Depth testing and face culling stay off, so
// a pass that needs them has to enable them itself.
void UIPass::End() {
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace sky
