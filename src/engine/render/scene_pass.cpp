// The 3D passes: sky, shadow map and lit shape models.
#include "engine/render/scene_pass.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/render/mesh_builder.h"
#include "engine/render/scene_shaders.h"
#include "engine/render/step_interpolation.h"

namespace sky {
namespace {

void SetVec3(GLint at, const glm::vec3& v) { glUniform3f(at, v.x, v.y, v.z); }

}  // namespace

bool ScenePass::Init(bool gles, std::string& error) {
  gles_ = gles;
  sky_ = gl::BuildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, gles, error);
  if (!sky_) return false;
  depth_ = gl::BuildProgram("shadow depth", shaders::kDepthVertex, shaders::kDepthFragment, gles, error);
  if (!depth_) return false;
  lit_ = gl::BuildProgram("lit shape", shaders::kLitVertex, shaders::kLitFragment, gles, error);
  if (!lit_) return false;

  skyU = {gl::Uniform(sky_, "uInverseViewProjection"), gl::Uniform(sky_, "uCameraPosition"),
          gl::Uniform(sky_, "uSkyTop"), gl::Uniform(sky_, "uSkyHorizon")};
  depthModelLight_ = gl::Uniform(depth_, "uModelLight");
  lit = {gl::Uniform(lit_, "uModel"),         gl::Uniform(lit_, "uNormalMatrix"),
         gl::Uniform(lit_, "uViewProjection"), gl::Uniform(lit_, "uLightViewProjection"),
         gl::Uniform(lit_, "uColour"),        gl::Uniform(lit_, "uGlossiness"),
         gl::Uniform(lit_, "uSunDirection"),  gl::Uniform(lit_, "uSunColour"),
         gl::Uniform(lit_, "uAmbientSky"),    gl::Uniform(lit_, "uAmbientGround"),
         gl::Uniform(lit_, "uCameraPosition"), gl::Uniform(lit_, "uFogColour"),
         gl::Uniform(lit_, "uFog"),           gl::Uniform(lit_, "uShadowsOn"),
         gl::Uniform(lit_, "uShadowMap")};
  emptyArray_ = gl::MakeVertexArray();

  shadowMap_ = gl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, shadowMap_.Id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  shadowTarget_ = gl::MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, shadowTarget_.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.Id(), 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow map's framebuffer is not complete";
    return false;
  }
  return true;
}

const ScenePass::GpuMesh& ScenePass::MeshFor(ShapeKind shape, float parameter) {
  for (const GpuMesh& m : meshes_)
    if (m.shape == shape && m.parameter == parameter) return m;
  const MeshData data = BuildShapeMesh(shape, parameter);
  GpuMesh& m = meshes_.emplace_back();
  m.shape = shape;
  m.parameter = parameter;
  m.vertexArray = gl::MakeVertexArray();
  m.vertices = gl::MakeBuffer();
  m.indices = gl::MakeBuffer();
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  glBindVertexArray(m.vertexArray.Id());
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.Id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  return m;
}

void ScenePass::Collect(const SceneView& view, const std::vector<ShapeModel*>& models,
                        float stepBlend) {
  opaque_.clear();
  seeThrough_.clear();
  for (const ShapeModel* model : models) {
    if (!model->shown || !(model->colour.a > 0.0f)) continue;
    DrawItem item;
    item.model = model;
    item.matrix = glm::scale(DrawnWorldMatrix(model->Object(), stepBlend), ShapeScale(model->shape, model->size));
    // A model scaled flat to nothing has no surface to draw.
    if (std::abs(glm::determinant(glm::mat3(item.matrix))) < 1e-12f) continue;
    item.mesh = &MeshFor(model->shape, ShapeParameter(model->shape, model->size));
    item.distance = glm::distance(glm::vec3(item.matrix[3]), view.cameraPosition);
    (model->colour.a < 1.0f ? seeThrough_ : opaque_).push_back(item);
  }
  // Near to far, so that what is hidden fails the depth test unshaded.
  std::sort(opaque_.begin(), opaque_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  std::sort(seeThrough_.begin(), seeThrough_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
}

void ScenePass::DrawSky(const SceneView& view, RenderStats& stats) {
  // At the far plane behind whatever was drawn.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_.Id());
  const glm::mat4 inverse = glm::inverse(view.viewProjection);
  glUniformMatrix4fv(skyU.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  SetVec3(skyU.cameraPosition, view.cameraPosition);
  SetVec3(skyU.top, view.skyTop);
  SetVec3(skyU.horizon, view.skyHorizon);
  glBindVertexArray(emptyArray_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

void ScenePass::DrawShadows(const SceneView& view, RenderStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowTarget_.Id());
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Planes and open shapes cast from both sides; the slope bias keeps
  // lit faces from shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(depth_.Id());
  for (const std::vector<DrawItem>* list : {&opaque_, &seeThrough_})
    for (const DrawItem& item : *list) {
      if (!item.model->castsShadows) continue;
      const glm::mat4 m = view.lightViewProjection * item.matrix;
      glUniformMatrix4fv(depthModelLight_, 1, GL_FALSE, glm::value_ptr(m));
      glBindVertexArray(item.mesh->vertexArray.Id());
      glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr);
      ++stats.drawCalls;
      ++stats.shadowCasters;
    }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScenePass::SetLitUniforms(const SceneView& view) {
  glUseProgram(lit_.Id());
  glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniformMatrix4fv(lit.lightViewProjection, 1, GL_FALSE, glm::value_ptr(view.lightViewProjection));
  SetVec3(lit.sunDirection, view.sunDirection);
  SetVec3(lit.sunColour, view.sunColour);
  SetVec3(lit.ambientSky, view.ambientSky);
  SetVec3(lit.ambientGround, view.ambientGround);
  SetVec3(lit.cameraPosition, view.cameraPosition);
  SetVec3(lit.fogColour, view.skyHorizon);
  glUniform2f(lit.fog, view.fogStart, view.fogEnd);
  glUniform1f(lit.shadowsOn, view.shadows ? 1.0f : 0.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_.Id());
  glUniform1i(lit.shadowMap, 0);
}

void ScenePass::DrawItems(const std::vector<DrawItem>& items, RenderStats& stats) {
  for (const DrawItem& item : items) {
    const ShapeModel& model = *item.model;
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.matrix));
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(item.matrix));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(lit.colour, model.colour.r, model.colour.g, model.colour.b, model.colour.a);
    glUniform1f(lit.glossiness, std::clamp(model.glossiness, 0.0f, 1.0f));
    // A plane has one face; seen from below it still shows.
    if (model.shape == ShapeKind::Plane) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    glBindVertexArray(item.mesh->vertexArray.Id());
    glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr);
    ++stats.drawCalls;
    ++stats.modelsDrawn;
  }
}

void ScenePass::Draw(const SceneView& view, const std::vector<ShapeModel*>& models, float stepBlend,
                     glm::ivec2 drawable, RenderStats& stats) {
  Collect(view, models, stepBlend);
  const bool shadows = view.shadows && !(opaque_.empty() && seeThrough_.empty());
  if (shadows) DrawShadows(view, stats);

  glViewport(0, 0, drawable.x, drawable.y);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  if (!opaque_.empty() || !seeThrough_.empty()) {
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    SceneView drawn = view;
    drawn.shadows = shadows;
    SetLitUniforms(drawn);
    DrawItems(opaque_, stats);
    glDisable(GL_CULL_FACE);
  }
  DrawSky(view, stats);
  glDepthMask(GL_TRUE);
}

void ScenePass::DrawSeeThrough(RenderStats& stats) {
  if (seeThrough_.empty()) return;
  glUseProgram(lit_.Id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_.Id());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glCullFace(GL_BACK);
  DrawItems(seeThrough_, stats);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

}  // namespace sky
