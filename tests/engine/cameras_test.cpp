// Virtual cameras: choosing the live view, following, looking, blending
// and shaking, on the real frame loop.
#include "platform/cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/render.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr float kTol = 1e-3f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tol = kTol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

VirtualCamera* View(World& world, const char* name, glm::vec3 pos, int priority = 0) {
  SceneObject* o = world.CreateObject(name);
  o->GetTransform().SetPosition(pos);
  auto* v = o->Add<VirtualCamera>();
  v->priority = priority;
  return v;
}

CameraBrain* Brain(World& world, CameraBlendStyle style = CameraBlendStyle::Cut, float duration = 0.0f) {
  auto* b = world.CreateObject("camera")->Add<CameraBrain>();
  b->defaultBlendStyle = style;
  b->defaultBlendDuration = duration;
  return b;
}

glm::vec3 Shown(const CameraBrain* b) { return b->GetTransform().Position(); }

TEST(VirtualCameras, TheHighestPriorityIsLiveAndTheNewestWinsATie) {
  World world;
  CameraBrain* brain = Brain(world);
  VirtualCamera* a = View(world, "a", {1, 0, 0}, 5);
  VirtualCamera* b = View(world, "b", {2, 0, 0}, 5);
  world.Frames(1);
  EXPECT_EQ(brain->LiveCamera(), b);
  ExpectNear(Shown(brain), {2, 0, 0});

  a->priority = 6;
  world.Frames(1);
  EXPECT_EQ(brain->LiveCamera(), a);
  ExpectNear(Shown(brain), {1, 0, 0});

  // Re-enabling b makes it the newest, but a still outranks it.
  b->Object().SetActive(false);
  b->Object().SetActive(true);
  world.Frames(1);
  EXPECT_EQ(brain->LiveCamera(), a);
  a->priority = 5;
  world.Frames(1);
  EXPECT_EQ(brain->LiveCamera(), b);

  // A disabled view is never shown.
  b->Object().SetActive(false);
  world.Frames(1);
  EXPECT_EQ(brain->LiveCamera(), a);
}

TEST(VirtualCameras, FollowKeepsTheOffsetAndDampsPerAxis) {
  World world;
  Brain(world);
  SceneObject* target = world.CreateObject("target");
  VirtualCamera* v = View(world, "v", {0, 0, 0});
  v->follow = target;
  v->followOffset = {0, 2, -10};
  v->followDamping = {0, 0.5f, 0};
  world.Frames(1);
  // The first placement jumps to the wanted position.
  ExpectNear(v->GetTransform().Position(), {0, 2, -10});

  target->GetTransform().SetPosition({6, 4, 0});
  world.Frames(30);  // half a second: one damping time on y
  const glm::vec3 p = v->GetTransform().Position();
  EXPECT_NEAR(p.x, 6.0f, kTol);    // no damping on x
  EXPECT_NEAR(p.z, -10.0f, kTol);
  // About two thirds of the 4 units of height closed in one damping time.
  EXPECT_NEAR(p.y, 2.0f + 4.0f * (1.0f - std::exp(-1.0f)), 0.02f);
}

TEST(VirtualCameras, LookAtFacesTheTargetAndKeepsFacingWhenOnTopOfIt) {
  World world;
  Brain(world);
  SceneObject* target = world.CreateObject("target");
  target->GetTransform().SetPosition({10, 0, 0});
  VirtualCamera* v = View(world, "v", {0, 0, 0});
  v->lookAt = target;
  world.Frames(1);
  ExpectNear(v->GetTransform().Forward(), {1, 0, 0});

  // Standing on the target (or straight above it) gives no direction: the
  // view keeps the rotation it had instead of turning to garbage.
  target->GetTransform().SetPosition({0, 0, 0});
  world.Frames(1);
  ExpectNear(v->GetTransform().Forward(), {1, 0, 0});
  target->GetTransform().SetPosition({0, 5, 0});
  world.Frames(1);
  const glm::vec3 f = v->GetTransform().Forward();
  EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.z));
  ExpectNear(f, {1, 0, 0});
}

// A view of something that stands still comes to rest and is then not
// written again; anything it reads moving (its target, its parent, the
// view itself moved by hand, its offset) makes it place itself again.
TEST(VirtualCameras, AViewAtRestIsLeftAsItIsUntilSomethingItReadsMoves) {
  World world;
  Brain(world);
  SceneObject* rig = world.CreateObject("rig");
  rig->GetTransform().SetPosition({1, 2, 3});
  SceneObject* target = world.CreateObject("target");
  target->GetTransform().SetPosition({10, 1, 4});
  SceneObject* viewObject = world.CreateObject("view", rig);
  viewObject->GetTransform().SetPosition({-2, 3, -5});
  auto* v = viewObject->Add<VirtualCamera>();
  v->lookAt = target;
  const Transform& t = viewObject->GetTransform();
  const auto facesTarget = [&] {
    const glm::vec3 wanted = glm::normalize(target->GetTransform().Position() + v->lookAtOffset - t.Position());
    ExpectNear(t.Forward(), wanted);
  };
  world.Frames(3);
  facesTarget();
  const uint64_t rest = t.Version();
  world.Frames(5);
  EXPECT_EQ(t.Version(), rest) << "a view at rest is not written again";
  facesTarget();

  struct Move {
    const char* what;
    std::function<void()> move;
  };
  const std::vector<Move> moves = {
      {"the target", [&] { target->GetTransform().SetPosition({4, -3, 9}); }},
      {"the parent", [&] { rig->GetTransform().SetLocalEulerAngles({0, -40, 0}); }},
      {"the view by hand", [&] { viewObject->GetTransform().SetLocalEulerAngles({0, 0, 90}); }},
      {"the offset", [&] { v->lookAtOffset = {0, 2, 0}; }},
  };
  for (const Move& m : moves) {
    m.move();
    world.Frames(3);
    SCOPED_TRACE(m.what);
    facesTarget();
  }
}

TEST(VirtualCameras, BlendsEaseInAndOutOrCut) {
  struct Case {
    CameraBlendStyle style;
    float duration;
    int framesAfterSwitch;
    float expectedX;
  };
  // From x 0 to x 12 over 0.6 s: eased half-way after 0.3 s.
  const std::vector<Case> cases = {
      {CameraBlendStyle::EaseInOut, 0.6f, 18, 6.0f},
      {CameraBlendStyle::EaseInOut, 0.6f, 36, 12.0f},
      {CameraBlendStyle::EaseInOut, 0.6f, 6, 12.0f * (1.0f / 36.0f) * (3.0f - 2.0f / 6.0f)},
      {CameraBlendStyle::Cut, 0.6f, 0, 12.0f},
      {CameraBlendStyle::EaseInOut, 0.0f, 0, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << static_cast<int>(c.style) << " after "
                                      << c.framesAfterSwitch << " frames");
    World world;
    CameraBrain* brain = Brain(world, c.style, c.duration);
    View(world, "from", {0, 0, 0}, 1);
    VirtualCamera* to = View(world, "to", {12, 0, 0}, 0);
    world.Frames(1);
    to->priority = 2;
    world.Frames(1 + c.framesAfterSwitch);
    EXPECT_NEAR(Shown(brain).x, c.expectedX, 0.05f);
  }
}

TEST(VirtualCameras, ShakeMovesOnlyListeningViewsByTheirGainAndDiesOut) {
  World world;
  CameraBrain* brain = Brain(world);
  VirtualCamera* v = View(world, "v", {0, 0, 0}, 1);
  auto* source = world.CreateObject("source")->Add<ShakeSource>();
  source->amplitude = 1.0f;
  source->duration = 0.5f;
  world.Frames(1);

  // No listener: an impulse does not move the picture.
  source->Emit(1.0f);
  world.Frames(3);
  ExpectNear(Shown(brain), {0, 0, 0});
  EXPECT_GT(glm::length(CurrentShake()), 0.0f);

  auto* listener = v->Object().Add<ShakeListener>();
  for (float gain : {1.0f, 2.5f}) {
    SCOPED_TRACE(gain);
    listener->gain = gain;
    world.Frames(1);
    const glm::vec2 shake = CurrentShake() * gain;
    EXPECT_GT(glm::length(shake), 0.0f);
    // The view itself stays put: only the shown picture shakes, so nothing
    // drifts once the impulse is over.
    ExpectNear(v->GetTransform().Position(), {0, 0, 0});
    ExpectNear(Shown(brain), v->GetTransform().Rotation() * glm::vec3(shake, 0.0f));
  }
  listener->gain = 0.0f;
  world.Frames(1);
  ExpectNear(Shown(brain), {0, 0, 0});

  listener->gain = 1.0f;
  world.Frames(30);  // past the impulse's half second
  EXPECT_EQ(glm::length(CurrentShake()), 0.0f);
  ExpectNear(Shown(brain), {0, 0, 0});
}

TEST(VirtualCameras, TheBrainGivesTheLiveViewsFieldOfView) {
  World world;
  SceneObject* cam = world.CreateObject("camera");
  auto* lens = cam->Add<ViewCamera>();
  lens->fieldOfView = 60.0f;
  auto* brain = cam->Add<CameraBrain>();
  brain->defaultBlendStyle = CameraBlendStyle::Cut;
  VirtualCamera* wide = View(world, "wide", {0, 0, 0}, 1);
  wide->fieldOfView = 40.0f;
  VirtualCamera* plain = View(world, "plain", {0, 0, 0}, 0);
  world.Frames(1);
  EXPECT_FLOAT_EQ(lens->fieldOfView, 40.0f);
  plain->priority = 2;
  world.Frames(1);
  // A view without its own keeps the camera's.
  EXPECT_FLOAT_EQ(lens->fieldOfView, 60.0f);
}

}  // namespace
}  // namespace sky
