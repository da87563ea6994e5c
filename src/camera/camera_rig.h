// The level's camera controller: which virtual camera is live, the screen
// blink, the shake requests and cutting the live view loose from its
// targets.
#pragma once

#include <functional>

#include "platform/cameras.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class CameraRig : public Component {
 public:
  // Priorities of the live view and of every other view of the rig.
  static constexpr int kLivePriority = 10;
  static constexpr int kRestPriority = 0;

  static inline Ref<CameraRig> Instance;

  // A shake request carrying its amplitude.
  using OnCameraShakeEvent = Event<float>;

  Ref<CameraBrain> CamBrain;
  OnCameraShakeEvent OnImpulseStart;
  Event<> OnInitialized;
  Ref<ViewCamera> camera;
  // Its direct children carry the level's virtual cameras.
  Ref<SceneObject> vCamsHolder;
  Ref<VirtualCamera> sceneStartCam;
  Ref<VirtualCamera> initialCam;
  Ref<ShakeSource> impulseSource;
  Ref<UIImage> blinkImage;
  float blinkDuration = 0.5f;
  float shakeAmplitude = 1.0f;
  float setInitialCamAfter = 0.0f;
  Ref<VirtualCamera> activeVCam;
  RoutineHandle blinkCoroutine;
  RoutineHandle settingVCamEnumerator;
  bool initialized = false;

  void SetActiveVirtualCamera(VirtualCamera* camera);
  VirtualCamera* GetActiveVCam() const { return activeVCam.Get(); }
  ViewCamera* Cam() const { return camera.Get(); }
  void ShakeCamera(float amp);
  void ShakeCamera();
  void Blink(float fadeInDuration = 0.0f, float fadeOutDuration = 0.0f,
             float remainInBlinkDuration = 0.0f, float blinkImgValue = 1.0f,
             std::function<void()> _onFadeIn = {}, std::function<void()> _onFadeOut = {});
  void SetCameraBlendStyle(CameraBlendStyle style);
  void ResetCameraBlendStyle();
  void StopFollowCurrentTarget();
  void SetFollowTarget(SceneObject* followTarget, SceneObject* lookAtTarget);
  void InitializeVCams();
  void SetVCamToInitialCam();

  void OnWake() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnBegin() override;

  static void Describe(Schema<CameraRig>& s);

 private:
  Routine C_SettingVCam(Ref<VirtualCamera> target);
  Routine BlinkingImage(float fadeInDuration, float fadeOutDuration, float remainInBlinkDuration,
                        float blinkImgValue, std::function<void()> onFadeIn,
                        std::function<void()> onFadeOut);
  Routine C_Fade(Colour from, Colour to, float duration);
  void EmitImpulse(float amp);
  // Scene wiring passes components and plain numbers.
  void SetActiveViewWired(Component* view);
  void SetBlendStyleWired(int style);
  void BlinkWired() { Blink(); }
};

}  // namespace sky
