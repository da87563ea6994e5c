// The cutscene sequence: its waits, events and the camera hand-over.
#include "flight/cutscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_rig.h"
#include "camera/rig_fixture.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

struct CutsceneScene {
  World world;
  CameraRig* rig = nullptr;
  CameraBrain* brain = nullptr;
  VirtualCamera* play = nullptr;
  VirtualCamera* cut = nullptr;
  Cutscene* cutscene = nullptr;
  std::vector<std::string> heard;

  CutsceneScene(float toSwitch, float toStart, float length) {
    const RenderingCamera camera = AddRenderingCamera(world);
    brain = camera.brain;
    play = world.CreateObject("play")->Add<VirtualCamera>();
    cut = world.CreateObject("cut")->Add<VirtualCamera>();
    rig = AddRig(world, camera.lens, [this](CameraRig& r) { r.initialCam = play; });
    cutscene = world.CreateObject("cutscene")->Add<Cutscene>();
    cutscene->cutsceneVCam = cut;
    cutscene->afterCutsceneVCam = play;
    cutscene->delayBeforeSwitchingToCutsceneCam = toSwitch;
    cutscene->delayBeforeStartingCutscene = toStart;
    cutscene->cutsceneDuration = length;
    cutscene->camBlendStyle = CameraBlendStyle::Cut;
    cutscene->OnCutsceneStart.Add([this] { heard.push_back("start " + Frame()); });
    cutscene->OnCutsceneEnd.Add([this] { heard.push_back("end " + Frame()); });
    world.Frames(3);  // the rig is live on the gameplay view
  }
  std::string Frame() { return std::to_string(world.GetClock().frameIndex); }
};

TEST(Cutscene, SwitchesRaisesAndHandsBackOnTime) {
  CutsceneScene s(0.5f, 0.25f, 1.0f);
  ASSERT_EQ(s.rig->GetActiveVCam(), s.play);
  s.cutscene->PlayCutscene();
  s.world.Frames(29);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
  s.world.Frames(3);  // 0.5 s: the switch, applied a frame later, with the cut
  EXPECT_EQ(s.rig->GetActiveVCam(), s.cut);
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
  EXPECT_TRUE(s.heard.empty());
  s.world.Frames(15);
  ASSERT_EQ(s.heard.size(), 1u);
  s.world.Frames(60);
  ASSERT_EQ(s.heard.size(), 2u);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);
  // The hand-back also cuts; the normal blend returns 0.1 s later.
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
  s.world.Frames(7);
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
}

TEST(Cutscene, WithNoDelaysEachWaitStillTakesAFrame) {
  CutsceneScene s(0.0f, 0.0f, 0.0f);
  const int64_t first = s.world.GetClock().frameIndex;  // the coming frame
  s.cutscene->PlayCutscene();
  s.world.Frames(12);
  ASSERT_EQ(s.heard.size(), 2u);
  // Played between frames: the first zero wait ends in frame `first`, the
  // second one frame later with the start, the third with the end.
  EXPECT_EQ(s.heard[0], "start " + std::to_string(first + 1));
  EXPECT_EQ(s.heard[1], "end " + std::to_string(first + 2));
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
}

TEST(Cutscene, ReplayingRestartsFromTheFirstWait) {
  CutsceneScene s(0.2f, 0.0f, 0.2f);
  s.cutscene->PlayCutscene();
  s.world.Frames(10);
  s.cutscene->PlayCutscene();
  s.world.Frames(60);
  // One run's events only: the first run was stopped before its start.
  EXPECT_EQ(s.heard.size(), 2u);
}

}  // namespace
}  // namespace sky
