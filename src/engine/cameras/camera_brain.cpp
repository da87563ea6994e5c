// CameraBrain: choosing the live view, blending to it and shaking it.
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "engine/cameras/camera_system.h"
#include "platform/render.h"


namespace sky {

// Shows one VirtualCamera at a time by moving this object to the view's pose. While enabled it is
// registered with CameraSystem, whose LateFrame places the views first and then calls UpdateView,
// so the poses read here belong to the same frame. When the chosen view changes, the picture
// either cuts or eases over from the pose last shown.
SKY_COMPONENT(CameraBrain)

namespace {

// The enabled view with the highest priority; the newest among equals.
VirtualCamera* ChooseLive(const std::vector<VirtualCamera*>& views) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : views) {
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->EnabledStamp() > best->EnabledStamp()))
      best = v;
  }
  return best;
}

// Flat at both ends, so a blend starts and stops gently; expects k in 0..1. A k of 0.25 gives
// 0.156, and 0.5 stays 0.5.
float EaseInOut(float k) { return k * k * (3.0f - 2.0f * k); }

}  // namespace

void CameraBrain::Describe(Schema<CameraBrain>& s) {
  s.Field("defaultBlendStyle", &CameraBrain::defaultBlendStyle);
  s.Field("defaultBlendDuration", &CameraBrain::defaultBlendDuration).NonNegative();
}

VirtualCamera* CameraBrain::LiveCamera() const { return live_.Get(); }

// The camera's field of view is read before UpdateView starts overwriting it, as the fallback for
// views that set none. Clearing shown_ makes the first view a cut, since there is no earlier pose
// to blend from.
void CameraBrain::OnEnabled() {
  const ViewCamera* camera = Object().Get<ViewCamera>();
  baseFieldOfView_ = camera ? camera->fieldOfView : 0.0f;
  live_ = {};
  shown_ = false;
  blendTime_ = blendDuration_ = 0.0f;
  CameraSystem::Get().Add(this);
}

void CameraBrain::OnDisabled() {
  if (CameraSystem* system = CameraSystem::Find()) system->Remove(this);
}

void CameraBrain::UpdateView(float dt, CameraSystem& system) {
  VirtualCamera* next = ChooseLive(system.Views());
  // With no view to show, the transform and the camera stay as they were.
  if (!next) return;
  if (next != live_.Get()) {
    const bool blend = shown_ && defaultBlendStyle == CameraBlendStyle::EaseInOut &&
                       defaultBlendDuration > 0.0f;
    // A blend starts from what was on screen, so switching again in the
    // middle of a blend does not jump.
    fromPosition_ = shownPosition_;
    fromRotation_ = shownRotation_;
    fromFieldOfView_ = shownFieldOfView_;
    // The frame of the switch adds no dt; blend time starts counting on the next one.
    blendTime_ = 0.0f;
    blendDuration_ = blend ? defaultBlendDuration : 0.0f;
    live_.Assign(next);
  } else if (IsBlending()) {
    blendTime_ += dt;
  }
  const Transform& view = next->GetTransform();
  glm::vec3 position = view.Position();
  glm::quat rotation = view.Rotation();
  float fieldOfView = next->fieldOfView > 0.0f ? next->fieldOfView : baseFieldOfView_;
  if (IsBlending()) {
    // The target pose is read afresh each frame, so the blend follows a view that moves.
    const float k = EaseInOut(std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f));
    position = glm::mix(fromPosition_, position, k);
    rotation = glm::slerp(fromRotation_, rotation, k);
    fieldOfView = glm::mix(fromFieldOfView_, fieldOfView, k);
  }
  // Stored before the shake is added; otherwise a later blend would start from a shaken position.
  shownPosition_ = position;
  shownRotation_ = rotation;
  shownFieldOfView_ = fieldOfView;
  shown_ = true;

  if (const ShakeListener* listener = next->Object().Get<ShakeListener>();
      listener && listener->Enabled()) {
    const glm::vec2 shake = system.Shake() * listener->gain;
    // Turned by the view's rotation, so the shake runs along the picture's own horizontal and
    // vertical axes.
    position += rotation * glm::vec3(shake.x, shake.y, 0.0f);
  }
  GetTransform().SetPositionAndRotation(position, rotation);
  if (ViewCamera* camera = Object().Get<ViewCamera>(); camera && fieldOfView > 0.0f)
    camera->fieldOfView = fieldOfView;
}

}  // namespace sky
