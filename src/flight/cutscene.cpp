// Cutscene: the timed switch to a cutscene view and back through the rig.
#include "flight/cutscene.h"

#include "camera/camera_rig.h"
#include "platform/log.h"
#include "util/orvel_utilities.h"

namespace sky {

SKY_COMPONENT(Cutscene)

void Cutscene::Describe(Schema<Cutscene>& s) {
  s.Field("cutsceneVCam", &Cutscene::cutsceneVCam);
  s.Field("afterCutsceneVCam", &Cutscene::afterCutsceneVCam);
  s.Field("delayBeforeSwitchingToCutsceneCam", &Cutscene::delayBeforeSwitchingToCutsceneCam).NonNegative();
  s.Field("delayBeforeStartingCutscene", &Cutscene::delayBeforeStartingCutscene).NonNegative();
  s.Field("cutsceneDuration", &Cutscene::cutsceneDuration).NonNegative();
  s.Field("camBlendStyle", &Cutscene::camBlendStyle);
  s.Field("OnCutsceneStart", &Cutscene::OnCutsceneStart);
  s.Field("OnCutsceneEnd", &Cutscene::OnCutsceneEnd);
  s.Method("PlayCutscene", &Cutscene::PlayCutscene);
}

void Cutscene::OnBegin() { camRig = CameraRig::Instance; }

void Cutscene::PlayCutscene() {
  Stop(cutsceneEnumerator);
  cutsceneEnumerator = Run(C_PlayingCutscene());
}

Routine Cutscene::C_PlayingCutscene() {
  co_await OrvelUtilities::GetWaitForSeconds(delayBeforeSwitchingToCutsceneCam);
  // The rig belongs to the level; without one the sequence still raises
  // its events on time, with the camera left as it is.
  if (CameraRig* rig = camRig.Get()) {
    rig->SetCameraBlendStyle(camBlendStyle);
    rig->SetActiveVirtualCamera(cutsceneVCam.Get());
  }
  co_await OrvelUtilities::GetWaitForSeconds(delayBeforeStartingCutscene);
  OnCutsceneStart.Raise();
  co_await OrvelUtilities::GetWaitForSeconds(cutsceneDuration);
  if (CameraRig* rig = camRig.Get()) rig->SetActiveVirtualCamera(afterCutsceneVCam.Get());
  OnCutsceneEnd.Raise();
  co_await OrvelUtilities::GetWaitForSeconds(0.1f);
  if (CameraRig* rig = camRig.Get()) rig->ResetCameraBlendStyle();
}

}  // namespace sky
