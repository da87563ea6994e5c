// The 3D part of a frame: the sky, the sun's shadow map and the lit shape
// models, opaque ones first, then the see-through ones far to near.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <deque>
#include <string>
#include <vector>

#include "engine/render/gl_objects.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_view.h"

namespace sky {

class ScenePass {
 public:
  // Square shadow map side in texels.
  static constexpr int kShadowMapSize = 1024;

  // Compiles the shaders and makes the shadow map; false with a message.
  bool Init(bool gles, std::string& error);
  // Draws into the bound framebuffer, whose size is `drawable`, with the
  // models under bodies `stepBlend` of the way between the last two steps.
  void Draw(const SceneView& view, const std::vector<ShapeModel*>& models, float stepBlend,
            glm::ivec2 drawable, RenderStats& stats);
  // The see-through models, after the effects; the depth buffer of Draw
  // must still be bound.
  void DrawSeeThrough(RenderStats& stats);

 private:
  struct GpuMesh {
    ShapeKind shape = ShapeKind::Box;
    float parameter = 0.0f;
    gl::VertexArray vertexArray;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
  };
  struct DrawItem {
    const ShapeModel* model = nullptr;
    const GpuMesh* mesh = nullptr;
    glm::mat4 matrix{1.0f};
    float distance = 0.0f;
  };

  const GpuMesh& MeshFor(ShapeKind shape, float parameter);
  void Collect(const SceneView& view, const std::vector<ShapeModel*>& models, float stepBlend);
  void DrawSky(const SceneView& view, RenderStats& stats);
  void DrawShadows(const SceneView& view, RenderStats& stats);
  void SetLitUniforms(const SceneView& view);
  void DrawItems(const std::vector<DrawItem>& items, RenderStats& stats);

  bool gles_ = false;
  gl::Program sky_, depth_, lit_;
  gl::VertexArray emptyArray_;
  gl::Texture shadowMap_;
  gl::Framebuffer shadowTarget_;
  // Every shape and parameter met so far; a deque keeps their addresses.
  std::deque<GpuMesh> meshes_;
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> seeThrough_;

  struct LitUniforms {
    GLint model, normalMatrix, viewProjection, lightViewProjection, colour, glossiness;
    GLint sunDirection, sunColour, ambientSky, ambientGround, cameraPosition;
    GLint fogColour, fog, shadowsOn, shadowMap;
  } lit{};
  struct SkyUniforms {
    GLint inverseViewProjection, cameraPosition, top, horizon;
  } skyU{};
  GLint depthModelLight_ = -1;
};

}  // namespace sky
