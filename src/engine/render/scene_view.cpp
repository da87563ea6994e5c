// The camera and sun matrices of a frame, with the defaults used when a
// scene has no camera or no sun.
#include "engine/render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace sky {
namespace {

// A scene without a camera is seen from a little above and in front of
// the origin, looking back along -z so that +x (the way levels run) goes
// to the right, and nearly level, so the sky fills the upper half.
constexpr glm::vec3 kDefaultEye{0.0f, 3.0f, 10.0f};
constexpr glm::vec3 kDefaultTarget{0.0f, 2.0f, 0.0f};
// The default sun stands high, behind the viewer's left shoulder, so lit
// faces point at the camera and shadows fall away to the right.
constexpr glm::vec3 kDefaultSunDirection{0.35f, -0.85f, -0.40f};

glm::vec3 Rgb(const Colour& c) { return {c.r, c.g, c.b}; }

void SetCamera(SceneView& v, const ViewCamera& c, const glm::vec3& eye, const glm::vec3& forward,
               const glm::vec3& up, float aspect) {
  v.cameraPosition = eye;
  v.cameraForward = forward;
  // The scene's axes are left-handed (x right, y up, z forward), and so
  // are these matrices: a view with the usual right-handed pair would show
  // the world mirrored, the level running right to left.
  v.view = glm::lookAtLH(eye, eye + forward, up);
  const float nearClip = std::max(c.nearClip, 1e-4f);
  const float farClip = std::max(c.farClip, nearClip * 1.001f);
  const float shape = std::max(aspect, 1e-4f);
  float fov = glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f));
  if (c.minHorizontalFieldOfView > 0.0f) {
    const float across = glm::radians(std::min(c.minHorizontalFieldOfView, 170.0f));
    fov = std::max(
        fov, std::min(2.0f * std::atan(std::tan(across * 0.5f) / shape), glm::radians(179.0f)));
  }
  v.projection = glm::perspectiveLH_NO(fov, shape, nearClip, farClip);
  v.viewProjection = v.projection * v.view;
  v.skyTop = Rgb(c.skyTopColour);
  v.skyHorizon = Rgb(c.skyHorizonColour);
  v.hasGround = c.groundColour.a > 0.0f;
  v.groundHeight = c.groundHeight;
  v.groundColour = Rgb(c.groundColour);
  v.sunDiscCosine =
      c.sunDiscSize > 0.0f ? std::cos(glm::radians(std::min(c.sunDiscSize, 30.0f) * 0.5f)) : 2.0f;
  v.sunDiscColour = Rgb(c.sunDiscColour);
  v.fogStart = c.fogStart;
  v.fogEnd = c.fogEnd;
}

void SetSun(SceneView& v, const SunLight& s, const glm::vec3& direction) {
  v.sunDirection = glm::normalize(direction);
  v.sunColour = Rgb(s.colour) * s.intensity;
  v.ambientSky = Rgb(s.ambientSkyColour);
  v.ambientGround = Rgb(s.ambientGroundColour);
  v.shadows = s.castsShadows && s.intensity > 0.0f;
}

// An orthographic box along the sun around a sphere in front of the
// camera that holds the first `distance` units of the view.
glm::mat4 ShadowFrustum(const SceneView& v, float distance, int mapSize) {
  const float radius = std::max(distance, 1.0f) * 0.5f;
  const glm::vec3 centre = v.cameraPosition + v.cameraForward * radius;
  const glm::vec3 up = std::abs(v.sunDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), v.sunDirection, up);
  // Snap the centre to whole texels in the light's own plane.
  const float texel = 2.0f * radius / static_cast<float>(std::max(mapSize, 1));
  glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Reach well behind the centre towards the sun, so that tall casters
  // outside the sphere still throw their shadows into it.
  const glm::mat4 box = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                   -c.z - radius * 4.0f, -c.z + radius);
  return box * lightView;
}

}  // namespace

bool ViewVolume::MayContain(const glm::vec3& centre, float radius) const {
  for (const glm::vec4& p : planes)
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  return true;
}

ViewVolume VolumeOf(const glm::mat4& m) {
  // Each plane is the last row of the matrix plus or minus one of the
  // others, normalised so that distances are in world units.
  ViewVolume v;
  const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                            {m[0][1], m[1][1], m[2][1], m[3][1]},
                            {m[0][2], m[1][2], m[2][2], m[3][2]},
                            {m[0][3], m[1][3], m[2][3], m[3][3]}};
  for (int i = 0; i < 3; ++i) {
    v.planes[2 * i] = row[3] + row[i];
    v.planes[2 * i + 1] = row[3] - row[i];
  }
  for (glm::vec4& p : v.planes) {
    const float length = glm::length(glm::vec3(p));
    if (length > 0.0f) p /= length;
  }
  return v;
}

glm::vec3 PointOnScreen(const glm::mat4& viewProjection, glm::vec2 screen) {
  const glm::vec4 p = glm::inverse(viewProjection) * glm::vec4(screen, 0.5f, 1.0f);
  return glm::vec3(p) / p.w;
}

SceneView MakeSceneView(const ViewCamera* camera, const SunLight* sun,
                        const SceneDefaults& defaults, float aspect, int shadowMapSize) {
  SceneView v;
  if (camera) {
    const Transform& t = camera->GetTransform();
    SetCamera(v, *camera, t.Position(), glm::normalize(t.Forward()), glm::normalize(t.Up()),
              aspect);
  } else {
    SetCamera(v, defaults.camera, kDefaultEye, glm::normalize(kDefaultTarget - kDefaultEye),
              {0, 1, 0}, aspect);
  }
  float shadowDistance = 0.0f;
  if (sun) {
    SetSun(v, *sun, sun->GetTransform().Forward());
    shadowDistance = sun->shadowDistance;
  } else {
    SetSun(v, defaults.sun, kDefaultSunDirection);
    shadowDistance = defaults.sun.shadowDistance;
  }
  v.shadowDistance = shadowDistance;
  if (v.shadows) v.lightViewProjection = ShadowFrustum(v, shadowDistance, shadowMapSize);
  return v;
}

}  // namespace sky
