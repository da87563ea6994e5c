// The camera rig: start-up views, switching a frame after the request,
// blinks, shakes and cutting the live view loose.
#include "camera/camera_rig.h"

#include <gtest/gtest.h>

#include <vector>

#include "camera/rig_fixture.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

struct RigScene {
  World world;
  CameraRig* rig = nullptr;
  CameraBrain* brain = nullptr;
  VirtualCamera* play = nullptr;
  VirtualCamera* other = nullptr;
  VirtualCamera* intro = nullptr;
  UIImage* blink = nullptr;
  ShakeSource* source = nullptr;

  // Builds the rig the way a level does; `withIntro` adds a start view
  // shown for `introSeconds`.
  explicit RigScene(bool withIntro = false, float introSeconds = 1.0f) {
    const RenderingCamera camera = AddRenderingCamera(world);
    brain = camera.brain;
    SceneObject* holder = world.CreateObject("views");
    auto view = [&](const char* name, float x) {
      SceneObject* o = world.CreateObject(name);
      o->SetParent(holder, false);
      o->GetTransform().SetPosition({x, 0, 0});
      auto* v = o->Add<VirtualCamera>();
      v->priority = 7;  // the rig resets every view of the holder
      return v;
    };
    play = view("play", 1);
    other = view("other", 2);
    if (withIntro) intro = view("intro", 3);
    SceneObject* canvas = world.CreateObject("canvas");
    canvas->Add<UICanvas>();
    SceneObject* img = world.CreateObject("blink");
    img->SetParent(canvas, false);
    img->Add<UIRect>();
    blink = img->Add<UIImage>();
    blink->colour = {1, 1, 1, 0};

    rig = AddRig(world, camera.lens, [&](CameraRig& r) {
      source = r.Object().Add<ShakeSource>();
      r.vCamsHolder = holder;
      r.initialCam = play;
      r.impulseSource = source;
      r.blinkImage = blink;
      if (withIntro) {
        r.sceneStartCam = intro;
        r.setInitialCamAfter = introSeconds;
      }
    });
  }
};

TEST(CameraRig, StartsOnTheGameplayViewAFrameAfterStarting) {
  RigScene s;
  int initialized = 0;
  s.rig->OnInitialized.Add([&] { ++initialized; });
  s.world.Frames(1);  // the rig starts: every view rests, the switch waits a frame
  EXPECT_EQ(s.play->priority, CameraRig::kRestPriority);
  EXPECT_EQ(s.other->priority, CameraRig::kRestPriority);
  EXPECT_EQ(s.rig->GetActiveVCam(), nullptr);
  s.world.Frames(1);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);
  EXPECT_EQ(s.play->priority, CameraRig::kLivePriority);
  EXPECT_EQ(initialized, 1);
  EXPECT_TRUE(s.rig->initialized);
  s.world.Frames(1);
  EXPECT_EQ(s.brain->LiveCamera(), s.play);
}

TEST(CameraRig, ShowsTheStartViewFirstThenTheGameplayView) {
  RigScene s(true, 1.0f);
  int initialized = 0;
  s.rig->OnInitialized.Add([&] { ++initialized; });
  s.world.Frames(3);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.intro);
  EXPECT_EQ(s.brain->LiveCamera(), s.intro);
  s.world.Frames(54);  // 0.95 s after the start
  EXPECT_EQ(s.rig->GetActiveVCam(), s.intro);
  s.world.Frames(8);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);
  EXPECT_EQ(s.intro->priority, CameraRig::kRestPriority);
  EXPECT_EQ(s.play->priority, CameraRig::kLivePriority);
  EXPECT_EQ(initialized, 1);
}

TEST(CameraRig, OnlyTheLastOfTwoRequestsInAFrameTakesEffect) {
  RigScene s;
  s.world.Frames(2);
  s.rig->SetActiveVirtualCamera(s.other);
  s.rig->SetActiveVirtualCamera(s.play);
  s.world.Frames(2);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);
  EXPECT_EQ(s.other->priority, CameraRig::kRestPriority);

  s.rig->SetActiveVirtualCamera(s.other);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.play);  // not before the next frame
  s.world.Frames(1);
  EXPECT_EQ(s.rig->GetActiveVCam(), s.other);
  EXPECT_EQ(s.other->priority, CameraRig::kLivePriority);
  EXPECT_EQ(s.play->priority, CameraRig::kRestPriority);

  // Switching to the live view changes no priority; no view is ignored.
  s.play->priority = 3;
  s.rig->SetActiveVirtualCamera(s.other);
  s.rig->SetActiveVirtualCamera(nullptr);
  s.world.Frames(2);
  EXPECT_EQ(s.play->priority, 3);
  EXPECT_EQ(s.other->priority, CameraRig::kLivePriority);
}

TEST(CameraRig, BlinkFadesInAndOutAndRestoresTheBlend) {
  struct Case {
    float in, out, hold, value;
    float peakAt, peakAlpha;  // seconds after the call, alpha expected there
    float endsBy;             // seconds after which alpha is back to 0
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 1, 0.25f, 1.0f, 0.52f},            // the default: 0.25 s in, 0.25 s out
      {0.025f, 0.1f, 0, 0.6f, 0.03f, 0.6f, 0.15f},  // the dunk's blink
      {0.1f, 0.1f, 0.5f, 0.8f, 0.4f, 0.8f, 0.75f},  // held at the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "in " << c.in << " out " << c.out << " hold " << c.hold);
    RigScene s;
    s.world.Frames(2);
    s.rig->SetCameraBlendStyle(CameraBlendStyle::Cut);
    s.rig->SetCameraBlendStyle(CameraBlendStyle::EaseInOut);
    int fadedIn = 0, fadedOut = 0;
    s.rig->Blink(c.in, c.out, c.hold, c.value, [&] { ++fadedIn; }, [&] { ++fadedOut; });
    EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
    s.world.Frames(static_cast<int>(c.peakAt * 60.0f + 0.5f));
    EXPECT_NEAR(s.blink->colour.a, c.peakAlpha, 0.02f);
    EXPECT_EQ(fadedIn, 1);
    EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
    s.world.Frames(static_cast<int>((c.endsBy - c.peakAt) * 60.0f + 0.5f) + 1);
    EXPECT_FLOAT_EQ(s.blink->colour.a, 0.0f);
    EXPECT_EQ(fadedOut, 1);
    EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
  }
}

TEST(CameraRig, BlinkIsHalfWayAtHalfItsFadeAndANewBlinkReplacesTheOld) {
  RigScene s;
  s.world.Frames(2);
  s.rig->Blink();
  s.world.Frames(8);  // 0.133 s into the 0.25 s fade-in
  EXPECT_NEAR(s.blink->colour.a, (8.0f / 60.0f) / 0.25f, 0.08f);
  const float reached = s.blink->colour.a;
  int firstOut = 0;
  s.rig->Blink(0.1f, 0.1f, 0.0f, 1.0f, {}, [&] { ++firstOut; });
  s.world.Frames(1);
  // Starts from where the first one was, not from 0.
  EXPECT_GE(s.blink->colour.a, reached);
  s.world.Frames(30);
  EXPECT_FLOAT_EQ(s.blink->colour.a, 0.0f);
  EXPECT_EQ(firstOut, 1);
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
}

TEST(CameraRig, ABlinkWithoutItsOverlayStillBracketsTheSwitches) {
  RigScene s;
  s.world.Frames(2);
  // A blink with no overlay: nothing to fade, but the switches it brackets
  // still cut, the callbacks run and the normal blend comes back.
  s.rig->blinkImage = {};
  int fadedIn = 0, fadedOut = 0;
  s.rig->Blink(0.05f, 0.05f, 0.0f, 1.0f, [&] { ++fadedIn; }, [&] { ++fadedOut; });
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
  s.world.Frames(10);
  EXPECT_EQ(fadedIn, 1);
  EXPECT_EQ(fadedOut, 1);
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::EaseInOut);
}

TEST(CameraRig, ShakeRequestsReachTheImpulseSourceWhileEnabled) {
  RigScene s;
  std::vector<float> heard;
  s.world.Frames(2);
  s.rig->OnImpulseStart.Add([&](float a) { heard.push_back(a); });
  s.rig->shakeAmplitude = 0.7f;
  s.rig->ShakeCamera();
  s.rig->ShakeCamera(0.3f);
  EXPECT_EQ(heard, (std::vector<float>{0.7f, 0.3f}));
  s.world.Frames(1);
  EXPECT_GT(glm::length(CurrentShake()), 0.0f);

  // Disabled, the rig drops its run-time listeners: nothing emits.
  s.world.Frames(60);
  s.rig->Object().SetActive(false);
  s.rig->ShakeCamera(1.0f);
  s.world.Frames(1);
  EXPECT_EQ(glm::length(CurrentShake()), 0.0f);
  EXPECT_EQ(heard.size(), 2u);
}

TEST(CameraRig, CuttingLooseAndReplacingTargets) {
  RigScene s;
  SceneObject* a = s.world.CreateObject("a");
  SceneObject* b = s.world.CreateObject("b");
  // Before the first switch there is no live view: nothing to do.
  s.rig->StopFollowCurrentTarget();
  s.rig->SetFollowTarget(a, b);
  s.world.Frames(2);

  log::Recorder lines;
  s.play->follow = a;
  s.rig->SetFollowTarget(b, b);
  EXPECT_EQ(s.play->follow.Get(), b);
  // Only targets the view already has are replaced.
  EXPECT_EQ(s.play->lookAt.Get(), nullptr);
  ASSERT_FALSE(lines.Lines().empty());
  EXPECT_EQ(lines.Lines().back().text, "X");

  s.play->lookAt = a;
  s.rig->StopFollowCurrentTarget();
  EXPECT_EQ(s.play->follow.Get(), nullptr);
  EXPECT_EQ(s.play->lookAt.Get(), nullptr);
}

TEST(CameraRig, WiredBlendStylesOutsideTheTwoAreRefused) {
  RigScene s;
  s.world.Frames(1);
  log::Recorder lines;
  const MethodDesc* method = registry::Find("CameraRig")->FindMethod("SetCameraBlendStyle");
  ASSERT_NE(method, nullptr);
  method->invoke(*s.rig, CallArg(0));
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
  method->invoke(*s.rig, CallArg(4));
  EXPECT_EQ(s.brain->defaultBlendStyle, CameraBlendStyle::Cut);
  ASSERT_FALSE(lines.Lines().empty());
  EXPECT_NE(lines.Lines().back().text.find("blend style 4"), std::string::npos);
}

}  // namespace
}  // namespace sky
