// Bodies: falling under gravity and landing, the layer table between
// solids, kinematic bodies, impulses and explosions, poses written back in
// hierarchies, joints, and runs that repeat exactly.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks simulated bodies by building small scenes, running them for a number of fixed steps and
// comparing poses and velocities with values worked out by hand. Helpers make the ground, the
// balls and a jointed arm, and a test then adjusts mass, gravity or limits before it steps the
// world. Pushes are read back at once where they act at once, and after a step where they need
// one. The last test turns a whole run into text and expects a second run to match it exactly.
constexpr int kWalker = 1, kGround = 2, kGhost = 3;
constexpr double kFrame = 1.0 / 60.0;

WorldOptions FixtureOptions() {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/physics";
  return o;
}

// The box is 1 high and centred at -0.5, so its top lies at y = 0 and a ball of diameter 1 rests
// with its centre at 0.5. It has no Body, so nothing moves it.
SceneObject* AddGround(World& world, int layer = kGround) {
  SceneObject* o = world.CreateObject("Ground");
  o->layer = layer;
  o->GetTransform().SetPosition({0, -0.5f, 0});
  o->Add<Collider>()->size = {20, 1, 20};
  return o;
}

// A dynamic (or kinematic) sphere of diameter 1.
Body* AddBall(World& world, const char* name, glm::vec3 position, int layer = 0) {
  SceneObject* o = world.CreateObject(name);
  o->layer = layer;
  o->GetTransform().SetPosition(position);
  o->Add<Collider>()->shape = ColliderShape::Sphere;
  return o->Add<Body>();
}

// Counts fixed steps, not frames. A step is 0.02 s and a frame 1/60 s, so some frames run no step:
// 25 steps need about 30 frames. Watching stepIndex keeps the hand-worked results independent of
// that ratio.
void RunSteps(World& world, int64_t steps) {
  const int64_t until = world.GetClock().stepIndex + steps;
  while (world.GetClock().stepIndex < until) world.Frame(kFrame);
}

TEST(PhysicsBodies, FallUnderGravityAndComeToRestOnABox) {
  World world(FixtureOptions());
  AddGround(world);
  Body* ball = AddBall(world, "Ball", {0, 5, 0});
  RunSteps(world, 25);
  // One step adds g dt to the velocity, then moves by the new velocity.
  const float g = 9.81f, dt = 0.02f;
  // The sum 1 + 2 + ... + 25 is 325, so the ball has dropped 9.81 * 0.0004 * 325 = 1.275 and is
  // still well above the ground.
  EXPECT_NEAR(ball->GetTransform().Position().y, 5.0f - g * dt * dt * 25 * 26 / 2, 1e-4f);
  EXPECT_NEAR(ball->Velocity().y, -g * dt * 25, 1e-4f);

  RunSteps(world, 150);
  EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.01f);
  EXPECT_NEAR(glm::length(ball->Velocity()), 0.0f, 0.05f);
  EXPECT_EQ(ball->LatestPose().position, ball->GetTransform().Position());
}

TEST(PhysicsBodies, TheLayerTableLetsSolidsPassThroughEachOther) {
  struct Case {
    int ballLayer, groundLayer;
    bool lands;
  };
  // The pair that ignores each other is tried in both orders, since the table must answer the same
  // whichever of the two is the ball.
  for (const Case c :
       {Case{kWalker, kGhost, false}, Case{kGhost, kWalker, false}, Case{kWalker, kGround, true}}) {
    World world(FixtureOptions());
    AddGround(world, c.groundLayer);
    Body* ball = AddBall(world, "Ball", {0, 2, 0}, c.ballLayer);
    // In these 2 s a ball that meets nothing drops almost 20 units, and one that lands stays at
    // 0.5, so the sign of y tells them apart.
    RunSteps(world, 100);
    EXPECT_EQ(ball->GetTransform().Position().y > 0.0f, c.lands)
        << c.ballLayer << " on " << c.groundLayer;
  }
}

TEST(PhysicsBodies, AKinematicBodyFollowsItsTransformAndIgnoresGravity) {
  World world(FixtureOptions());
  Body* lift = AddBall(world, "Lift", {0, 5, 0});
  lift->SetKinematic(true);
  RunSteps(world, 50);
  EXPECT_EQ(lift->GetTransform().Position(), glm::vec3(0, 5, 0));
  lift->AddImpulse({0, 100, 0});
  EXPECT_EQ(lift->Velocity(), glm::vec3(0.0f));

  // Moved by hand 0.1 units per step: it moves at 5 units per second.
  for (int i = 0; i < 5; ++i) {
    // Moved before the step, which then sees 0.1 units covered in 0.02 s, hence 5 units per
    // second.
    lift->GetTransform().Translate({0.1f, 0, 0});
    RunSteps(world, 1);
  }
  EXPECT_NEAR(lift->Velocity().x, 5.0f, 1e-3f);
  EXPECT_NEAR(lift->LatestPose().position.x, 0.5f, 1e-5f);
  // Cast down at the new x with every layer in the mask. The sphere's top is at 5 + 0.5, which
  // shows that the shape came along with the body.
  const auto hit = physics::RayCast({0.5f, 10, 0}, {0, -1, 0}, 20, LayerMask{~uint32_t{0}});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 5.5f, 1e-4f);

  lift->SetKinematic(false);
  // Clears the 5 units per second gained from the moves, so the fall starts from rest.
  lift->SetVelocity({0, 0, 0});
  RunSteps(world, 10);
  EXPECT_LT(lift->GetTransform().Position().y, 5.0f) << "simulated again, it falls";
}

TEST(PhysicsBodies, ImpulsesAndForcesChangeTheVelocityByTheirShareOfTheMass) {
  World world(FixtureOptions());
  // Without gravity, the velocities below come from the pushes alone.
  physics::SetGravity({0, 0, 0});
  Body* ball = AddBall(world, "Ball", {0, 0, 0});
  ball->mass = 2.0f;
  ball->AddImpulse({2, 0, 0});
  EXPECT_NEAR(ball->Velocity().x, 1.0f, 1e-6f) << "at once, before any step";
  ball->SetVelocity({0, 0, 0});
  // The force waits for the step: 4 / 2 * 0.02 = 0.04. The second step must leave that value
  // alone, or the force was applied twice.
  ball->AddForce({0, 0, 4});
  RunSteps(world, 1);
  EXPECT_NEAR(ball->Velocity().z, 4.0f / 2.0f * 0.02f, 1e-6f);
  RunSteps(world, 1);
  EXPECT_NEAR(ball->Velocity().z, 0.04f, 1e-6f) << "a force lasts one step";

  // While disabled, the body still takes a set velocity but ignores an impulse, which would
  // otherwise add 50 / 2 = 25 on x. Enabling it brings the kept velocity back.
  ball->SetEnabled(false);
  ball->SetVelocity({1, 2, 3});
  ball->AddImpulse({50, 0, 0});
  EXPECT_EQ(ball->Velocity(), glm::vec3(1, 2, 3)) << "kept, and not pushed, while away";
  ball->SetEnabled(true);
  EXPECT_EQ(ball->Velocity(), glm::vec3(1, 2, 3));
}

TEST(PhysicsBodies, AnExplosionThrowsBodiesAwayFromItsCentre) {
  struct Case {
    const char* name;
    glm::vec3 position;
    float radius, upwards;
    glm::vec3 velocity;  // force 10 on a mass of 2
  };
  // Each component of a unit vector at 45 degrees, for the case with the lowered centre.
  const float d = std::sqrt(0.5f);
  // Full strength is 10 / 2 = 5. At distance 2 the ball's edge is 1.5 away, so with radius 5 the
  // share is 1 - 1.5 / 5 = 0.7 and the speed 3.5. Lowering the centre by 2 tilts the push to 45
  // degrees but keeps that 3.5, so the fall-off is still measured from the centre as given. A ball
  // at distance 4 has its edge at 3.5, outside a radius of 3.
  const std::vector<Case> cases = {
      {"falls off with the distance to the body's edge", {2, 0, 0}, 5, 0, {3.5f, 0, 0}},
      {"beyond the radius", {0, 0, 4}, 3, 0, {0, 0, 0}},
      {"no radius, no fall-off", {2, 0, 0}, 0, 0, {5, 0, 0}},
      {"a centre lowered throws upwards", {2, 0, 0}, 5, 2, {3.5f * d, 3.5f * d, 0}},
      {"from the body's own origin, straight up", {0, 0, 0}, 5, 0, {0, 5, 0}},
      {"behind, then thrown back", {-2, 0, 0}, 5, 0, {-3.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    World world(FixtureOptions());
    physics::SetGravity({0, 0, 0});
    Body* ball = AddBall(world, "Ball", c.position);
    ball->mass = 2.0f;
    ball->AddExplosionImpulse(10.0f, {0, 0, 0}, c.radius, c.upwards);
    const glm::vec3 v = ball->Velocity();
    EXPECT_NEAR(v.x, c.velocity.x, 1e-4f) << c.name;
    EXPECT_NEAR(v.y, c.velocity.y, 1e-4f) << c.name;
    EXPECT_NEAR(v.z, c.velocity.z, 1e-4f) << c.name;
  }
}

TEST(PhysicsBodies, PosesAreWrittenParentsFirstAndKeptForTheStepBefore) {
  World world(FixtureOptions());
  // Made first, so only the hierarchy can put its parent before it.
  Body* child = AddBall(world, "Child", {3, 10, 0});
  Body* parent = AddBall(world, "Parent", {0, 10, 0});
  // The child keeps its world place when linked. Both then fall alike, so if the child's pose were
  // written before its parent's, the parent's move would carry the child a second time.
  child->Object().SetParent(&parent->Object());
  RunSteps(world, 20);
  EXPECT_NEAR(child->GetTransform().Position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(child->GetTransform().Position().y, parent->GetTransform().Position().y, 1e-5f);
  EXPECT_NEAR(glm::length(child->GetTransform().Position() - child->LatestPose().position), 0.0f,
              1e-5f);

  // A copy, because the next step replaces the latest pose and this one must turn up as the
  // previous.
  const BodyPose before = parent->LatestPose();
  RunSteps(world, 1);
  EXPECT_EQ(parent->PreviousPose().position, before.position);
  EXPECT_LT(parent->LatestPose().position.y, before.position.y);
}

// A kinematic shoulder at (0, 5, 0) and an arm lying along +x from it,
// linked at the shoulder, free to fall about z.
struct Arm {
  Body* shoulder;
  Body* arm;
  Joint* joint;
};

Arm AddArm(World& world, JointKind kind) {
  Arm a;
  a.shoulder = AddBall(world, "Shoulder", {0, 5, 0});
  a.shoulder->SetKinematic(true);
  // With a radius of 0.2 the shoulder ends at x = 0.2, just where the capsule, 1.6 long around x =
  // 1, begins. A larger ball would overlap the arm.
  a.shoulder->Object().Get<Collider>()->size = {0.4f, 0.4f, 0.4f};
  SceneObject* arm = world.CreateObject("Arm");
  arm->GetTransform().SetPosition({1, 5, 0});
  arm->GetTransform().SetLocalEulerAngles({0, 0, 90});  // its y axis points along -x
  auto* capsule = arm->Add<Collider>();
  capsule->shape = ColliderShape::Capsule;
  capsule->size = {0.3f, 1.6f, 0.3f};
  a.arm = arm->Add<Body>();
  a.arm->angularDamping = 0.5f;
  a.joint = arm->Add<Joint>();
  a.joint->kind = kind;
  a.joint->connectedBody = a.shoulder;
  // In the arm's own space. Its y axis points along -x, so the anchor lands at (1, 5, 0) + (-1, 0,
  // 0) = (0, 5, 0), the shoulder's centre.
  a.joint->anchor = {0, 1, 0};
  // The turn about z leaves the z axis alone, so the hinge swings in the upright x-y plane. The
  // cone's axis runs along the arm.
  a.joint->axis = kind == JointKind::Hinge ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  a.joint->lowLimit = -30.0f;
  a.joint->highLimit = 30.0f;
  a.joint->swingLimit = 30.0f;
  a.joint->twistLimit = 10.0f;
  return a;
}

TEST(PhysicsBodies, JointsHoldTheirAnchorAndStopAtTheirLimits) {
  for (JointKind kind : {JointKind::Hinge, JointKind::Cone}) {
    World world(FixtureOptions());
    Arm a = AddArm(world, kind);
    RunSteps(world, 150);
    const char* name = kind == JointKind::Hinge ? "hinge" : "cone";
    EXPECT_TRUE(a.joint->IsConnected()) << name;
    const glm::vec3 pivot = a.arm->GetTransform().TransformPoint(a.joint->anchor);
    EXPECT_NEAR(glm::length(pivot - glm::vec3(0, 5, 0)), 0.0f, 0.02f) << name;
    // Unlinked it would hang straight down (90 degrees); the limit holds
    // it near 30.
    const glm::vec3 reach = a.arm->GetTransform().Position() - pivot;
    // The sign of y is flipped so that hanging down counts as positive: a reach of (0.87, -0.5)
    // gives 30 degrees.
    const float droop = glm::degrees(std::atan2(-reach.y, reach.x));
    EXPECT_NEAR(droop, 30.0f, 6.0f) << name;
  }
}

TEST(PhysicsBodies, AJointWaitsForBothBodiesAndRefusesItsOwnBody) {
  World world(FixtureOptions());
  Arm a = AddArm(world, JointKind::Hinge);
  a.shoulder->Object().SetActive(false);
  // The joint takes notice of its bodies during a step, so each change here is followed by one
  // before IsConnected is read.
  RunSteps(world, 1);
  EXPECT_FALSE(a.joint->IsConnected());
  a.shoulder->Object().SetActive(true);
  RunSteps(world, 1);
  EXPECT_TRUE(a.joint->IsConnected());

  log::Recorder log;
  a.joint->connectedBody = a.arm;
  // Three steps with the same bad link, yet one error is expected: it must not be repeated at
  // every step.
  RunSteps(world, 3);
  EXPECT_FALSE(a.joint->IsConnected());
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Joint on 'Arm': connectedBody is the joint's own body"));
}

// A pile of boxes and balls dropped on the ground through a trigger: every
// pose and contact, as text with exact floats.
std::string RunPile() {
  World world(FixtureOptions());
  AddGround(world);
  SceneObject* zone = world.CreateObject("Zone");
  auto* volume = zone->Add<Collider>();
  volume->isTrigger = true;
  volume->size = {3, 1, 3};
  std::vector<Body*> bodies;
  for (int i = 0; i < 8; ++i) {
    const std::string name = fmt::format("Piece{}", i);
    // Small shifts in x and z keep the pieces from stacking in a straight column, so they knock
    // each other about and the run has many contacts to repeat.
    Body* b = AddBall(world, name.c_str(), {0.3f * (i % 3), 2.0f + 1.1f * i, 0.2f * (i % 2)});
    if (i % 2) b->Object().Get<Collider>()->shape = ColliderShape::Box;
    b->Object().GetTransform().SetLocalEulerAngles({10.0f * i, 5.0f * i, 0});
    bodies.push_back(b);
  }
  std::string trace;
  struct Tracer : Component {
    std::string* out = nullptr;
    void OnTriggerContact(TriggerPhase phase, Collider* other) override {
      *out += fmt::format("{}:{} ", static_cast<int>(phase), other->Object().name);
    }
  };
  // Linked before the first frame, as the tracer writes through this pointer at each contact.
  zone->Add<Tracer>()->out = &trace;
  world.Frames(180);
  for (Body* b : bodies) {
    const glm::vec3 p = b->GetTransform().Position();
    const glm::quat q = b->GetTransform().Rotation();
    // Hexadecimal floats lose no digits, so equal text means equal values down to the last bit.
    trace += fmt::format("\n{:a} {:a} {:a} {:a} {:a} {:a} {:a}", p.x, p.y, p.z, q.w, q.x, q.y, q.z);
  }
  return trace;
}

TEST(PhysicsBodies, TheSameRunGivesTheSameResult) {
  const std::string first = RunPile();
  // Makes sure that contacts were recorded at all; two traces without one would agree on them for
  // nothing.
  EXPECT_NE(first.find("0:Piece0"), std::string::npos) << "the pile fell into the trigger";
  EXPECT_EQ(RunPile(), first);
}

}  // namespace
}  // namespace sky
