// Where the frame is seen from and how it is lit: the camera's matrices,
// the sky and fog, the sun and its shadow frustum. Built on the CPU each
// frame from the registered camera and sun, or from defaults.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <glm/vec3.hpp>

#include "platform/render.h"

namespace sky {

struct SceneView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 viewProjection{1.0f};
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
  glm::vec3 skyTop{0.0f};
  glm::vec3 skyHorizon{0.0f};
  // The ground the sky pass paints below the horizon, and the sun's disc
  // (a cosine above 1: none).
  bool hasGround = false;
  float groundHeight = 0.0f;
  glm::vec3 groundColour{0.0f};
  float sunDiscCosine = 2.0f;
  glm::vec3 sunDiscColour{1.0f};
  float fogStart = 0.0f;
  float fogEnd = 0.0f;

  glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};  // the way the light travels
  glm::vec3 sunColour{1.0f};                  // colour times intensity
  glm::vec3 ambientSky{0.5f};
  glm::vec3 ambientGround{0.5f};
  bool shadows = false;
  float shadowDistance = 0.0f;  // the sun's, in world units
  glm::mat4 lightViewProjection{1.0f};
};

// The space a view matrix (a camera's or the sun's) draws: six planes
// facing inwards, for leaving out what would be clipped away anyway.
struct ViewVolume {
  glm::vec4 planes[6];
  // Whether any of the sphere can be inside; true too for some spheres
  // just outside a corner, never false for one that shows.
  bool MayContain(const glm::vec3& centre, float radius) const;
};

ViewVolume VolumeOf(const glm::mat4& viewProjection);

// The point of the world that `viewProjection` draws at this place of the
// screen (-1 to 1 from the lower left across, as clip space has it),
// halfway into the depth it shows: in front of the camera, never clipped.
glm::vec3 PointOnScreen(const glm::mat4& viewProjection, glm::vec2 screen);

// The settings of the camera and sun a scene without its own gets. Kept
// by the renderer for its whole life (components are not cheap to make).
struct SceneDefaults {
  ViewCamera camera;
  SunLight sun;
};

// The view of `camera` (nullptr: the default camera) lit by `sun`
// (nullptr: the default sun) on a drawable of this aspect (width over
// height). The shadow frustum covers the sun's shadow distance in front of
// the camera, snapped to whole texels of a map of `shadowMapSize` so that
// shadow edges do not crawl while the camera moves.
SceneView MakeSceneView(const ViewCamera* camera, const SunLight* sun,
                        const SceneDefaults& defaults, float aspect, int shadowMapSize);

}  // namespace sky
