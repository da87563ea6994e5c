// CameraRig: start-up views, switching the live view a frame after the
// request, the screen blink and the shake requests.
#include "camera/camera_rig.h"

#include <glm/common.hpp>

#include "platform/log.h"
#include "platform/time.h"
#include "util/orvel_utilities.h"


namespace sky {

// Keeps one virtual camera live by giving it the higher priority, and runs the level's blink and
// shake. View requests pass through SetActiveVirtualCamera, which starts a routine that swaps the
// priorities one frame later and records the result in activeVCam. The follow calls act on that
// recorded view, so they do nothing before the first switch. A blink sets the blend style to Cut
// for its length, so a view switched from its callbacks does not glide.
SKY_COMPONENT(CameraRig)

void CameraRig::Describe(Schema<CameraRig>& s) {
  s.Field("OnImpulseStart", &CameraRig::OnImpulseStart);
  s.Field("camera", &CameraRig::camera);
  s.Field("vCamsHolder", &CameraRig::vCamsHolder);
  s.Field("sceneStartCam", &CameraRig::sceneStartCam);
  s.Field("initialCam", &CameraRig::initialCam);
  s.Field("impulseSource", &CameraRig::impulseSource);
  s.Field("blinkImage", &CameraRig::blinkImage);
  s.Field("blinkDuration", &CameraRig::blinkDuration).NonNegative();
  s.Field("shakeAmplitude", &CameraRig::shakeAmplitude);
  s.Field("setInitialCamAfter", &CameraRig::setInitialCamAfter).NonNegative();
  s.Method("SetActiveVirtualCamera", &CameraRig::SetActiveViewWired);
  s.Method("ShakeCamera", static_cast<void (CameraRig::*)()>(&CameraRig::ShakeCamera));
  s.Method("ShakeCameraAmplitude", static_cast<void (CameraRig::*)(float)>(&CameraRig::ShakeCamera));
  s.Method("Blink", &CameraRig::BlinkWired);
  s.Method("SetCameraBlendStyle", &CameraRig::SetBlendStyleWired);
  s.Method("ResetCameraBlendStyle", &CameraRig::ResetCameraBlendStyle);
  s.Method("StopFollowCurrentTarget", &CameraRig::StopFollowCurrentTarget);
}

void CameraRig::OnWake() {
  Instance.Assign(this);
  ViewCamera* cam = camera.Get();
  CameraBrain* brain = cam ? cam->Object().Get<CameraBrain>() : nullptr;
  // Stays empty when the camera or its brain is missing, and the blend style calls then do
  // nothing.
  if (brain) CamBrain.Assign(brain);
  else CamBrain = {};
  if (!cam) log::Error("CameraRig on \"{}\": camera is not set; views will not switch", Object().name);
  else if (!brain) log::Error("CameraRig on \"{}\": the camera carries no CameraBrain; views will not switch", Object().name);
}

void CameraRig::OnEnabled() {
  OnImpulseStart.Add(this, &CameraRig::EmitImpulse);
}

void CameraRig::OnDisabled() {
  OnImpulseStart.RemoveAllListeners();
  OnInitialized.RemoveAllListeners();
}

void CameraRig::OnBegin() { InitializeVCams(); }

// Puts the holder's views at rest first, so that a priority saved in the scene cannot compete with
// the view chosen below.
void CameraRig::InitializeVCams() {
  if (SceneObject* holder = vCamsHolder.Get()) {
    for (const auto& child : holder->Children())
      if (VirtualCamera* view = child->Get<VirtualCamera>()) view->priority = kRestPriority;
  }
  if (VirtualCamera* start = sceneStartCam.Get()) {
    SetActiveVirtualCamera(start);
    // The start view is only an opening shot; the initial view takes over after this delay.
    After(setInitialCamAfter, [this] { SetVCamToInitialCam(); });
  } else {
    SetActiveVirtualCamera(initialCam.Get());
  }
}

void CameraRig::SetVCamToInitialCam() { SetActiveVirtualCamera(initialCam.Get()); }

void CameraRig::SetActiveVirtualCamera(VirtualCamera* target) {
  if (!target) return;
  // Only the latest request survives: asking for A and then B within one frame shows B and never
  // raises A.
  Stop(settingVCamEnumerator);
  settingVCamEnumerator = Run(C_SettingVCam(Ref<VirtualCamera>(target)));
}

void CameraRig::SetActiveViewWired(Component* view) {
  SetActiveVirtualCamera(dynamic_cast<VirtualCamera*>(view));
}

Routine CameraRig::C_SettingVCam(Ref<VirtualCamera> target) {
  co_await NextFrame{};
  VirtualCamera* next = target.Get();
  // Destroyed during the frame's wait: nothing to show.
  if (!next) co_return;
  VirtualCamera* live = activeVCam.Get();
  // The first switch has no previous view to lower. A request for the view already live changes no
  // priorities but still reaches the initialisation step below.
  if (!live) {
    activeVCam = target;
    next->priority = kLivePriority;
  } else if (live != next) {
    live->priority = kRestPriority;
    activeVCam = target;
    next->priority = kLivePriority;
  }
  if (!initialized) {
    // Set before the event is raised and not cleared again, so OnInitialized fires once, after the
    // first view is live.
    initialized = true;
    OnInitialized.Raise();
  }
}

// Goes through the event instead of calling the source directly, so other listeners get the
// amplitude too; EmitImpulse is the rig's own listener.
void CameraRig::ShakeCamera(float amp) { OnImpulseStart.Raise(amp); }

void CameraRig::ShakeCamera() { ShakeCamera(shakeAmplitude); }

void CameraRig::EmitImpulse(float amp) {
  if (ShakeSource* source = impulseSource.Get()) source->Emit(amp);
}

void CameraRig::SetCameraBlendStyle(CameraBlendStyle style) {
  if (CameraBrain* brain = CamBrain.Get()) brain->defaultBlendStyle = style;
}

void CameraRig::SetBlendStyleWired(int style) {
  // Checked before the cast, because wiring can pass a number that is not one of the two styles.
  if (style != 0 && style != 1) {
    log::Error("CameraRig: blend style {} is neither 0 (cut) nor 1 (ease in and out)", style);
    return;
  }
  SetCameraBlendStyle(static_cast<CameraBlendStyle>(style));
}

void CameraRig::ResetCameraBlendStyle() { SetCameraBlendStyle(CameraBlendStyle::EaseInOut); }

void CameraRig::StopFollowCurrentTarget() {
  // Before the first switch there is no live view to cut loose.
  if (VirtualCamera* live = activeVCam.Get()) {
    live->follow = {};
    live->lookAt = {};
  }
}

void CameraRig::SetFollowTarget(SceneObject* followTarget, SceneObject* lookAtTarget) {
  log::Info("X");
  VirtualCamera* live = activeVCam.Get();
  if (!live) return;
  // Only a slot that already has a target is replaced. After StopFollowCurrentTarget both are
  // empty, so this call does not attach the view again.
  if (live->follow) live->follow.Assign(followTarget);
  if (live->lookAt) live->lookAt.Assign(lookAtTarget);
}

void CameraRig::Blink(float fadeInDuration, float fadeOutDuration, float remainInBlinkDuration,
                      float blinkImgValue, std::function<void()> _onFadeIn,
                      std::function<void()> _onFadeOut) {
  // A running blink is replaced, and the new one fades from whatever colour the overlay has
  // reached.
  Stop(blinkCoroutine);
  blinkCoroutine = Run(BlinkingImage(fadeInDuration, fadeOutDuration, remainInBlinkDuration,
                                     blinkImgValue, std::move(_onFadeIn), std::move(_onFadeOut)));
}

Routine CameraRig::C_Fade(Colour from, Colour to, float duration) {
  const double start = clock::Now();
  // A duration of 0 skips the loop, so the division inside never sees 0 and the end colour is set
  // at once.
  while (clock::Now() < start + duration) {
    const float k = static_cast<float>((clock::Now() - start) / duration);
    if (UIImage* image = blinkImage.Get()) image->colour = glm::mix(from, to, k);
    co_await NextFrame{};
  }
  if (UIImage* image = blinkImage.Get()) image->colour = to;
}

Routine CameraRig::BlinkingImage(float fadeInDuration, float fadeOutDuration,
                                 float remainInBlinkDuration, float blinkImgValue,
                                 std::function<void()> onFadeIn, std::function<void()> onFadeOut) {
  SetCameraBlendStyle(CameraBlendStyle::Cut);
  const UIImage* image = blinkImage.Get();
  // Without an overlay there is nothing to fade, but the switches the
  // blink brackets still cut and the callbacks still run.
  const Colour start = image ? image->colour : Colour(1.0f, 1.0f, 1.0f, 0.0f);
  Colour shown = start;
  shown.a = blinkImgValue;
  // A duration of 0 or less means half of blinkDuration: with 0.5, a plain Blink() fades in over
  // 0.25 seconds and out over 0.25.
  co_await C_Fade(start, shown, fadeInDuration > 0.0f ? fadeInDuration : blinkDuration * 0.5f);
  // Runs once the overlay has reached blinkImgValue, the moment to change what lies behind it.
  if (onFadeIn) onFadeIn();
  co_await OrvelUtilities::GetWaitForSeconds(remainInBlinkDuration);
  Colour gone = shown;
  // Fades to an alpha of 0, not to the starting alpha, so a blink begun on a half-visible overlay
  // still ends with it invisible.
  gone.a = 0.0f;
  co_await C_Fade(shown, gone, fadeOutDuration > 0.0f ? fadeOutDuration : blinkDuration * 0.5f);
  if (onFadeOut) onFadeOut();
  // Comes after the second callback, so a view change that takes effect before then still cuts.
  // The style becomes EaseInOut, whatever it was before the blink.
  ResetCameraBlendStyle();
}

}  // namespace sky
