// The 3D passes: shadow map, lit shape models and the sky behind them.
#include "engine/render/scene_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <span>

#include "engine/render/mesh_builder.h"
#include "engine/render/scene_shaders.h"
#include "engine/render/step_interpolation.h"

namespace sky {
namespace {

// The instance attributes: the model matrix's four columns, the normal
// matrix's three and the colour (locations as in the shaders).
constexpr GLuint kFirstInstanceAttribute = 2;
constexpr GLuint kInstanceAttributes = 8;

void SetVec3(GLint at, const glm::vec3& v) { glUniform3f(at, v.x, v.y, v.z); }

// No length grows more than this under the matrix (its Frobenius norm
// bounds the largest stretch, shears from rotated children of unevenly
// scaled parents included), for bounding spheres.
float LargestScale(const glm::mat4& m) {
  return std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) +
                   glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                   glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
}

// The longest of the matrix's axes: how big a model looks, for its level
// of detail.
float LongestAxis(const glm::mat4& m) {
  return std::max(
      {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// The outline on screen (pixels, from the lower left) of an opaque box or
// plane under `clip` (the view's projection times the model's matrix),
// as the points whose convex hull it is; false when that outline would
// not be what the rasteriser fills: a box reaching behind the near plane
// or beyond the far one (the camera may be inside it, and back faces are
// culled), or a plane with nothing left between the two. A plane is
// clipped to them, as the rasteriser clips it.
bool ScreenOutline(ShapeKind shape, const glm::mat4& clip, glm::vec2 size,
                   std::vector<glm::vec2>& outline) {
  outline.clear();
  std::array<glm::vec4, 8> corners;
  size_t count = 0;
  if (shape == ShapeKind::Box) {
    for (int i = 0; i < 8; ++i)
      corners[count++] = clip * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f,
                                          i & 4 ? 0.5f : -0.5f, 1.0f);
    for (const glm::vec4& c : corners)
      if (!(c.w > 0.0f && c.z > -c.w && c.z < c.w)) return false;
  } else if (shape == ShapeKind::Plane) {
    // Round the quad, then cut by the near plane (z > -w) and the far one
    // (z < w): each cut of a convex polygon adds at most one corner.
    std::array<glm::vec4, 8> cut;
    static constexpr float kRound[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : kRound) corners[count++] = clip * glm::vec4(c[0], 0.0f, c[1], 1.0f);
    for (const float side : {1.0f, -1.0f}) {
      // Inside where d >= 0: d = w + z for the near plane, w - z for the far.
      const auto d = [side](const glm::vec4& p) { return p.w + side * p.z; };
      size_t kept = 0;
      for (size_t i = 0; i < count; ++i) {
        const glm::vec4& a = corners[i];
        const glm::vec4& b = corners[(i + 1) % count];
        if (d(a) >= 0.0f) cut[kept++] = a;
        if ((d(a) >= 0.0f) != (d(b) >= 0.0f)) cut[kept++] = glm::mix(a, b, d(a) / (d(a) - d(b)));
      }
      corners = cut;
      count = kept;
    }
    if (count < 3) return false;
  } else {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const glm::vec4& c = corners[i];
    if (!(c.w > 0.0f)) return false;
    outline.push_back((glm::vec2(c) / c.w * 0.5f + 0.5f) * size);
  }
  return true;
}

// Where the line `axis` = `at` (0: x, a column; 1: y, a row) meets the
// convex hull of the outline's points: the least and the greatest of the
// other coordinate; false when it misses. The hull's edges are among the
// segments between the points, and every such segment lies inside it, so
// all of them together meet the line exactly where the hull does.
bool LineThroughHull(const std::vector<glm::vec2>& points, int axis, float at, glm::vec2& span) {
  const int other = 1 - axis;
  span = {INFINITY, -INFINITY};
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = i; j < points.size(); ++j) {
      const glm::vec2& a = points[i];
      const glm::vec2& b = points[j];
      if ((a[axis] - at) * (b[axis] - at) > 0.0f) continue;
      if (a[axis] == b[axis]) {
        span = {std::min({span.x, a[other], b[other]}), std::max({span.y, a[other], b[other]})};
        continue;
      }
      const float t = (at - a[axis]) / (b[axis] - a[axis]);
      const float v = a[other] + (b[other] - a[other]) * t;
      span = {std::min(span.x, v), std::max(span.y, v)};
    }
  return span.x <= span.y;
}

// The lines of pixels (rows for axis 1, columns for 0) the outline covers
// from one edge of the screen to the other, as first and last index; a
// line counts when its pixel centres lie a pixel inside the outline, so
// that rounding in the rasteriser cannot leave one of them open.
bool CoveredLines(const std::vector<glm::vec2>& outline, int axis, glm::vec2 size, glm::ivec2& lines) {
  // A row is covered edge to edge where both of the screen's side edges
  // pass through the hull (it is convex): where the two spans overlap.
  const int across = 1 - axis;
  glm::vec2 low, high;
  if (!LineThroughHull(outline, across, 0.0f, low) || !LineThroughHull(outline, across, size[across], high))
    return false;
  const float first = std::max(low.x, high.x) + 1.0f, last = std::min(low.y, high.y) - 1.0f;
  // Line i has its centres at i + 0.5.
  lines = {static_cast<int>(std::ceil(first - 0.5f)), static_cast<int>(std::floor(last - 0.5f))};
  lines = glm::clamp(lines, glm::ivec2(0), glm::ivec2(static_cast<int>(size[axis]) - 1));
  return lines.x <= lines.y && first <= last;
}

// The runs of lines, of `count`, that no span covers, in order.
void OpenLines(std::vector<glm::ivec2>& covered, int count, std::vector<glm::ivec2>& open) {
  std::sort(covered.begin(), covered.end(),
            [](const glm::ivec2& a, const glm::ivec2& b) { return a.x < b.x; });
  open.clear();
  int next = 0;  // the first line no span before has covered
  for (const glm::ivec2& span : covered) {
    if (span.x > next) open.push_back({next, span.x - 1});
    next = std::max(next, span.y + 1);
  }
  if (next < count) open.push_back({next, count - 1});
}

}  // namespace

bool ScenePass::Init(bool gles, std::string& error) {
  gles_ = gles;
  if (!sky_.Init(gles, error)) return false;
  depth_ =
      gl::BuildProgram("shadow depth", shaders::kDepthVertex, shaders::kDepthFragment, gles, error);
  if (!depth_) return false;

  depthLightViewProjection_ = gl::Uniform(depth_, "uLightViewProjection");
  const auto litUniforms = [](const gl::Program& p) {
    return LitUniforms{gl::Uniform(p, "uViewProjection"),  gl::Uniform(p, "uLightViewProjection"),
                       gl::Uniform(p, "uSunDirection"),    gl::Uniform(p, "uSunColour"),
                       gl::Uniform(p, "uAmbientSky"),      gl::Uniform(p, "uAmbientGround"),
                       gl::Uniform(p, "uCameraPosition"),  gl::Uniform(p, "uFogColour"),
                       gl::Uniform(p, "uFog"),             gl::Uniform(p, "uShadowsOn"),
                       gl::Uniform(p, "uShadowMap"),       gl::Uniform(p, "uShadowRect")};
  };
  for (size_t bits = 0; bits < kLitPrograms; ++bits) {
    std::string defines;
    if (!(bits & kSamplesShadows)) defines += "#define NO_SHADOWS\n";
    if (!(bits & kFogs)) defines += "#define NO_FOG\n";
    if (bits & kFlatFaces) defines += "#define FLAT_FACES\n";
    lit_[bits] = gl::BuildProgram("lit shape", shaders::kLitVertex, shaders::kLitFragment, gles, error,
                                  defines.c_str());
    if (!lit_[bits]) return false;
    litUniforms_[bits] = litUniforms(lit_[bits]);
  }
  instanceBuffer_.Create();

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

const ScenePass::GpuMesh& ScenePass::MeshFor(ShapeKind shape, float parameter, int detail) {
  for (const GpuMesh& m : meshes_)
    if (m.shape == shape && m.parameter == parameter && m.detail == detail) return m;
  const MeshData data = BuildShapeMesh(shape, parameter, detail);
  GpuMesh& m = meshes_.emplace_back();
  m.shape = shape;
  m.parameter = parameter;
  m.detail = detail;
  m.id = static_cast<int>(meshes_.size()) - 1;
  for (const MeshVertex& v : data.vertices) {
    m.radius = std::max(m.radius, glm::length(v.position));
    m.extent = glm::max(m.extent, glm::abs(v.position));
  }
  m.vertexArray = gl::MakeVertexArray();
  m.vertices = gl::MakeBuffer();
  m.indices = gl::MakeBuffer();
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  glBindVertexArray(m.vertexArray.Id());
  glBindBuffer(GL_ARRAY_BUFFER, m.vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.Id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)), data.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  // The per-instance attributes; BindInstances points them at a batch.
  for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + kInstanceAttributes; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return m;
}

void ScenePass::Collect(const SceneView& view, const std::vector<ShapeModel*>& models,
                        float stepBlend, float pixelsPerUnit) {
  opaque_.clear();
  seeThrough_.clear();
  const ViewVolume camera = VolumeOf(view.viewProjection);
  const ViewVolume sun = VolumeOf(view.lightViewProjection);
  // The sun's box is orthographic: texels per unit, the same everywhere.
  const float texelsPerUnit =
      glm::length(glm::vec3(view.lightViewProjection[0])) * 0.5f * kShadowMapSize;
  for (const ShapeModel* model : models) {
    if (!model->shown || !(model->colour.a > 0.0f)) continue;
    DrawItem item;
    item.model = model;
    item.matrix = glm::scale(DrawnWorldMatrix(model->Object(), stepBlend),
                             ShapeScale(model->shape, model->size));
    // A model scaled flat to nothing has no surface to draw.
    if (std::abs(glm::determinant(glm::mat3(item.matrix))) < 1e-12f) continue;
    const float parameter = ShapeParameter(model->shape, model->size);
    const GpuMesh& finest = MeshFor(model->shape, parameter, 0);
    const glm::vec3 centre(item.matrix[3]);
    const float radius = finest.radius * LargestScale(item.matrix);
    item.radius = radius;
    const float reachUp = std::abs(item.matrix[0][1]) * finest.extent.x +
                          std::abs(item.matrix[1][1]) * finest.extent.y +
                          std::abs(item.matrix[2][1]) * finest.extent.z;
    item.bottom = centre.y - reachUp;
    item.top = centre.y + reachUp;
    item.inView = camera.MayContain(centre, radius);
    item.castsShadow = view.shadows && model->castsShadows && sun.MayContain(centre, radius);
    if (!item.inView && !item.castsShadow) continue;
    item.distance = glm::distance(centre, view.cameraPosition);
    // Unfogged only when no point of it lies beyond where the fog begins.
    item.fogged = view.fogEnd > view.fogStart && item.distance + radius > view.fogStart;
    const float across = 2.0f * finest.radius * LongestAxis(item.matrix);
    const float onScreen = across * pixelsPerUnit / std::max(item.distance, 1e-3f);
    item.mesh = &MeshFor(model->shape, parameter, MeshDetailFor(model->shape, onScreen));
    item.shadowMesh =
        &MeshFor(model->shape, parameter, MeshDetailFor(model->shape, across * texelsPerUnit));
    (model->colour.a < 1.0f ? seeThrough_ : opaque_).push_back(item);
  }
  MarkShadowReceivers(view);
  SortOpaqueByMesh();
  std::sort(seeThrough_.begin(), seeThrough_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
}

// A model needs the shadow map only where a shadow can fall on it: where
// its bounding sphere meets the path of some caster's sphere away from
// the sun. A caster's own convex surface cannot shadow its lit side (its
// dark side gets no sun either way); a torus can, so it counts for itself.
void ScenePass::MarkShadowReceivers(const SceneView& view) {
  casters_.clear();
  for (const std::vector<DrawItem>* list : {&opaque_, &seeThrough_})
    for (const DrawItem& item : *list)
      if (item.castsShadow) casters_.push_back(&item);
  const glm::vec3 away = view.sunDirection;
  for (std::vector<DrawItem>* list : {&opaque_, &seeThrough_})
    for (DrawItem& item : *list) {
      item.receivesShadow = false;
      if (!item.inView) continue;
      const glm::vec3 centre(item.matrix[3]);
      for (const DrawItem* caster : casters_) {
        if (caster == &item && item.model->shape != ShapeKind::Torus) continue;
        const glm::vec3 from(caster->matrix[3]);
        const glm::vec3 v = centre - from;
        const float along = std::max(glm::dot(v, away), 0.0f);
        const float reach = item.radius + caster->radius;
        const glm::vec3 across = v - away * along;
        if (glm::dot(across, across) <= reach * reach) {
          item.receivesShadow = true;
          break;
        }
      }
    }
}

// A shadow in view lands on a model in view, inside the camera's frustum,
// no higher than the highest caster and no lower than the lowest model
// that can receive one; the map's texels outside that region's outline,
// seen from the sun, are neither drawn nor read. The region is the
// frustum cut by those two heights, out to twice the sun's shadow
// distance (the sun's box ends sooner).
void ScenePass::FitShadowRect(const SceneView& view) {
  float low = INFINITY, high = -INFINITY;
  for (const std::vector<DrawItem>* list : {&opaque_, &seeThrough_})
    for (const DrawItem& item : *list) {
      if (item.receivesShadow) low = std::min(low, item.bottom);
      if (item.castsShadow) high = std::max(high, item.top);
    }
  shadowRect_ = {0, 0, 0, 0};
  if (!(low <= high)) return;
  const glm::mat4 inverse = glm::inverse(view.viewProjection);
  const float reach = 2.0f * view.shadowDistance;
  glm::vec3 nearCorner[4], farCorner[4];
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f);
    const glm::vec4 n = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 f = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    nearCorner[i] = glm::vec3(n) / n.w;
    const glm::vec3 farPoint = glm::vec3(f) / f.w;
    const float nearDepth = glm::dot(nearCorner[i] - view.cameraPosition, view.cameraForward);
    const float farDepth = glm::dot(farPoint - view.cameraPosition, view.cameraForward);
    const float t = farDepth > nearDepth ? std::clamp((reach - nearDepth) / (farDepth - nearDepth), 0.0f, 1.0f) : 1.0f;
    farCorner[i] = glm::mix(nearCorner[i], farPoint, t);
  }
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  const auto add = [&](const glm::vec3& p) {
    const glm::vec4 light = view.lightViewProjection * glm::vec4(p, 1.0f);
    const glm::vec2 uv = glm::vec2(light) / light.w * 0.5f + 0.5f;
    lo = glm::min(lo, uv);
    hi = glm::max(hi, uv);
  };
  const auto addEdge = [&](const glm::vec3& a, const glm::vec3& b) {
    if (a.y >= low && a.y <= high) add(a);
    for (const float level : {low, high})
      if ((a.y - level) * (b.y - level) < 0.0f) add(glm::mix(a, b, (level - a.y) / (b.y - a.y)));
  };
  // The twelve edges of the frustum slice; each corner is the start of some edge.
  static constexpr int kSides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (int i = 0; i < 4; ++i) {
    addEdge(nearCorner[i], farCorner[i]);
    addEdge(nearCorner[kSides[i][0]], nearCorner[kSides[i][1]]);
    addEdge(farCorner[kSides[i][0]], farCorner[kSides[i][1]]);
  }
  if (!(lo.x <= hi.x && lo.y <= hi.y)) return;
  // Two texels of margin for the filtered lookup, in steps of 16 texels so
  // that the rectangle changes only now and then as the camera moves.
  const float size = static_cast<float>(kShadowMapSize);
  const auto snapDown = [&](float v) {
    return std::clamp(static_cast<int>(std::floor((v * size - 2.0f) / 16.0f)) * 16, 0, kShadowMapSize);
  };
  const auto snapUp = [&](float v) {
    return std::clamp(static_cast<int>(std::ceil((v * size + 2.0f) / 16.0f)) * 16, 0, kShadowMapSize);
  };
  shadowRect_ = {snapDown(lo.x), snapDown(lo.y), snapUp(hi.x), snapUp(hi.y)};
}

// The sky is drawn last, where the depth buffer is still clear: on no
// pixel an opaque model covers. Big flat models (the floor, the track,
// walls) often cover whole rows of the screen, which the sky's rectangle
// then leaves out; see-through models and effects come after the sky
// and do not count.
void ScenePass::FitSkyRects(const SceneView& view, glm::ivec2 drawable) {
  const glm::vec2 size(drawable);
  coveredRows_.clear();
  coveredColumns_.clear();
  for (const DrawItem& item : opaque_) {
    if (!item.inView) continue;
    if (!ScreenOutline(item.model->shape, view.viewProjection * item.matrix, size, outline_)) continue;
    glm::ivec2 lines;
    if (CoveredLines(outline_, 1, size, lines)) coveredRows_.push_back(lines);
    if (CoveredLines(outline_, 0, size, lines)) coveredColumns_.push_back(lines);
  }
  skyRectCount_ = 0;
  OpenLines(coveredColumns_, drawable.x, openLines_);
  if (openLines_.empty()) return;
  const int left = openLines_.front().x, right = openLines_.back().y;
  OpenLines(coveredRows_, drawable.y, openLines_);
  if (openLines_.empty()) return;
  // A covered band thinner than a few of the rasteriser's tiles is not
  // worth another draw of the dome, nor are many bands: the dome is drawn
  // once for each run of rows left.
  constexpr int kWorthASplit = 32;
  size_t runs = 0;
  for (const glm::ivec2& rows : openLines_) {
    if (runs > 0 && rows.x - openLines_[runs - 1].y <= kWorthASplit) {
      openLines_[runs - 1].y = rows.y;
    } else {
      openLines_[runs++] = rows;
    }
  }
  if (runs > skyRects_.size()) {
    openLines_[0].y = openLines_[runs - 1].y;
    runs = 1;
  }
  for (size_t i = 0; i < runs; ++i)
    skyRects_[i] = {left, openLines_[i].x, right + 1 - left, openLines_[i].y + 1 - openLines_[i].x};
  skyRectCount_ = runs;
}

// Near to far, so that what is hidden fails the depth test unshaded; but
// by mesh (and program) first, each group drawn in the order of its
// nearest model, so that a group is one draw.
void ScenePass::SortOpaqueByMesh() {
  std::sort(opaque_.begin(), opaque_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  meshRank_.assign(meshes_.size() * kLitPrograms, -1);
  int ranks = 0;
  for (DrawItem& item : opaque_) {
    int& rank = meshRank_[static_cast<size_t>(item.mesh->id) * kLitPrograms +
                          static_cast<size_t>(LitProgramFor(item))];
    if (rank < 0) rank = ranks++;
    item.rank = rank;
  }
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.distance < b.distance;
  });
}

int ScenePass::LitProgramFor(const DrawItem& item) {
  return (item.receivesShadow ? kSamplesShadows : 0) | (item.fogged ? kFogs : 0) |
         (IsRound(item.model->shape) ? 0 : kFlatFaces);
}

void ScenePass::AddInstance(const DrawItem& item, const GpuMesh* mesh, int program,
                            std::vector<Batch>& batches) {
  const int at = static_cast<int>(instances_.size());
  if (batches.empty() || batches.back().mesh != mesh || batches.back().program != program)
    batches.push_back({mesh, program, at, 0});
  ++batches.back().instanceCount;
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.matrix));
  const ShapeModel& model = *item.model;
  Instance& instance = instances_.emplace_back();
  instance.model = item.matrix;
  instance.normalX = glm::vec4(normalMatrix[0], std::clamp(model.glossiness, 0.0f, 1.0f));
  instance.normalY = glm::vec4(normalMatrix[1], 0.0f);
  instance.normalZ = glm::vec4(normalMatrix[2], 0.0f);
  instance.colour = {model.colour.r, model.colour.g, model.colour.b, model.colour.a};
}

void ScenePass::BuildBatches() {
  instances_.clear();
  shadowBatches_.clear();
  opaqueBatches_.clear();
  seeThroughBatches_.clear();
  // Collected again: sorting the opaque items moved them.
  casters_.clear();
  for (const std::vector<DrawItem>* list : {&opaque_, &seeThrough_})
    for (const DrawItem& item : *list)
      if (item.castsShadow) casters_.push_back(&item);
  // Casters in any order but grouped by mesh: depth alone needs no sorting.
  std::sort(casters_.begin(), casters_.end(), [](const DrawItem* a, const DrawItem* b) {
    return a->shadowMesh->id < b->shadowMesh->id;
  });
  for (const DrawItem* item : casters_) AddInstance(*item, item->shadowMesh, 0, shadowBatches_);
  for (const DrawItem& item : opaque_)
    if (item.inView) AddInstance(item, item.mesh, LitProgramFor(item), opaqueBatches_);
  for (const DrawItem& item : seeThrough_)
    if (item.inView) AddInstance(item, item.mesh, LitProgramFor(item), seeThroughBatches_);
  usedPrograms_ = 0;
  for (const std::vector<Batch>* batches : {&opaqueBatches_, &seeThroughBatches_})
    for (const Batch& batch : *batches) usedPrograms_ |= 1u << batch.program;
  if (!instances_.empty())
    instanceBuffer_.Upload(instances_.data(), instances_.size() * sizeof(Instance));
}

void ScenePass::BindInstances(const GpuMesh& mesh, int firstInstance, GLuint buffer) const {
  glBindVertexArray(mesh.vertexArray.Id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer : instanceBuffer_.Id());
  const size_t base = static_cast<size_t>(firstInstance) * sizeof(Instance);
  const auto point = [&](GLuint attribute, size_t offset) {
    glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offset));
  };
  for (GLuint column = 0; column < 4; ++column)
    point(kFirstInstanceAttribute + column, offsetof(Instance, model) + column * sizeof(glm::vec4));
  point(kFirstInstanceAttribute + 4, offsetof(Instance, normalX));
  point(kFirstInstanceAttribute + 5, offsetof(Instance, normalY));
  point(kFirstInstanceAttribute + 6, offsetof(Instance, normalZ));
  point(kFirstInstanceAttribute + 7, offsetof(Instance, colour));
}

void ScenePass::BeginShadows(const glm::ivec4& rect, const glm::mat4& lightViewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowTarget_.Id());
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.x, rect.y, rect.z, rect.w);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Planes and open shapes cast from both sides; the slope bias keeps
  // lit faces from shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(depth_.Id());
  glUniformMatrix4fv(depthLightViewProjection_, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
}

void ScenePass::EndShadows() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ScenePass::DrawShadows(const SceneView& view, RenderStats& stats) {
  BeginShadows({shadowRect_.x, shadowRect_.y, shadowRect_.z - shadowRect_.x, shadowRect_.w - shadowRect_.y},
               view.lightViewProjection);
  for (const Batch& batch : shadowBatches_) {
    BindInstances(*batch.mesh, batch.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr,
                            batch.instanceCount);
    ++stats.drawCalls;
    stats.shadowCasters += batch.instanceCount;
  }
  EndShadows();
}

void ScenePass::SetLitUniforms(const gl::Program& program, const LitUniforms& at,
                               const SceneView& view) {
  glUseProgram(program.Id());
  glUniformMatrix4fv(at.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniformMatrix4fv(at.lightViewProjection, 1, GL_FALSE, glm::value_ptr(view.lightViewProjection));
  SetVec3(at.sunDirection, view.sunDirection);
  SetVec3(at.sunColour, view.sunColour);
  SetVec3(at.ambientSky, view.ambientSky);
  SetVec3(at.ambientGround, view.ambientGround);
  SetVec3(at.cameraPosition, view.cameraPosition);
  SetVec3(at.fogColour, view.skyHorizon);
  glUniform2f(at.fog, view.fogStart, view.fogEnd);
  glUniform1f(at.shadowsOn, view.shadows ? 1.0f : 0.0f);
  glUniform1i(at.shadowMap, 0);
  const glm::vec4 rect = glm::vec4(shadowRect_) / static_cast<float>(kShadowMapSize);
  glUniform4f(at.shadowRect, rect.x, rect.y, rect.z, rect.w);
}

void ScenePass::DrawBatches(const std::vector<Batch>& batches, RenderStats& stats) {
  const gl::Program* current = nullptr;
  for (const Batch& batch : batches) {
    const gl::Program& program = lit_[static_cast<size_t>(batch.program)];
    if (&program != current) {
      glUseProgram(program.Id());
      current = &program;
    }
    // A plane has one face; seen from below it still shows.
    if (batch.mesh->shape == ShapeKind::Plane) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    BindInstances(*batch.mesh, batch.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_SHORT, nullptr,
                            batch.instanceCount);
    ++stats.drawCalls;
    stats.modelsDrawn += batch.instanceCount;
  }
}

bool ScenePass::ShadowMapIsCurrent(const SceneView& view) const {
  if (!shadowMapValid_ || view.lightViewProjection != shadowLight_ ||
      shadowRect_ != drawnShadowRect_)
    return false;
  size_t at = 0;
  for (const Batch& batch : shadowBatches_)
    for (int i = 0; i < batch.instanceCount; ++i, ++at) {
      const size_t instance = static_cast<size_t>(batch.firstInstance + i);
      if (at >= shadowMatrices_.size() || shadowMeshes_[at] != batch.mesh ||
          shadowMatrices_[at] != instances_[instance].model)
        return false;
    }
  return at == shadowMatrices_.size();
}

void ScenePass::RememberShadowMap(const SceneView& view) {
  shadowMapValid_ = true;
  shadowLight_ = view.lightViewProjection;
  drawnShadowRect_ = shadowRect_;
  shadowMatrices_.clear();
  shadowMeshes_.clear();
  for (const Batch& batch : shadowBatches_)
    for (int i = 0; i < batch.instanceCount; ++i) {
      shadowMatrices_.push_back(instances_[static_cast<size_t>(batch.firstInstance + i)].model);
      shadowMeshes_.push_back(batch.mesh);
    }
}

void ScenePass::Prepare(const SceneView& view, const std::vector<ShapeModel*>& models,
                        float stepBlend, glm::ivec2 drawable, RenderStats& stats) {
  Collect(view, models, stepBlend, view.projection[1][1] * 0.5f * static_cast<float>(drawable.y));
  FitSkyRects(view, drawable);
  BuildBatches();
  shadowsDrawn_ = view.shadows && !shadowBatches_.empty();
  if (shadowsDrawn_) FitShadowRect(view);
  // A map drawn from the same box and casters is drawn already: while
  // nothing moves (a menu, a pause, the start screen) the pass is free.
  if (shadowsDrawn_ && !ShadowMapIsCurrent(view)) {
    DrawShadows(view, stats);
    RememberShadowMap(view);
  }
}

void ScenePass::BeginLit(bool seeThrough) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_.Id());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (seeThrough) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glDepthMask(seeThrough ? GL_FALSE : GL_TRUE);
  glCullFace(GL_BACK);
  // Meshes wind their outer faces counter-clockwise in the scene's axes;
  // the camera's left-handed view shows them clockwise on screen.
  glFrontFace(GL_CW);
}

void ScenePass::EndLit(bool seeThrough) {
  glFrontFace(GL_CCW);
  glDepthMask(GL_TRUE);
  if (seeThrough) glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

void ScenePass::Draw(const SceneView& view, glm::ivec2 drawable, RenderStats& stats) {
  glViewport(0, 0, drawable.x, drawable.y);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  if (!opaqueBatches_.empty() || !seeThroughBatches_.empty()) {
    BeginLit(false);
    SceneView drawn = view;
    drawn.shadows = shadowsDrawn_;
    // Only the programs this frame draws with (the see-through pass after
    // the effects uses what is set here too).
    for (size_t bits = 0; bits < kLitPrograms; ++bits)
      if (usedPrograms_ & (1u << bits)) SetLitUniforms(lit_[bits], litUniforms_[bits], drawn);
    DrawBatches(opaqueBatches_, stats);
    EndLit(false);
  }
  sky_.Draw(view, drawable, std::span(skyRects_.data(), skyRectCount_), stats);
  glDepthMask(GL_TRUE);
}

void ScenePass::DrawSeeThrough(RenderStats& stats) {
  if (seeThroughBatches_.empty()) return;
  BeginLit(true);
  DrawBatches(seeThroughBatches_, stats);
  EndLit(true);
}

// A box about the point drawn at the lower left corner, an eighth of the
// screen across, so that every warm-up draw covers the corner's pixel
// whatever the camera: a draw that fell outside it would build the
// program without ever running it, and a test could not see a warm-up
// draw that landed in the picture.
const ScenePass::GpuMesh& ScenePass::WarmUpMesh(const glm::mat4& viewProjection) {
  if (!warmUpInstance_) warmUpInstance_ = gl::MakeBuffer();
  const glm::vec3 corner = PointOnScreen(viewProjection, glm::vec2(-1.0f));
  const float size = glm::length(PointOnScreen(viewProjection, glm::vec2(-0.75f, -1.0f)) - corner);
  Instance one;
  one.model = glm::scale(glm::translate(glm::mat4(1.0f), corner), glm::vec3(size));
  one.normalX = glm::vec4(1.0f, 0.0f, 0.0f, 0.5f);
  one.normalY = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
  one.normalZ = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
  glBindBuffer(GL_ARRAY_BUFFER, warmUpInstance_.Id());
  glBufferData(GL_ARRAY_BUFFER, sizeof(Instance), &one, GL_STREAM_DRAW);
  const glm::vec3 unit(1.0f);
  const GpuMesh& mesh = MeshFor(ShapeKind::Box, ShapeParameter(ShapeKind::Box, unit), 0);
  BindInstances(mesh, 0, warmUpInstance_.Id());
  return mesh;
}

void ScenePass::WarmUpLit(int bits, bool seeThrough, const SceneView& view) {
  const size_t at = static_cast<size_t>(bits) % kLitPrograms;
  BeginLit(seeThrough);
  glEnable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  SetLitUniforms(lit_[at], litUniforms_[at], view);
  const GpuMesh& mesh = WarmUpMesh(view.viewProjection);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
  glDisable(GL_SCISSOR_TEST);
  EndLit(seeThrough);
}

void ScenePass::WarmUpSky(const SceneView& view, glm::ivec2 drawable) {
  RenderStats ignored;
  const glm::ivec4 corner(0, 0, 1, 1);
  sky_.Draw(view, drawable, std::span(&corner, 1), ignored);
  glDepthMask(GL_TRUE);
}

void ScenePass::WarmUpShadows(const SceneView& view) {
  // Into the map's lower left texel, as the camera sees it (any matrix
  // would do); the map is drawn again in full at its next use.
  BeginShadows({0, 0, 1, 1}, view.viewProjection);
  const GpuMesh& mesh = WarmUpMesh(view.viewProjection);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
  EndShadows();
  shadowMapValid_ = false;
}

}  // namespace sky
