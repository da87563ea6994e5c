// The sky dome's rings and the sun's disc.
#include "engine/render/sky_dome.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <utility>
#include <vector>

#include "engine/render/scene_shaders.h"

namespace sky {
namespace {

constexpr int kSegments = 32;  // around the dome
// The sky's gradient reaches its top colour at this height of a ray
// (about 35 degrees up), and eases into it.
constexpr float kGradientTop = 0.57f;

bool PaintsGround(const SceneView& v) { return v.hasGround && v.cameraPosition.y > v.groundHeight; }

// Indices a band of the dome (two rings joined) takes.
constexpr int kBandIndices = kSegments * 6;

// The least and greatest height of the view rays through a rectangle of
// the screen (pixels; `size` the screen's): its edges sampled, widened by
// a margin for what lies between the samples, and the straight up or down
// ray when the rectangle holds it.
glm::vec2 HeightsSeenIn(const SceneView& v, const glm::mat4& inverse, glm::ivec4 rect, glm::vec2 size) {
  glm::vec2 range(INFINITY, -INFINITY);
  const auto add = [&](glm::vec2 pixel) {
    const glm::vec2 ndc = pixel / size * 2.0f - 1.0f;
    const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 ray = glm::normalize(glm::vec3(farPoint) / farPoint.w - glm::vec3(nearPoint) / nearPoint.w);
    range = {std::min(range.x, ray.y), std::max(range.y, ray.y)};
  };
  const glm::vec2 low(rect.x, rect.y), high(rect.x + rect.z, rect.y + rect.w);
  constexpr int kSteps = 8;
  for (int i = 0; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    add({glm::mix(low.x, high.x, t), low.y});
    add({glm::mix(low.x, high.x, t), high.y});
    add({low.x, glm::mix(low.y, high.y, t)});
    add({high.x, glm::mix(low.y, high.y, t)});
  }
  // Between samples a ray's height bends little; near straight up or down
  // it is flat.
  constexpr float kMargin = 0.03f;
  range += glm::vec2(-kMargin, kMargin);
  for (const float pole : {1.0f, -1.0f}) {
    const glm::vec4 clip = v.viewProjection * glm::vec4(v.cameraPosition + glm::vec3(0.0f, pole, 0.0f), 1.0f);
    if (!(clip.w > 0.0f)) continue;
    const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * size;
    if (pixel.x >= low.x && pixel.x <= high.x && pixel.y >= low.y && pixel.y <= high.y)
      range = {std::min(range.x, pole), std::max(range.y, pole)};
  }
  return range;
}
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
  // sides of the horizon are not joined (without fog they differ). The
  // sky's bands go from the top down to the horizon, the ground's from
  // the horizon down: what a rectangle of the screen shows is then one run
  // of bands (a rectangle that sees both sides sees the horizon), one draw.
  for (int ring = SkyRings::kSky - 2; ring >= 0; --ring) band(ring, ring + 1);
  for (int ring = SkyRings::kSky; ring + 1 < SkyRings::kCount; ++ring) band(ring, ring + 1);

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

void SkyDome::Draw(const SceneView& view, glm::ivec2 viewport, std::span<const glm::ivec4> rects,
                   RenderStats& stats) {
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
      draw(r);
    }
  };
  for (const glm::ivec4& r : rects) stats.skyPixels += r.z * r.w;
  const SkyRings frame = MakeSkyRings(view);
  glUseProgram(dome_.Id());
  glUniformMatrix4fv(domeU_.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  glUniform3f(domeU_.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
  glUniform1fv(domeU_.height, SkyRings::kCount, frame.height.data());
  glUniform3fv(domeU_.colour, SkyRings::kCount, glm::value_ptr(frame.colour[0]));
  glBindVertexArray(domeArray_.Id());
  // Only the bands a rectangle can show: the rest would be clipped or
  // fall outside the scissor, but still cost the drawing thread their
  // vertices and triangle set-up.
  const glm::mat4 inverse = glm::inverse(view.viewProjection);
  const glm::vec2 size(viewport);
  eachRect([&](const glm::ivec4& rect) {
    const glm::vec2 seen = HeightsSeenIn(view, inverse, rect, size);
    // The run of stored bands (see Init) whose heights the rectangle sees.
    int first = SkyRings::kCount, last = -1;
    const auto seeBands = [&](int firstRing, int rings, bool upwards) {
      for (int band = 0; band + 1 < rings; ++band) {
        float a = frame.height[static_cast<size_t>(firstRing + band)];
        float b = frame.height[static_cast<size_t>(firstRing + band + 1)];
        if (!upwards) std::swap(a, b);
        if (b < seen.x || a > seen.y) continue;
        const int stored = upwards ? SkyRings::kSky - 2 - band : SkyRings::kSky - 1 + band;
        first = std::min(first, stored);
        last = std::max(last, stored);
      }
    };
    seeBands(0, SkyRings::kSky, true);
    seeBands(SkyRings::kSky, SkyRings::kGround, false);
    if (last < first) return;
    glDrawElements(GL_TRIANGLES, (last - first + 1) * kBandIndices, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<size_t>(first) * kBandIndices * sizeof(uint16_t)));
    ++stats.drawCalls;
  });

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
    eachRect([&](const glm::ivec4&) {
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      ++stats.drawCalls;
    });
    glDisable(GL_BLEND);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace sky
