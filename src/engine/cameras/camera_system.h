// The virtual-camera facility inside the frame: places every enabled view,
// lets each brain show its live view, and keeps the shake impulses alive.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/cameras.h"
#include "platform/world.h"

namespace sky {

class CameraSystem : public WorldSystem {
 public:
  // After the animators, so a view can follow or look at an animated part,
  // and before the effects, which do not depend on the view.
  int Order() const override { return 25; }
  void LateFrame() override;

  void Add(VirtualCamera* view);
  void Remove(VirtualCamera* view);
  void Add(CameraBrain* brain);
  void Remove(CameraBrain* brain);

  // Enabled views, in the order they were enabled.
  const std::vector<VirtualCamera*>& Views() const { return views_; }
  // Hands out increasing stamps for "enabled most recently".
  uint64_t NextStamp() { return ++stamp_; }

  // Starts an impulse; when every slot is taken the oldest gives way.
  void AddImpulse(float strength, float duration, float frequency);
  glm::vec2 Shake() const;

  // Where `object` is drawn this frame: between its last two physics poses
  // when a body moves it.
  glm::vec3 DrawnPosition(const SceneObject& object) const;

  static CameraSystem* Find();
  static CameraSystem& Get();

 private:
  struct Impulse {
    float strength = 0.0f;
    float duration = 0.0f;
    float frequency = 0.0f;
    float age = 0.0f;
    float phase[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool alive = false;
  };
  static constexpr int kMaxImpulses = 16;

  std::vector<VirtualCamera*> views_;
  std::vector<CameraBrain*> brains_;
  std::array<Impulse, kMaxImpulses> impulses_{};
  bool anyImpulse_ = false;  // some impulse is alive
  float stepBlend_ = 1.0f;  // this frame's, for DrawnPosition
  uint64_t stamp_ = 0;
  uint32_t impulseSeed_ = 0;
};

}  // namespace sky
