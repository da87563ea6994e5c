// The sky and the ground painted with it, as a dome of rings about the
// camera whose colours are worked out once a ring on the CPU and blended
// across by the rasteriser, and the sun's disc on a small quad of its own.
// Every colour depends only on how far a view ray points up or down, so
// rings placed where that colour bends (the gradient above the horizon,
// the fog band below it) give the picture a per-pixel sky gives, at the
// cost of writing a colour: a software rasteriser spends on each pixel of
// a full-screen program what the whole dome costs.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <span>
#include <string>

#include "engine/render/gl_objects.h"
#include "engine/render/render_stats.h"
#include "engine/render/scene_view.h"

namespace sky {

// The rings of the dome: the height of a view ray (the y of its unit
// direction) and the colour seen along it. Sky rings run from the horizon
// up to straight overhead; ground rings from the horizon (just below it)
// down to straight underfoot.
struct SkyRings {
  static constexpr int kSky = 14;
  // Rings at even steps of fog follow the fog's curve to within a level
  // of colour from a dozen steps on; more rings only add thin triangles
  // along the horizon, each of which costs a software rasteriser a pass
  // over the blocks it touches.
  static constexpr int kGround = 14;
  static constexpr int kCount = kSky + kGround;
  std::array<float, kCount> height{};
  std::array<glm::vec3, kCount> colour{};
};

// The colour along a view ray of this height, as the dome's rings are
// painted: the sky's gradient above the horizon; below it the ground,
// fogged with distance towards the horizon colour, when the view has a
// ground and the camera is above it (otherwise the horizon colour).
// `belowHorizon` tells the two sides of the horizon apart at height 0.
glm::vec3 SkyColourAlong(const SceneView& view, float height, bool belowHorizon);

// The rings for this view: fixed steps of height above the horizon; below
// it, rings at even steps of fog, where the ground's colour changes.
SkyRings MakeSkyRings(const SceneView& view);

class SkyDome {
 public:
  bool Init(bool gles, std::string& error);
  // At the far plane, behind whatever the bound framebuffer holds: only
  // pixels no model covered are painted, and only inside `rects` (x, y,
  // width, height in pixels), outside which models cover every pixel.
  void Draw(const SceneView& view, glm::ivec2 viewport, std::span<const glm::ivec4> rects,
            RenderStats& stats);

 private:
  gl::Program dome_, sun_;
  gl::VertexArray domeArray_, emptyArray_;
  gl::Buffer domeVertices_, domeIndices_;
  struct {
    GLint viewProjection, cameraPosition, height, colour;
  } domeU_{};
  struct {
    GLint viewProjection, cameraPosition, corners, sun, sunColour, groundHides;
  } sunU_{};
};

}  // namespace sky
