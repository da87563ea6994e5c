// CameraMan's timed glide between views, and the camera shake of CameraMan
// and CameraShake: argument rules, the one rest position and disabling.
#include "camera/camera_man.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/options.h"
#include "camera/camera_shake.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// A binary fraction, so that clock sums and interpolation factors are exact.
constexpr double kFrame = 1.0 / 32.0;
constexpr float kTol = 1e-5f;

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b))));
}

// A camera holder with CameraMan and CameraShake, the camera inside it and
// two view transforms, begun with one frame so the frame delta is kFrame.
struct CameraScene {
  World world;
  SceneObject* holder = nullptr;
  SceneObject* camera = nullptr;
  SceneObject* viewA = nullptr;
  SceneObject* viewB = nullptr;
  CameraMan* man = nullptr;
  CameraShake* shake = nullptr;
  const glm::vec3 rest{0.1f, 1.7f, -2.3f};

  CameraScene() {
    holder = world.CreateObject("Camera Holder");
    camera = world.CreateObject("Camera", holder);
    camera->GetTransform().SetLocalPosition(rest);
    viewA = world.CreateObject("View A");
    viewA->GetTransform().SetPosition({10, 0, 0});
    viewA->GetTransform().SetEulerAngles({0, 90, 0});
    viewB = world.CreateObject("View B");
    viewB->GetTransform().SetPosition({5, 0, 10});
    viewB->GetTransform().SetEulerAngles({0, -90, 0});
    man = holder->Add<CameraMan>();
    man->cam = camera;
    man->defaultView = viewB;
    shake = holder->Add<CameraShake>();
    shake->cam = camera;
    world.Frames(1, kFrame);
  }

  void Frames(int n) { world.Frames(n, kFrame); }
  const Transform& Holder() const { return holder->GetTransform(); }
  glm::vec3 Offset() const { return camera->GetTransform().LocalPosition() - rest; }
};

TEST(CameraMan, ViewChangeIsHalfWayAtHalfTimeAndEndsExactlyOnTheView) {
  CameraScene s;
  s.man->ChangeView(s.viewA);
  s.Frames(16);  // 0.5 s of a 1 s change
  EXPECT_FLOAT_EQ(s.Holder().Position().x, 5.0f);
  EXPECT_NEAR(AngleBetween(s.Holder().Rotation(), glm::quat(1, 0, 0, 0)), glm::radians(45.0f), kTol);
  s.Frames(15);
  EXPECT_LT(s.Holder().Position().x, 10.0f);  // not there before the time is up
  s.Frames(1);
  EXPECT_EQ(s.Holder().Position(), s.viewA->GetTransform().Position());
  EXPECT_EQ(s.Holder().Rotation(), s.viewA->GetTransform().Rotation());
}

TEST(CameraMan, InterruptedChangeContinuesFromThePoseReached) {
  CameraScene s;
  s.man->ChangeView(s.viewA);
  s.Frames(16);
  const glm::quat reached = s.Holder().Rotation();
  s.man->ResetView();  // to view B
  EXPECT_FLOAT_EQ(s.Holder().Position().x, 5.0f);  // no jump at the switch
  EXPECT_NEAR(AngleBetween(s.Holder().Rotation(), reached), 0.0f, kTol);
  s.Frames(16);
  // Half-way from (5, 0, 0) to view B at (5, 0, 10).
  EXPECT_NEAR(s.Holder().Position().x, 5.0f, kTol);
  EXPECT_NEAR(s.Holder().Position().z, 5.0f, kTol);
  s.Frames(16);
  EXPECT_EQ(s.Holder().Position(), s.viewB->GetTransform().Position());
  EXPECT_EQ(s.Holder().Rotation(), s.viewB->GetTransform().Rotation());
  s.Frames(8);  // the first change no longer pulls towards view A
  EXPECT_EQ(s.Holder().Position(), s.viewB->GetTransform().Position());
}

TEST(CameraMan, MovingViewIsFollowedToTheEnd) {
  CameraScene s;
  s.man->ChangeView(s.viewA);
  s.Frames(16);
  s.viewA->GetTransform().SetPosition({20, 4, 0});
  s.viewA->GetTransform().SetEulerAngles({0, 180, 0});
  s.Frames(8);  // k = 0.75 towards where the view is now
  EXPECT_NEAR(s.Holder().Position().x, 15.0f, kTol);
  EXPECT_NEAR(s.Holder().Position().y, 3.0f, kTol);
  s.Frames(8);
  EXPECT_EQ(s.Holder().Position(), glm::vec3(20, 4, 0));
  EXPECT_EQ(s.Holder().Rotation(), s.viewA->GetTransform().Rotation());
}

TEST(CameraShakes, ArgumentRulesOfBothComponents) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    std::function<void(CameraScene&)> start;
    // Samples displaced, counting the one the call makes: the shake goes on
    // while the summed frame times stay below its duration.
    int displacedSamples;
    float strength;
  };
  const std::vector<Case> cases = {
      {"CameraMan.ShakeCamera(0.5, 0) does nothing", [](CameraScene& s) { s.man->ShakeCamera(0.5f, 0.0f); }, 0, 0},
      {"CameraMan.ShakeCamera(0.5, 0.2)", [](CameraScene& s) { s.man->ShakeCamera(0.5f, 0.2f); }, 16, 0.2f},
      {"CameraMan.ShakeCamera() takes 0.04 s and 0.03", [](CameraScene& s) { s.man->ShakeCamera(); }, 2, 0.03f},
      {"CameraMan.Shake(0, 0.2) takes the defaults", [](CameraScene& s) { s.man->Shake(0.0f, 0.2f); }, 2, 0.03f},
      {"CameraMan.Shake(NaN, 0.2) takes the defaults", [nan](CameraScene& s) { s.man->Shake(nan, 0.2f); }, 2,
       0.03f},
      {"CameraShake.ShakeCamera(0.5, 0) takes 0.15 s and 0.4",
       [](CameraScene& s) { s.shake->ShakeCamera(0.5f, 0.0f); }, 5, 0.4f},
      {"CameraShake.ShakeCamera() takes the defaults", [](CameraScene& s) { s.shake->ShakeCamera(); }, 5, 0.4f},
      {"CameraShake.ShakeCamera(-1, 0.2) ends at once", [](CameraScene& s) { s.shake->ShakeCamera(-1.0f, 0.2f); },
       0, 0},
      {"CameraShake.ShakeCamera(0.3, -0.1) uses the negative strength",
       [](CameraScene& s) { s.shake->ShakeCamera(0.3f, -0.1f); }, 10, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraScene s;
    c.start(s);
    int displaced = 0;
    float largest = 0.0f;
    for (int sample = 0; sample < 40; ++sample) {
      if (sample > 0) s.Frames(1);
      const glm::vec3 d = s.Offset();
      EXPECT_EQ(d.z, 0.0f);
      EXPECT_LE(std::abs(d.x), c.strength + kTol);
      EXPECT_LE(std::abs(d.y), c.strength + kTol);
      largest = std::max({largest, std::abs(d.x), std::abs(d.y)});
      if (d != glm::vec3(0.0f)) {
        EXPECT_EQ(displaced, sample) << "the camera came back and moved again";
        ++displaced;
      }
    }
    EXPECT_EQ(displaced, c.displacedSamples);
    // The jitter really uses the strength, not a smaller one.
    if (c.displacedSamples > 0) {
      EXPECT_GT(largest, 0.25f * c.strength);
    }
    EXPECT_EQ(s.camera->GetTransform().LocalPosition(), s.rest);
  }
}

TEST(CameraShakes, OverlappingShakesEndAtTheOneRestPosition) {
  // Each new shake starts while the camera is displaced and outlasts the one
  // before, so a shake that took the displaced spot for its rest would be
  // the last to end and leave the camera there.
  for (const bool useMan : {true, false}) {
    SCOPED_TRACE(useMan ? "CameraMan" : "CameraShake");
    CameraScene s;
    auto start = [&](float duration, float strength) {
      if (useMan) {
        s.man->ShakeCamera(duration, strength);
      } else {
        s.shake->ShakeCamera(duration, strength);
      }
    };
    start(0.1f, 0.5f);
    for (float duration : {0.2f, 0.3f, 0.4f}) {
      s.Frames(2);
      ASSERT_NE(s.Offset(), glm::vec3(0.0f));
      start(duration, 0.05f);
      // Jittered about the true rest, not about the spot it was caught at.
      EXPECT_LE(std::abs(s.Offset().x), 0.05f + kTol);
      EXPECT_LE(std::abs(s.Offset().y), 0.05f + kTol);
    }
    s.Frames(20);
    EXPECT_EQ(s.camera->GetTransform().LocalPosition(), s.rest);
  }
}

TEST(CameraShakes, DisablingMidShakePutsTheCameraBack) {
  for (const bool useMan : {true, false}) {
    SCOPED_TRACE(useMan ? "CameraMan" : "CameraShake");
    CameraScene s;
    Component* owner = useMan ? static_cast<Component*>(s.man) : s.shake;
    if (useMan) {
      s.man->ShakeCamera(0.5f, 0.3f);
    } else {
      s.shake->ShakeCamera(0.5f, 0.3f);
    }
    s.Frames(3);
    ASSERT_NE(s.Offset(), glm::vec3(0.0f));
    owner->SetEnabled(false);
    EXPECT_EQ(s.camera->GetTransform().LocalPosition(), s.rest);
    s.Frames(5);
    EXPECT_EQ(s.camera->GetTransform().LocalPosition(), s.rest);
  }
}

TEST(CameraShakes, MissingReferencesAreErrorsNamingTheObject) {
  CameraScene s;
  s.man->cam = nullptr;
  s.shake->cam = nullptr;
  log::Recorder log;
  s.man->ShakeCamera();
  s.shake->ShakeCamera();
  s.man->ChangeView(nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "CameraMan on \"Camera Holder\": cam is not set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "CameraShake on \"Camera Holder\": cam is not set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "CameraMan.ChangeView on \"Camera Holder\": the view is not set"));
  EXPECT_EQ(s.Holder().Position(), glm::vec3(0.0f));
}

TEST(CameraMan, CheckRejectsANegativeLerpingDuration) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_camera_views_{}", getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["level"]})";
  std::ofstream(dir / "layers.json") << R"({"layers": ["Default"]})";
  std::ofstream(dir / "scenes" / "level.json")
      << R"({"objects": [{"id": "holder", "components": [{"type": "CameraMan", "lerpingDuration": -1}]}]})";
  app::RunOptions common;
  app::CheckOptions options;
  options.dir = dir.string();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = app::RunCheck(common, options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  fs::remove_all(dir);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, fmt::format("{0}/scenes/level.json: /objects/0/components/0/lerpingDuration: expected a number "
                             "of 0 or more\n1 error in {0}\n",
                             dir.string()));
}

}  // namespace
}  // namespace sky
