// The 3D part of a frame: the sky, the sun's shadow map and the lit shape
// models, opaque ones first, then the see-through ones far to near. Models
// of one mesh are drawn together, instanced, and models that cannot be
// seen (outside the view, or for shadows outside the sun's box) are left
// out before anything reaches the GPU.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/render/gl_objects.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_view.h"
#include "engine/render/sky_dome.h"

namespace sky {

class ScenePass {
 public:
  // Square shadow map side in texels.
  static constexpr int kShadowMapSize = 1024;

  // Compiles the shaders and makes the shadow map; false with a message.
  bool Init(bool gles, std::string& error);
  // Picks what the frame draws, with the models under bodies `stepBlend`
  // of the way between the last two steps, and renders the shadow map.
  // Before the screen is cleared: a software rasteriser finishes a target
  // each time another is bound, so the shadow map goes first.
  void Prepare(const SceneView& view, const std::vector<ShapeModel*>& models, float stepBlend,
               glm::ivec2 drawable, RenderStats& stats);
  // Draws the prepared models and the sky into the bound framebuffer,
  // whose size is `drawable`.
  void Draw(const SceneView& view, glm::ivec2 drawable, RenderStats& stats);
  // The see-through models, after the effects; the depth buffer of Draw
  // must still be bound.
  void DrawSeeThrough(RenderStats& stats);

  // One draw of a box into the pixel at the lower left of the bound
  // framebuffer, in the state the real draws use, so that a driver which
  // builds a program's code at its first draw builds it now (see
  // Renderer::WarmUp): a lit program (LitProgram bits) opaque or see-
  // through, the sky with its sun disc, or the shadow map's program (whose
  // map is then drawn again in full at its next use).
  static constexpr int kLitProgramCount = 8;
  void WarmUpLit(int bits, bool seeThrough, const SceneView& view);
  void WarmUpSky(const SceneView& view, glm::ivec2 drawable);
  void WarmUpShadows(const SceneView& view);

 private:
  struct GpuMesh {
    ShapeKind shape = ShapeKind::Box;
    float parameter = 0.0f;
    int detail = 0;
    int id = 0;  // its place in meshes_, for grouping
    // The unit mesh's farthest vertex from its origin, and its farthest
    // along each axis.
    float radius = 0.0f;
    glm::vec3 extent{0.0f};
    gl::VertexArray vertexArray;
    gl::Buffer vertices;
    gl::Buffer indices;
    GLsizei indexCount = 0;
  };
  struct DrawItem {
    const ShapeModel* model = nullptr;
    const GpuMesh* mesh = nullptr;        // for the view, by its size on screen
    const GpuMesh* shadowMesh = nullptr;  // by its size in the shadow map
    glm::mat4 matrix{1.0f};
    float distance = 0.0f;
    int rank = 0;  // opaque items: the draw order of their mesh's group
    bool inView = false;
    bool castsShadow = false;
    // Whether some caster's shadow can reach it; the others are drawn
    // without looking at the shadow map.
    bool receivesShadow = false;
    // Whether some of it lies beyond where the fog begins; the others are
    // drawn without working the fog out.
    bool fogged = false;
    float radius = 0.0f;  // of its bounding sphere about matrix[3]
    float bottom = 0.0f, top = 0.0f;  // its lowest and highest point
  };
  // What one instance of a mesh brings to the shaders, in the layout of
  // their per-instance attributes.
  struct Instance {
    glm::mat4 model{1.0f};
    glm::vec4 normalX{0.0f};  // w: glossiness
    glm::vec4 normalY{0.0f};
    glm::vec4 normalZ{0.0f};
    glm::vec4 colour{1.0f};
  };
  // Consecutive instances of one mesh: one draw call.
  struct Batch {
    const GpuMesh* mesh = nullptr;
    int program = 0;  // which of the lit programs draws it (LitProgram bits)
    int firstInstance = 0;
    int instanceCount = 0;
  };

  struct LitUniforms {
    GLint viewProjection, lightViewProjection;
    GLint sunDirection, sunColour, ambientSky, ambientGround, cameraPosition;
    GLint fogColour, fog, shadowsOn, shadowMap, shadowRect;
  };

  const GpuMesh& MeshFor(ShapeKind shape, float parameter, int detail);
  // `pixelsPerUnit`: how many pixels a unit at distance 1 covers on screen.
  void Collect(const SceneView& view, const std::vector<ShapeModel*>& models, float stepBlend,
               float pixelsPerUnit);
  void MarkShadowReceivers(const SceneView& view);
  // The texels of the map a shadow on something in view can come from.
  void FitShadowRect(const SceneView& view);
  // The parts of the screen where the sky can show: outside them, rows
  // or columns of pixels are covered from edge to edge by an opaque box
  // or plane in view.
  void FitSkyRects(const SceneView& view, glm::ivec2 drawable);
  void SortOpaqueByMesh();
  // The lit program for an item: the bits of LitProgram it needs.
  static int LitProgramFor(const DrawItem& item);
  void AddInstance(const DrawItem& item, const GpuMesh* mesh, int program,
                   std::vector<Batch>& batches);
  void BuildBatches();
  // The instance attributes from `buffer` (0: this frame's instances).
  void BindInstances(const GpuMesh& mesh, int firstInstance, GLuint buffer = 0) const;
  // The shadow pass's state, drawing into `rect` of the map (texels: x, y,
  // width, height), and back to the screen's.
  void BeginShadows(const glm::ivec4& rect, const glm::mat4& lightViewProjection);
  void EndShadows();
  void DrawShadows(const SceneView& view, RenderStats& stats);
  // The opaque or see-through models' state, and back.
  void BeginLit(bool seeThrough);
  void EndLit(bool seeThrough);
  const GpuMesh& WarmUpMesh(const glm::mat4& viewProjection);
  void SetLitUniforms(const gl::Program& program, const LitUniforms& at,
                      const SceneView& view);
  void DrawBatches(const std::vector<Batch>& batches, RenderStats& stats);

  // Whether the map holds what this frame's casters would draw into it:
  // the same sun box and the same casters where they were.
  bool ShadowMapIsCurrent(const SceneView& view) const;
  void RememberShadowMap(const SceneView& view);

  bool gles_ = false;
  bool shadowsDrawn_ = false;
  // What the shadow map was last drawn from (valid: it was drawn at all).
  bool shadowMapValid_ = false;
  glm::mat4 shadowLight_{1.0f};
  // This frame's part of the map to draw, and the part last drawn: texels,
  // lower left and upper right (exclusive).
  glm::ivec4 shadowRect_{0}, drawnShadowRect_{0};
  // Where the sky is drawn: x, y, width, height in pixels, one draw of
  // the dome each (none: models cover the screen).
  std::array<glm::ivec4, 3> skyRects_{};
  size_t skyRectCount_ = 0;
  // FitSkyRects' working lists, kept to spare allocations: a model's
  // outline on screen, the covered runs of rows and of columns, and the
  // open ones.
  std::vector<glm::vec2> outline_;
  std::vector<glm::ivec2> coveredRows_, coveredColumns_, openLines_;
  std::vector<glm::mat4> shadowMatrices_;
  std::vector<const GpuMesh*> shadowMeshes_;
  // The lit shapes' programs, one for each set of LitProgram bits: the
  // same lighting, compiled without the terms a model's place makes
  // exactly nothing (a software rasteriser pays for every term on every
  // pixel, whatever it adds).
  enum LitProgram : int { kSamplesShadows = 1, kFogs = 2, kFlatFaces = 4, kLitPrograms = 8 };
  static_assert(kLitProgramCount == kLitPrograms);
  gl::Program depth_;
  std::array<gl::Program, kLitPrograms> lit_;
  std::array<LitUniforms, kLitPrograms> litUniforms_{};
  unsigned usedPrograms_ = 0;  // this frame's batches' programs, one bit each
  SkyDome sky_;
  gl::Texture shadowMap_;
  gl::Framebuffer shadowTarget_;
  // Every shape and parameter met so far; a deque keeps their addresses.
  std::deque<GpuMesh> meshes_;
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> seeThrough_;
  std::vector<const DrawItem*> casters_;
  std::vector<int> meshRank_;
  // This frame's instances, uploaded at once: the shadow casters', the
  // opaque models' and the see-through models' runs.
  std::vector<Instance> instances_;
  std::vector<Batch> shadowBatches_, opaqueBatches_, seeThroughBatches_;
  gl::StreamBuffer instanceBuffer_;
  // One instance of a unit box where the camera would see it, for the
  // warm-up draws.
  gl::Buffer warmUpInstance_;

  GLint depthLightViewProjection_ = -1;
};

}  // namespace sky
