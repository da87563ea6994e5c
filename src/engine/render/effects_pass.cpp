// Particles as camera-facing soft quads and trails as ribbons.
#include "engine/render/effects_pass.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <span>

#include "engine/particles/effects_system.h"
#include "engine/render/scene_shaders.h"
#include "engine/render/step_interpolation.h"

namespace sky {
namespace {

// Turns a frame's particles and trails into one triangle list and draws it blended. Build refills
// the batch on the CPU: particles become squares along the camera's axes, trails become strips of
// quads widened across the line of sight, and a kind value in each vertex marks its source. Draw
// copies the list into a stream buffer and issues a single call. Init must succeed before Draw or
// WarmUp, since both use its program, vertex array and buffer, and both go through DrawVertices.
constexpr float kParticle = 0.0f;
constexpr float kTrail = 1.0f;

// The sideways half-width of the ribbon at point i, turned to face the eye.
glm::vec3 RibbonSide(std::span<const TrailPoint> points, size_t i, const glm::vec3& head,
                     const glm::vec3& eye) {
  auto at = [&](size_t k) { return k + 1 == points.size() ? head : points[k].position; };
  // The direction spans the neighbours on both sides and uses the point itself at an end: with 4
  // points, i = 0 takes at(1) - at(0), i = 2 takes at(3) - at(1) and i = 3 takes at(3) - at(2).
  const glm::vec3 along = at(i + 1 < points.size() ? i + 1 : i) - at(i > 0 ? i - 1 : i);
  const glm::vec3 side = glm::cross(along, eye - at(i));
  const float length = glm::length(side);
  // The cross product vanishes where the ribbon runs straight at the eye or the points coincide; a
  // zero side pinches the ribbon there instead of dividing by zero.
  if (length < 1e-6f) return glm::vec3(0.0f);
  return side / length * (points[i].width * 0.5f);
}

}  // namespace

void EffectsBatch::Build(const EffectsSystem* effects, const SceneView& view, float stepBlend) {
  // Cleared before the null check, so a frame without effects leaves an empty batch and not the
  // previous frame's quads.
  vertices_.clear();
  if (!effects) return;
  // The camera's own axes in the world: the rows of the view matrix.
  const glm::vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
  const glm::vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
  for (const ParticleEmitter* emitter : effects->Emitters()) AddEmitter(*emitter, right, up);
  for (const MotionTrail* trail : effects->Trails()) AddTrail(*trail, view.cameraPosition, stepBlend);
}

void EffectsBatch::AddQuad(const EffectVertex corners[4]) {
  // Splits the quad along its 0-2 diagonal. There is no index buffer, so a quad takes 6 vertices,
  // the number Draw divides by.
  static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
  for (int i : kOrder) vertices_.push_back(corners[i]);
}

void EffectsBatch::AddEmitter(const ParticleEmitter& emitter, const glm::vec3& right, const glm::vec3& up) {
  const glm::mat4 toWorld = emitter.SpaceToWorld();
  for (const Particle& p : emitter.Particles()) {
    // The negated comparisons skip NaN as well as zero and negative values.
    if (!(p.colour.a > 0.0f) || !(p.size > 0.0f)) continue;
    const glm::vec3 centre(toWorld * glm::vec4(p.position, 1.0f));
    // Only the centre passes through the emitter's matrix, so its scale does not change a
    // particle's size: size 2 puts the edges 1 world unit from the centre.
    const glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
    const EffectVertex corners[4] = {{centre - r - u, {0, 0}, p.colour, kParticle},
                                     {centre + r - u, {1, 0}, p.colour, kParticle},
                                     {centre + r + u, {1, 1}, p.colour, kParticle},
                                     {centre - r + u, {0, 1}, p.colour, kParticle}};
    AddQuad(corners);
  }
}

void EffectsBatch::AddTrail(const MotionTrail& trail, const glm::vec3& eye, float stepBlend) {
  const std::span<const TrailPoint> points = trail.Points();
  if (points.size() < 2) return;
  // A live head sits on the object; draw it where the object is drawn.
  glm::vec3 head = points.back().position;
  const glm::vec3 objectAt = trail.GetTransform().Position();
  // A head within 1e-4 of the object counts as live and takes the translation column of the drawn
  // matrix; any other head stays at its recorded point.
  if (glm::distance(head, objectAt) < 1e-4f) head = glm::vec3(DrawnWorldMatrix(trail.Object(), stepBlend)[3]);
  auto at = [&](size_t k) { return k + 1 == points.size() ? head : points[k].position; };
  glm::vec3 side0 = RibbonSide(points, 0, head, eye);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 side1 = RibbonSide(points, i + 1, head, eye);
    const Colour& c0 = points[i].colour;
    const Colour& c1 = points[i + 1].colour;
    if (c0.a > 0.0f || c1.a > 0.0f) {
      const EffectVertex corners[4] = {{at(i) - side0, {0, 0}, c0, kTrail},
                                       {at(i + 1) - side1, {1, 0}, c1, kTrail},
                                       {at(i + 1) + side1, {1, 1}, c1, kTrail},
                                       {at(i) + side0, {0, 1}, c0, kTrail}};
      AddQuad(corners);
    }
    // Advances even when the segment was skipped as invisible, so the next quad starts with the
    // side of its own first point.
    side0 = side1;
  }
}

bool EffectsPass::Init(bool gles, std::string& error) {
  program_ = gl::BuildProgram("effects", shaders::kEffectVertex, shaders::kEffectFragment, gles, error);
  if (!program_) return false;
  viewProjection_ = gl::Uniform(program_, "uViewProjection");
  vertexArray_ = gl::MakeVertexArray();
  vertices_.Create();
  glBindVertexArray(vertexArray_.Id());
  // The vertex array records the buffer bound when each attribute is set, so this bind must come
  // before the calls below. Later uploads keep the same buffer name, so the layout stays valid.
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.Id());
  const auto attribute = [](GLuint index, GLint components, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, offsetof(EffectVertex, position));
  attribute(1, 2, offsetof(EffectVertex, uv));
  attribute(2, 4, offsetof(EffectVertex, colour));
  attribute(3, 1, offsetof(EffectVertex, kind));
  glBindVertexArray(0);
  return true;
}

void EffectsPass::Draw(const EffectsBatch& batch, const SceneView& view, RenderStats& stats) {
  const auto& v = batch.Vertices();
  if (v.empty()) return;
  vertices_.Upload(v.data(), v.size() * sizeof(EffectVertex));
  DrawVertices(view, static_cast<GLsizei>(v.size()));
  ++stats.drawCalls;
  stats.effectQuads = static_cast<int>(v.size() / 6);
}

void EffectsPass::WarmUp(const SceneView& view) {
  // A particle's middle (where it is opaque) over the corner's pixel.
  EffectVertex corner[3]{};
  const glm::vec2 at[3] = {{-1.5f, -1.5f}, {0.0f, -1.5f}, {-1.5f, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    corner[i].position = PointOnScreen(view.viewProjection, at[i]);
    corner[i].uv = glm::vec2(0.5f);
  }
  vertices_.Upload(corner, sizeof(corner));
  // The scissor confines the oversized triangle to one pixel, and is switched off again so that
  // later draws are not clipped.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  DrawVertices(view, 3);
  glDisable(GL_SCISSOR_TEST);
}

void EffectsPass::DrawVertices(const SceneView& view, GLsizei count) {
  glEnable(GL_DEPTH_TEST);
  // Effects are tested against the scene's depth but do not write their own, so overlapping
  // translucent quads do not cut each other out.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one: 0.5 over an opaque 1 gives 0.5 + 1 * 0.5 = 1, where
  // GL_SRC_ALPHA would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_.Id());
  glUniformMatrix4fv(viewProjection_, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glBindVertexArray(vertexArray_.Id());
  glDrawArrays(GL_TRIANGLES, 0, count);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

}  // namespace sky
