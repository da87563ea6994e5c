// VirtualCamera: its description and how it places itself each frame.
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/cameras/camera_system.h"


namespace sky {

SKY_COMPONENT(VirtualCamera)

namespace {

// The share of the remaining distance to close this frame with a damping
// of `seconds` (frame-rate independent); 1 when there is no damping.
float DampingShare(float seconds, float dt) {
  if (!(seconds > 0.0f)) return 1.0f;
  return 1.0f - std::exp(-dt / seconds);
}

}  // namespace

void VirtualCamera::Describe(Schema<VirtualCamera>& s) {
  s.Field("priority", &VirtualCamera::priority);
  s.Field("follow", &VirtualCamera::follow);
  s.Field("lookAt", &VirtualCamera::lookAt);
  s.Field("followOffset", &VirtualCamera::followOffset);
  s.Field("lookAtOffset", &VirtualCamera::lookAtOffset);
  s.Field("followDamping", &VirtualCamera::followDamping).Check([](const void* v) -> std::string {
    const auto& d = *static_cast<const glm::vec3*>(v);
    return d.x >= 0.0f && d.y >= 0.0f && d.z >= 0.0f ? "" : "expected dampings of at least 0 seconds";
  });
  s.Field("lookAtDamping", &VirtualCamera::lookAtDamping).NonNegative();
  s.Field("fieldOfView", &VirtualCamera::fieldOfView).Range(0.0f, 179.0f);
}

void VirtualCamera::OnEnabled() {
  CameraSystem& system = CameraSystem::Get();
  enabledStamp_ = system.NextStamp();
  placed_ = false;
  system.Add(this);
}

void VirtualCamera::OnDisabled() {
  if (CameraSystem* system = CameraSystem::Find()) system->Remove(this);
}

const VirtualCamera::Shares& VirtualCamera::SharesFor(float dt) {
  Shares& s = shares_;
  if (s.dt != dt || s.followDamping != followDamping || s.lookAtDamping != lookAtDamping) {
    s.dt = dt;
    s.followDamping = followDamping;
    s.lookAtDamping = lookAtDamping;
    for (int axis = 0; axis < 3; ++axis) s.follow[axis] = DampingShare(followDamping[axis], dt);
    s.lookAt = DampingShare(lookAtDamping, dt);
  }
  return s;
}

// Views follow and look at where things are drawn (between their last two
// physics poses when a body moves them): what the player sees.
void VirtualCamera::UpdatePose(float dt, CameraSystem& system) {
  Transform& t = GetTransform();
  const Shares& shares = SharesFor(dt);
  const SceneObject* followed = follow.Get();
  const SceneObject* target = lookAt.Get();
  Inputs in;
  in.followed = followed;
  in.target = target;
  in.position = t.Position();
  in.rotation = t.Rotation();
  if (followed) in.followedAt = system.DrawnPosition(*followed);
  // Most views look at what they follow: its drawn place is known.
  if (target) in.targetAt = target == followed ? in.followedAt : system.DrawnPosition(*target);
  in.followOffset = followOffset;
  in.lookAtOffset = lookAtOffset;
  in.followShare = shares.follow;
  in.lookAtShare = shares.lookAt;
  // What follows is a function of these alone: read again, with nothing
  // written to the view since (a view of something that stands still, once
  // it has come to rest), it would write the pose the view has.
  if (placed_ && t.Version() == writtenVersion_ && in.SameBits(last_)) return;

  glm::vec3 position = in.position;
  if (followed) {
    const glm::vec3 wanted = in.followedAt + followOffset;
    if (!placed_) {
      position = wanted;
    } else {
      for (int axis = 0; axis < 3; ++axis)
        position[axis] += (wanted[axis] - position[axis]) * shares.follow[axis];
    }
  }
  glm::quat rotation = in.rotation;
  if (target) {
    const glm::vec3 toTarget = in.targetAt + lookAtOffset - position;
    const float length = glm::length(toTarget);
    // On top of the target, or looking straight up or down: keep facing
    // where the view faces rather than turning to an undefined direction.
    if (length > 1e-4f) {
      const glm::vec3 dir = toTarget / length;
      if (std::abs(dir.y) < 0.9999f) {
        const glm::quat wanted = glm::quatLookAtLH(dir, glm::vec3(0.0f, 1.0f, 0.0f));
        rotation = placed_ ? glm::slerp(rotation, wanted, shares.lookAt) : wanted;
      }
    }
  }
  t.SetPositionAndRotation(position, rotation);
  placed_ = true;
  last_ = in;
  writtenVersion_ = t.Version();
}

bool VirtualCamera::Inputs::SameBits(const Inputs& other) const {
  static_assert(sizeof(Inputs) % sizeof(uint64_t) == 0);
  const auto* a = reinterpret_cast<const char*>(this);
  const auto* b = reinterpret_cast<const char*>(&other);
  for (size_t at = 0; at < sizeof(Inputs); at += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    if (x != y) return false;
  }
  return true;
}

}  // namespace sky
