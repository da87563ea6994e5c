// A timed camera moment: after a delay the rig switches to the cutscene
// view, start and end events bracket its length, and the rig hands back
// to the follow-up view.
#pragma once

#include "platform/cameras.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class CameraRig;

class Cutscene : public Component {
 public:
  Ref<VirtualCamera> cutsceneVCam;
  Ref<VirtualCamera> afterCutsceneVCam;
  float delayBeforeSwitchingToCutsceneCam = 0.0f;
  float delayBeforeStartingCutscene = 0.0f;
  float cutsceneDuration = 0.0f;
  CameraBlendStyle camBlendStyle = CameraBlendStyle::EaseInOut;
  Event<> OnCutsceneStart;
  Event<> OnCutsceneEnd;
  RoutineHandle cutsceneEnumerator;
  Ref<CameraRig> camRig;

  // Plays the sequence from its beginning, stopping a running one.
  void PlayCutscene();

  void OnBegin() override;

  static void Describe(Schema<Cutscene>& s);

 private:
  Routine C_PlayingCutscene();
};

}  // namespace sky
