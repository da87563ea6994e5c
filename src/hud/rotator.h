// Rotator: a constant spin about the object's own axes.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class Rotator : public Component {
 public:
  // Degrees per second about each local axis.
  glm::vec3 EulerAngles{0.0f, 0.0f, 0.0f};
  // Spin in physics steps rather than frames.
  bool fixedUpdate = false;

  // Reverses the spin.
  void Invert();

  void OnFrame() override;
  void OnPhysicsStep() override;

  static void Describe(Schema<Rotator>& s);

 private:
  void Spin(float seconds);

  // The turn of one spin, kept for the angles and the time it was worked
  // out for: a steady frame rate turns by the same quaternion each time,
  // and working it out takes three sines and three cosines.
  glm::vec3 turnAngles_{0.0f};
  float turnSeconds_ = -1.0f;
  glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace sky
