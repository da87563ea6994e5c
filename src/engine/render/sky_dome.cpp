// The sky dome's rings and the sun's disc.
#include "engine/render/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/render/scene_shaders.h"

namespace sky {
namespace {

constexpr int kSegments = 32;  // around the dome
// The sky's gradient reaches its top colour at this height of a ray
// (about 35 degrees up), and eases into it.
constexpr float kGradientTop = 0.57f;

bool PaintsGround(const SceneView& v) { return v.hasGround && v.cameraPosition.y > v.groundHeight; }
bool HasFog(const SceneView& v) { return v.fogEnd > v.fogStart; }

}  // namespace

glm::vec3 SkyColourAlong(const SceneView& v, float height, bool belowHorizon) {
  if (!belowHorizon) {
    float t = std::clamp(height / kGradientTop, 0.0f, 1.0f);
    t = t * (2.0f - t);
    return glm::mix(v.skyHorizon, v.skyTop, t);
  }
  if (!PaintsGround(v)) return v.skyHorizon;
  if (!HasFog(v)) return v.groundColour;
  // Where the ray meets the ground, and how far that is; at the horizon
  // itself, infinitely far.
  const float drop = v.cameraPosition.y - v.groundHeight;
  const float distance = height < 0.0f ? drop / -height : INFINITY;
  const float fog = std::clamp((distance - v.fogStart) / (v.fogEnd - v.fogStart), 0.0f, 1.0f);
  return glm::mix(v.groundColour, v.skyHorizon, fog);
}

SkyRings MakeSkyRings(const SceneView& v) {
  SkyRings r;
  for (int i = 0; i < SkyRings::kSky - 1; ++i)
    r.height[i] = kGradientTop * static_cast<float>(i) / static_cast<float>(SkyRings::kSky - 2);
  r.height[SkyRings::kSky - 1] = 1.0f;
  // Below: the horizon, rings from the fog's far end to its near end at
  // even steps of fog, and straight down. Without a fogged ground every
  // ring below has one colour and their places do not matter.
  float* ground = r.height.data() + SkyRings::kSky;
  const int steps = SkyRings::kGround - 2;
  ground[0] = 0.0f;
  const float drop = v.cameraPosition.y - v.groundHeight;
  for (int i = 0; i < steps; ++i) {
    const float fog = 1.0f - static_cast<float>(i) / static_cast<float>(steps - 1);
    float h = -static_cast<float>(i + 1) / static_cast<float>(steps);
    if (PaintsGround(v) && HasFog(v)) {
      const float distance = v.fogStart + fog * (v.fogEnd - v.fogStart);
      h = distance > drop ? -drop / distance : -1.0f;
    }
    ground[i + 1] = std::clamp(h, -1.0f, 0.0f);
  }
  ground[SkyRings::kGround - 1] = -1.0f;
  for (int i = 0; i < SkyRings::kCount; ++i)
    r.colour[i] = SkyColourAlong(v, r.height[i], i >= SkyRings::kSky);
  return r;
}

bool SkyDome::Init(bool gles, std::string& error) {
  const std::string rings = "#define SKY_RINGS " + std::to_string(SkyRings::kCount) + "\n";
  dome_ = gl::BuildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, gles, error, rings.c_str());
  if (!dome_) return false;
  sun_ = gl::BuildProgram("sun disc", shaders::kSunDiscVertex, shaders::kSunDiscFragment, gles, error);
  if (!sun_) return false;
  domeU_ = {gl::Uniform(dome_, "uViewProjection"), gl::Uniform(dome_, "uCameraPosition"),
            gl::Uniform(dome_, "uRingHeight"), gl::Uniform(dome_, "uRingColour")};
  sunU_ = {gl::Uniform(sun_, "uViewProjection"), gl::Uniform(sun_, "uCameraPosition"),
           gl::Uniform(sun_, "uCorners"),        gl::Uniform(sun_, "uSun"),
           gl::Uniform(sun_, "uSunColour"),      gl::Uniform(sun_, "uGroundHides")};

  // Each vertex: its ring and the cosine and sine of its way round.
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  for (int ring = 0; ring < SkyRings::kCount; ++ring)
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 6.2831853f * static_cast<float>(s) / kSegments;
      vertices.insert(vertices.end(), {static_cast<float>(ring), std::cos(a), std::sin(a)});
    }
  const auto band = [&](int lower, int upper) {
    for (int s = 0; s < kSegments; ++s) {
      const auto at = [&](int ring, int seg) { return static_cast<uint16_t>(ring * (kSegments + 1) + seg); };
      indices.insert(indices.end(), {at(lower, s), at(upper, s), at(upper, s + 1), at(lower, s),
                                     at(upper, s + 1), at(lower, s + 1)});
    }
  };
  // The sky's rings join each other and the ground's each other; the two
  // sides of the horizon are not joined (without fog they differ).
  for (int ring = 0; ring + 1 < SkyRings::kSky; ++ring) band(ring, ring + 1);
  for (int ring = SkyRings::kSky; ring + 1 < SkyRings::kCount; ++ring) band(ring, ring + 1);
  domeIndexCount_ = static_cast<GLsizei>(indices.size());

  domeArray_ = gl::MakeVertexArray();
  domeVertices_ = gl::MakeBuffer();
  domeIndices_ = gl::MakeBuffer();
  glBindVertexArray(domeArray_.Id());
  glBindBuffer(GL_ARRAY_BUFFER, domeVertices_.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIndices_.Id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
               indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindVertexArray(0);
  emptyArray_ = gl::MakeVertexArray();
  return true;
}

void SkyDome::Draw(const SceneView& view, std::span<const glm::ivec4> rects, RenderStats& stats) {
  if (rects.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // A software rasteriser bins every triangle to each tile it overlaps
  // and tests depth block by block even where models hide the dome: the
  // scissor keeps it off the rows and columns they cover.
  glEnable(GL_SCISSOR_TEST);
  const auto eachRect = [&](auto draw) {
    for (const glm::ivec4& r : rects) {
      glScissor(r.x, r.y, r.z, r.w);
      draw();
      ++stats.drawCalls;
    }
  };
  for (const glm::ivec4& r : rects) stats.skyPixels += r.z * r.w;
  const SkyRings rings = MakeSkyRings(view);
  glUseProgram(dome_.Id());
  glUniformMatrix4fv(domeU_.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniform3f(domeU_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
  glUniform1fv(domeU_.height, SkyRings::kCount, rings.height.data());
  glUniform3fv(domeU_.colour, SkyRings::kCount, glm::value_ptr(rings.colour[0]));
  glBindVertexArray(domeArray_.Id());
  eachRect([&] { glDrawElements(GL_TRIANGLES, domeIndexCount_, GL_UNSIGNED_SHORT, nullptr); });

  // The disc: a quad about the sun a little wider than the disc, where
  // each pixel's own ray decides how much of the disc it shows.
  if (view.sunDiscCosine < 1.0f) {
    const glm::vec3 towardsSun = -view.sunDirection;
    const glm::vec3 side = glm::normalize(
        glm::cross(towardsSun, std::abs(towardsSun.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)));
    const glm::vec3 up = glm::cross(side, towardsSun);
    const float reach = std::tan(std::acos(view.sunDiscCosine)) * 1.5f + 0.01f;
    const glm::vec3 corners[4] = {towardsSun + (-side - up) * reach, towardsSun + (side - up) * reach,
                                  towardsSun + (-side + up) * reach, towardsSun + (side + up) * reach};
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(sun_.Id());
    glUniformMatrix4fv(sunU_.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3f(sunU_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    glUniform3fv(sunU_.corners, 4, glm::value_ptr(corners[0]));
    glUniform4f(sunU_.sun, towardsSun.x, towardsSun.y, towardsSun.z, view.sunDiscCosine);
    glUniform3f(sunU_.sunColour, view.sunDiscColour.x, view.sunDiscColour.y, view.sunDiscColour.z);
    glUniform1f(sunU_.groundHides, PaintsGround(view) ? 1.0f : 0.0f);
    glBindVertexArray(emptyArray_.Id());
    eachRect([] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    glDisable(GL_BLEND);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace sky
