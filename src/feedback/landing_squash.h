// LandingSquash: the character's model flattens as it lands and springs
// back through a stretch. It scales only the model object it sits on,
// never the collider or anything the physics reads, so the bounce itself
// is the same with or without it.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class LandingSquash : public Component {
 public:
  // How much of its height the model loses at a plain landing and at a
  // slam landing (0.25: it stands at 75%); 0 to 0.9.
  float squashAmount = 0.2f;
  float slamSquashAmount = 0.35f;
  // Seconds of game time the spring takes to settle at rest; above 0.
  float duration = 0.3f;
  // Half swings in that time: 1 goes straight back, 2 squash then stretch.
  float swings = 2.0f;

  // Starts a squash from its deepest point (wired to the landings).
  void Squash() { Start(squashAmount); }
  void SlamSquash() { Start(slamSquashAmount); }
  // Puts the model back at its rest scale at once.
  void Rest();
  bool IsSquashing() const { return amount_ > 0.0f; }
  glm::vec3 RestScale() const { return restScale_; }

  void OnWake() override;
  void OnDisabled() override;
  void OnFrame() override;

  static void Describe(Schema<LandingSquash>& s);

 private:
  void Start(float amount);
  void Apply(float t);
  glm::vec3 restScale_{1.0f};
  double startedAt_ = 0.0;
  float amount_ = 0.0f;  // the running squash's depth; 0 at rest
};

}  // namespace sky
