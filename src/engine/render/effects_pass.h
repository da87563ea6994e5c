// The particle and trail effects of a frame: camera-facing quads for the
// particles and ribbons through the trails' points, built on the CPU and
// drawn blended in one call over the opaque models.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

#include "engine/render/gl_objects.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_view.h"

namespace sky {

class EffectsSystem;
class MotionTrail;
class ParticleEmitter;

struct EffectVertex {
  glm::vec3 position{0.0f};
  glm::vec2 uv{0.0f};
  glm::vec4 colour{1.0f};
  float kind = 0.0f;  // 0 particle, 1 trail
};

// The CPU half, testable without a GPU.
class EffectsBatch {
 public:
  // `stepBlend` places a trail's live head where its object is drawn.
  void Build(const EffectsSystem* effects, const SceneView& view, float stepBlend);
  const std::vector<EffectVertex>& Vertices() const { return vertices_; }

 private:
  void AddEmitter(const ParticleEmitter& emitter, const glm::vec3& right, const glm::vec3& up);
  void AddTrail(const MotionTrail& trail, const glm::vec3& eye, float stepBlend);
  void AddQuad(const EffectVertex corners[4]);

  std::vector<EffectVertex> vertices_;
};

class EffectsPass {
 public:
  bool Init(bool gles, std::string& error);
  // Over the opaque scene, with its depth buffer still bound.
  void Draw(const EffectsBatch& batch, const SceneView& view, RenderStats& stats);
  // Draws one small triangle in the state Draw uses, into the pixel at the
  // lower left; see Renderer::WarmUp.
  void WarmUp(const SceneView& view);

 private:
  void DrawVertices(const SceneView& view, GLsizei count);

  gl::Program program_;
  gl::VertexArray vertexArray_;
  gl::StreamBuffer vertices_;
  GLint viewProjection_ = -1;
};

}  // namespace sky
