// What the renderer draws from a scene: procedural shape models, the view
// camera with its sky, and the sun.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

enum class ShapeKind : int32_t { Box, Sphere, Capsule, Cylinder, Plane, Torus };

// A procedural solid drawn at its object's transform, centred on the
// object's origin, lit by the sun and shaded by the shadow map.
//
// What `size` means for each shape, in the object's local units:
//   Box       the full extents along x, y and z.
//   Sphere    the diameters along x, y and z (an ellipsoid when they differ).
//   Capsule   x: the diameter; y: the full height along y, caps included
//             (never less than the diameter); z is not used.
//   Cylinder  x and z: the diameters; y: the height along y.
//   Plane     x by z, facing +y; y is not used.
//   Torus     a ring lying in the xz plane (a hoop seen from above):
//             x: the outer diameter; y: the thickness of the tube.
class ShapeModel : public Component {
 public:
  ShapeKind shape = ShapeKind::Box;
  glm::vec3 size{1.0f, 1.0f, 1.0f};
  Colour colour{0.8f, 0.8f, 0.8f, 1.0f};
  // 0 is matte, 1 a tight bright highlight (a polished ball).
  float glossiness = 0.2f;
  // Hidden models are skipped by every pass; the object keeps running.
  bool shown = true;
  bool castsShadows = true;

  void Show() { shown = true; }
  void Hide() { shown = false; }
  void SetShown(bool value) { shown = value; }
  bool IsShown() const { return shown; }
  void SetColour(const Colour& value) { colour = value; }

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<ShapeModel>& s);
};

// The view the frame is drawn from: the object's position, looking along
// its Forward() (+z) with its Up(). The camera enabled most recently draws;
// a scene without one gets a default view. Also owns the sky behind
// everything: a gradient from the horizon up, and distance fog towards the
// horizon colour.
class ViewCamera : public Component {
 public:
  // Vertical field of view in degrees, 1 to 179.
  float fieldOfView = 60.0f;
  // The least horizontal field in degrees (0: none). On a screen too
  // narrow for it the vertical field opens up instead, so a tall phone
  // sees as much of the level across as the authored portrait screen.
  float minHorizontalFieldOfView = 0.0f;
  // Clipping distances in world units, 0 < nearClip < farClip.
  float nearClip = 0.1f;
  float farClip = 400.0f;
  // The sky straight up, and at and below the horizon.
  Colour skyTopColour{0.16f, 0.44f, 0.90f, 1.0f};
  Colour skyHorizonColour{0.58f, 0.80f, 0.98f, 1.0f};
  // Fog starts this far from the camera and hides everything at fogEnd;
  // fogEnd at or below fogStart turns the fog off.
  float fogStart = 60.0f;
  float fogEnd = 300.0f;
  // A ground reaching the horizon, painted with the sky (so it costs no
  // more than the sky it hides) at this height; an alpha of 0: none.
  Colour groundColour{0.0f, 0.0f, 0.0f, 0.0f};
  float groundHeight = 0.0f;
  // The sun's disc in the sky, towards the sun's light, this many degrees
  // across (0: none).
  float sunDiscSize = 0.0f;
  Colour sunDiscColour{1.0f, 0.97f, 0.82f, 1.0f};

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<ViewCamera>& s);
};

// The one directional light: it shines along its object's Forward(), and
// with it comes the ambient light from the sky and the ground. The sun
// enabled most recently lights the frame; a scene without one gets a
// default sun.
class SunLight : public Component {
 public:
  Colour colour{1.0f, 0.95f, 0.86f, 1.0f};
  // Scales the direct light; 0 leaves only the ambient light.
  float intensity = 0.75f;
  // Ambient light on surfaces facing up and facing down. With the sun's
  // they add up to about 1 on a face turned to the sun, so bright
  // colours keep their hue instead of washing out.
  Colour ambientSkyColour{0.46f, 0.50f, 0.60f, 1.0f};
  Colour ambientGroundColour{0.34f, 0.30f, 0.28f, 1.0f};
  bool castsShadows = true;
  // How far from the camera shadows are drawn, world units; above 0.
  float shadowDistance = 40.0f;

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<SunLight>& s);
};

namespace render {

// Where the renderer draws the object in the current frame: between its
// body's last two physics steps when it is on or under a simulated body,
// otherwise where its transform is. Whatever follows a body on screen (a
// camera) aims here, so the body does not judder against it.
glm::vec3 DrawnPosition(const SceneObject& object);

}  // namespace render
}  // namespace sky

SKY_ENUM(sky::ShapeKind, false,
         {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4}, {"Torus", 5}})
