// Rotator: a constant spin about the object's own axes.
#pragma once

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
};

}  // namespace sky
