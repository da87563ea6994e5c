// Virtual cameras: views with a priority that a brain on the rendering
// camera chooses between and blends, plus shake impulses that the views
// turn into a shake of the shown picture.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

// How the brain moves from one live view to the next. The codes are the
// ones scene data and wired calls use.
enum class CameraBlendStyle : int32_t { Cut = 0, EaseInOut = 1 };

// One view of the scene. Each frame, after the animators, it places its own
// object: at the follow target plus `followOffset` (world axes), closing
// the gap with the follow damping, and turned towards the look-at target
// plus `lookAtOffset`, with the look-at damping. Without a follow target it
// stays where it is; without a look-at target it keeps its own rotation.
// Targets are read where they are drawn this frame (between physics
// steps), so a view following a physics-driven object does not judder.
class CameraSystem;

class VirtualCamera : public Component {
 public:
  // The brain shows the enabled view with the highest priority; among
  // equals the one enabled most recently.
  int priority = 0;
  Ref<SceneObject> follow;
  Ref<SceneObject> lookAt;
  glm::vec3 followOffset{0.0f, 3.0f, -10.0f};
  glm::vec3 lookAtOffset{0.0f};
  // Seconds to close about two thirds of the distance to the wanted
  // position, per world axis (a lazy vertical follow keeps a bouncing
  // target from bobbing the picture), and to the wanted rotation; 0
  // sticks to the target. Not below 0.
  glm::vec3 followDamping{0.0f};
  float lookAtDamping = 0.0f;
  // Vertical field of view in degrees the brain gives the rendering camera
  // while this view is live (blended between views); 0 keeps the camera's.
  float fieldOfView = 0.0f;

  void OnEnabled() override;
  void OnDisabled() override;

  // Order of enabling among the views, for breaking priority ties.
  uint64_t EnabledStamp() const { return enabledStamp_; }
  // Places the view for this frame; `dt` is the frame's scaled time. The
  // first update after enabling jumps to the wanted pose.
  void UpdatePose(float dt, CameraSystem& system);

  static void Describe(Schema<VirtualCamera>& s);

 private:
  // The shares of the way closed per frame, kept for the frame length and
  // dampings they were worked out for (a steady frame rate repeats them).
  struct Shares {
    float dt = -1.0f;
    glm::vec3 followDamping{-1.0f};
    float lookAtDamping = -1.0f;
    glm::vec3 follow{1.0f};
    float lookAt = 1.0f;
  };
  const Shares& SharesFor(float dt);

  // Everything a placing reads, compared bit for bit (no padding: the
  // last float fills the tail).
  struct Inputs {
    const SceneObject* followed = nullptr;
    const SceneObject* target = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 followedAt{0.0f};
    glm::vec3 targetAt{0.0f};
    glm::vec3 followOffset{0.0f};
    glm::vec3 lookAtOffset{0.0f};
    glm::vec3 followShare{0.0f};
    float lookAtShare = 0.0f;
    float unused = 0.0f;
    bool SameBits(const Inputs& other) const;
  };
  static_assert(sizeof(Inputs) == 2 * sizeof(void*) + 24 * sizeof(float), "no padding");

  uint64_t enabledStamp_ = 0;
  bool placed_ = false;
  Shares shares_;
  Inputs last_;                          // what the last placing read
  uint64_t writtenVersion_ = ~uint64_t{0};  // the transform's version after it wrote
};

// On the rendering camera's object: shows the live view, blending from the
// previous one with the default blend, and adds the live view's shake.
class CameraBrain : public Component {
 public:
  CameraBlendStyle defaultBlendStyle = CameraBlendStyle::EaseInOut;
  // Seconds of an ease-in-out blend; not below 0 (0 cuts).
  float defaultBlendDuration = 0.8f;

  // The view shown this frame, or none before any view was enabled.
  VirtualCamera* LiveCamera() const;
  bool IsBlending() const { return blendTime_ < blendDuration_; }

  void OnEnabled() override;
  void OnDisabled() override;
  // Chooses, blends and places its object; run by the camera system after
  // every view has been placed.
  void UpdateView(float dt, CameraSystem& system);

  static void Describe(Schema<CameraBrain>& s);

 private:
  Ref<VirtualCamera> live_;
  glm::vec3 fromPosition_{0.0f};
  glm::quat fromRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float fromFieldOfView_ = 0.0f;
  bool shown_ = false;
  // The pose shown last frame before the shake, where a new blend starts.
  glm::vec3 shownPosition_{0.0f};
  glm::quat shownRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float shownFieldOfView_ = 0.0f;
  float blendTime_ = 0.0f;
  float blendDuration_ = 0.0f;
  // The camera's own field of view, kept for views that do not set one.
  float baseFieldOfView_ = 0.0f;
};

// Emits shake impulses: each one a burst of random sideways and vertical
// motion of strength × `amplitude` world units that fades out over
// `duration` seconds, wobbling `frequency` times a second. Every enabled
// listener shakes by the sum of the impulses alive, times its gain.
class ShakeSource : public Component {
 public:
  float amplitude = 0.25f;
  // Seconds an impulse lasts, above 0.
  float duration = 0.35f;
  // Wobbles per second, above 0.
  float frequency = 18.0f;
  // Strength of Emit() without argument.
  float defaultStrength = 1.0f;

  void Emit();
  void Emit(float strength);

  static void Describe(Schema<ShakeSource>& s);
};

// On a virtual camera's object: the view shakes with the impulses alive,
// scaled by `gain` (0 does not shake).
class ShakeListener : public Component {
 public:
  float gain = 1.0f;

  static void Describe(Schema<ShakeListener>& s);
};

// The displacement the impulses alive add to a listener of gain 1 this
// frame, along the view's right (x) and up (y) axes in world units; zero
// when nothing shakes.
glm::vec2 CurrentShake();

}  // namespace sky

SKY_ENUM(sky::CameraBlendStyle, false, {{"Cut", 0}, {"EaseInOut", 1}})
