// Ray and line casts: layer masks, triggers passed through, the volume of
// each shape under scale, rotation and centre offsets, and colliders that
// follow their objects between steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks ray and line casts by placing colliders, casting at them and comparing the object hit,
// the point, the normal and the distance with hand-worked values. Tables cover the masks, odd
// input and the volume of each shape. The other tests cast, change something and cast again,
// mostly with no frame in between, because a cast has to see the scene as it is at that moment.
// They usually do so through a small probe that casts straight down from y = 10 and returns the
// height it meets, or -1 for a miss.
constexpr int kDefault = 0, kWalker = 1, kGround = 2;
constexpr float kTolerance = 1e-4f;

// Sets one bit per layer number, so layers 0 and 2 give binary 101. A layer must lie in 0 to 31
// for the shift to be valid; naming one twice changes nothing.
LayerMask Mask(std::initializer_list<int> layers) {
  LayerMask m;
  for (int l : layers) m.bits |= uint32_t{1} << l;
  return m;
}

WorldOptions FixtureOptions() {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/physics";
  return o;
}

// Adds no Body, so the collider stands alone in the world. The returned collider lets a caller go
// on to set a trigger, a centre or a parent.
Collider* AddSolid(World& world, const char* name, ColliderShape shape, glm::vec3 position,
                   glm::vec3 size, int layer) {
  SceneObject* o = world.CreateObject(name);
  o->layer = layer;
  o->GetTransform().SetPosition(position);
  auto* c = o->Add<Collider>();
  c->shape = shape;
  c->size = size;
  return c;
}

// A miss becomes the empty string, the same as in the case table, so one comparison covers hits
// and misses alike.
std::string NameOf(const std::optional<CastHit>& hit) { return hit ? hit->Object().name : ""; }

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

struct CastCase {
  const char* name;
  bool line;  // a line cast from `a` to `b`, else a ray from `a` along `b`
  glm::vec3 a, b;
  // Used by rays alone; a line ends at `b`, so the line cases leave it at 0.
  float maxDistance;
  LayerMask mask;
  std::string hitObject;  // "" for no hit
  // These stay zero in the cases that expect no hit, where they are not compared.
  glm::vec3 point{0.0f}, normal{0.0f};
  float distance = 0.0f;
};

// The first ray has a direction of length 2 and still reports a distance of 3, so distances are in
// world units and not in multiples of the direction. A line that starts inside the ground does not
// hit it. Rays with no direction, no reach or a NaN origin miss instead of failing.
TEST(PhysicsCasts, HitTheFirstColliderInTheMaskAndPassThroughTriggers) {
  World world(FixtureOptions());
  AddSolid(world, "Ground", ColliderShape::Box, {0, -0.5f, 0}, {10, 1, 10}, kGround);
  // Fills y from 0 to 2 right above the ground, so the rays down at x = 0 must pass through it,
  // even with its layer in the mask.
  AddSolid(world, "Zone", ColliderShape::Box, {0, 1, 0}, {2, 2, 2}, kDefault)->isTrigger = true;
  AddSolid(world, "Ball", ColliderShape::Sphere, {3, 1, 0}, {1, 1, 1}, kWalker);
  const LayerMask all{~uint32_t{0}};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // clang-format off
  const std::vector<CastCase> cases = {
      {"down through a trigger onto the ground", false, {0, 3, 0}, {0, -2, 0}, 10,
       Mask({kDefault, kGround}), "Ground", {0, 0, 0}, {0, 1, 0}, 3},
      {"the ground left out of the mask", false, {0, 3, 0}, {0, -1, 0}, 10, Mask({kDefault}), ""},
      {"a ball on its layer", false, {0, 1, 0}, {1, 0, 0}, 10, Mask({kWalker}), "Ball",
       {2.5f, 1, 0}, {-1, 0, 0}, 2.5f},
      {"a ball off the mask", false, {0, 1, 0}, {1, 0, 0}, 10, Mask({kGround}), ""},
      {"short of the ground", false, {0, 3, 0}, {0, -1, 0}, 2.5f, all, ""},
      {"an endless ray reaches", false, {0, 3, 0}, {0, -1, 0}, inf, all, "Ground",
       {0, 0, 0}, {0, 1, 0}, 3},
      {"a line onto the ball's top", true, {3, 3, 0}, {3, -1, 0}, 0, all, "Ball",
       {3, 1.5f, 0}, {0, 1, 0}, 1.5f},
      {"a line ending above the ground", true, {0, 3, 0}, {0, 0.1f, 0}, 0, all, ""},
      {"a line starting inside the ground", true, {0, -0.2f, 0}, {0, -0.8f, 0}, 0, all, ""},
      {"a line of no length", true, {0, 3, 0}, {0, 3, 0}, 0, all, ""},
      {"a ray with no direction", false, {0, 3, 0}, {0, 0, 0}, 10, all, ""},
      {"a ray of no reach", false, {0, 3, 0}, {0, -1, 0}, 0, all, ""},
      {"a ray from nowhere", false, {nan, 3, 0}, {0, -1, 0}, 10, all, ""},
  };
  // clang-format on
  for (const CastCase& c : cases) {
    const auto hit = c.line ? physics::LineCast(c.a, c.b, c.mask)
                            : physics::RayCast(c.a, c.b, c.maxDistance, c.mask);
    EXPECT_EQ(NameOf(hit), c.hitObject) << c.name;
    // There is nothing more to compare after a miss, and a hit that was not expected has already
    // failed on its name.
    if (!hit || c.hitObject.empty()) continue;
    ExpectNear(hit->point, c.point, kTolerance, c.name);
    ExpectNear(hit->normal, c.normal, kTolerance, c.name);
    EXPECT_NEAR(hit->distance, c.distance, kTolerance) << c.name;
  }
}

struct ShapeCase {
  const char* name;
  ColliderShape shape;
  // The sphere takes its diameter from size.x and grows by the largest scale. The capsule takes
  // its width from x and its height from y, and becomes a sphere when it is lower than wide.
  glm::vec3 size, scale, centre, eulerAngles;
  glm::vec3 origin, direction;
  float distance;  // to the first hit, every case hits
};

// The distance is 5 minus how far the shape reaches towards the ray. A box of height 1 scaled by 3
// reaches 1.5, which leaves 3.5. A sphere of radius 1 hit 0.6 off its centre reaches sqrt(1 -
// 0.36) = 0.8, which leaves 4.2. A centre of (0, 1, 0) under scale 2 moves up to 2, where the half
// height of 1 puts the top at 3 and leaves 2.
TEST(PhysicsCasts, ShapesTakeTheirSizeFromFieldsAndTheWorldScale) {
  // clang-format off
  const std::vector<ShapeCase> cases = {
      // name, shape, size, scale, centre, rotation; the ray and its distance to the hit
      {"box stretched on y", ColliderShape::Box, {2, 1, 1}, {1, 3, 1}, {0, 0, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 3.5f},
      {"box from the side", ColliderShape::Box, {2, 1, 1}, {1, 3, 1}, {0, 0, 0}, {0, 0, 0},
       {5, 0, 0}, {-1, 0, 0}, 4},
      {"sphere by its largest axis", ColliderShape::Sphere, {1, 1, 1}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 4},
      {"sphere off-centre ray", ColliderShape::Sphere, {2, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0},
       {-5, 0.6f, 0}, {1, 0, 0}, 4.2f},
      {"capsule from the side", ColliderShape::Capsule, {0.5f, 3, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0},
       {5, 1, 0}, {-1, 0, 0}, 4.75f},
      {"capsule onto its cap", ColliderShape::Capsule, {0.5f, 3, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 3.5f},
      {"capsule lower than wide", ColliderShape::Capsule, {2, 1, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 4},
      {"capsule turned on its side", ColliderShape::Capsule, {1, 4, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 90},
       {5, 0, 0}, {-1, 0, 0}, 3},
      {"centre carried by rotation", ColliderShape::Box, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {0, 0, 90},
       {-1, 5, 0}, {0, -1, 0}, 4.5f},
      {"centre carried by scale", ColliderShape::Box, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 2},
      {"scaled to nothing keeps a speck", ColliderShape::Box, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
       {0, 5, 0}, {0, -1, 0}, 5},
  };
  // clang-format on
  for (const ShapeCase& c : cases) {
    World world(FixtureOptions());
    Collider* collider = AddSolid(world, "Shape", c.shape, {0, 0, 0}, c.size, kDefault);
    collider->centre = c.centre;
    collider->GetTransform().SetLocalScale(c.scale);
    collider->GetTransform().SetLocalEulerAngles(c.eulerAngles);
    const auto hit = physics::RayCast(c.origin, c.direction, 20, LayerMask{~uint32_t{0}});
    // Must end the test on a miss, since the next line reads through the hit.
    ASSERT_TRUE(hit) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
  }
}

TEST(PhysicsCasts, CollidersFollowTheirObjectsBeforeTheNextStep) {
  World world(FixtureOptions());
  SceneObject* base = world.CreateObject("Base");
  Collider* box = AddSolid(world, "Box", ColliderShape::Box, {0, 0, 0}, {1, 1, 1}, kGround);
  // The base is still at the origin, so linking leaves the box in place; from here on its world
  // pose depends on the base as well.
  box->Object().SetParent(base);
  const LayerMask ground = Mask({kGround});
  // The -1 for a miss lies below every height expected here, so it cannot be taken for a hit.
  const auto heightAt = [&](float x) {
    const auto hit = physics::RayCast({x, 10, 0}, {0, -1, 0}, 20, ground);
    return hit ? hit->point.y : -1.0f;
  };
  EXPECT_NEAR(heightAt(0), 0.5f, kTolerance);

  // No frame runs anywhere in this test, so each cast has to pick up the change before it without
  // the help of a step.
  box->GetTransform().SetPosition({5, 0, 0});
  EXPECT_EQ(heightAt(0), -1.0f) << "the old place is empty at once";
  EXPECT_NEAR(heightAt(5), 0.5f, kTolerance);

  base->GetTransform().SetPosition({0, 2, 0});
  EXPECT_NEAR(heightAt(5), 2.5f, kTolerance) << "a parent's move carries the collider";

  // The box is 3 high now and centred at y = 2, so its top is at 2 + 1.5.
  box->GetTransform().SetLocalScale({1, 3, 1});
  EXPECT_NEAR(heightAt(5), 3.5f, kTolerance);

  box->size = {1, 1, 1};
  // The centre is scaled too: 1 * 3 above y = 2 puts the middle at 5, and half of the height of 3
  // brings the top to 6.5.
  box->centre = {0, 1, 0};
  EXPECT_NEAR(heightAt(5), 6.5f, kTolerance) << "fields changed at run time";

  box->SetEnabled(false);
  EXPECT_EQ(heightAt(5), -1.0f) << "a disabled collider is out of the world";
  box->SetEnabled(true);
  EXPECT_NEAR(heightAt(5), 6.5f, kTolerance);

  base->SetActive(false);
  EXPECT_EQ(heightAt(5), -1.0f) << "so is one on an inactive object";
  base->SetActive(true);
  // Done after the object is active again, so that only the mask can explain the miss.
  box->Object().layer = kDefault;
  EXPECT_EQ(heightAt(5), -1.0f) << "a new layer leaves the mask";
}

// Moves of the objects above a collider, several in a row with nothing
// reading where the collider is in between, are all seen by the next cast:
// for a static collider and for a part of a kinematic body.
TEST(PhysicsCasts, EveryMoveAboveACollidersObjectIsSeenByTheNextCast) {
  for (const bool body : {false, true}) {
    World world(FixtureOptions());
    SceneObject* top = world.CreateObject("Top");
    SceneObject* mid = world.CreateObject("Mid", top);
    Collider* box = AddSolid(world, "Box", ColliderShape::Box, {0, 0, 0}, {1, 1, 1}, kGround);
    box->Object().SetParent(mid);
    // Written after Add as a plain field. A kinematic body holds its height during the frames
    // below, where a dynamic one would fall.
    if (body) box->Object().Add<Body>()->isKinematic = true;
    const auto heightAt = [&](float x) {
      const auto hit = physics::RayCast({x, 10, 0}, {0, -1, 0}, 20, Mask({kGround}));
      return hit ? hit->point.y : -1.0f;
    };
    const char* what = body ? "a body's part" : "a static collider";
    EXPECT_NEAR(heightAt(0), 0.5f, kTolerance) << what;
    top->GetTransform().SetPosition({0, 1, 0});
    EXPECT_NEAR(heightAt(0), 1.5f, kTolerance) << what;
    // This move and the next happen on different levels with no cast between them. The box must
    // get both: 2 + 1 + 0.5 = 3.5.
    mid->GetTransform().SetLocalPosition({0, 1, 0});
    top->GetTransform().SetPosition({0, 2, 0});
    EXPECT_NEAR(heightAt(0), 3.5f, kTolerance) << what << ": two moves in a row";
    world.Frames(2);
    // The second move comes while the first is still unread. The next casts must find the column
    // at x = 0 empty and the top at 3 + 1 + 0.5 = 4.5.
    top->GetTransform().SetPosition({4, 2, 0});
    top->GetTransform().SetPosition({4, 3, 0});
    EXPECT_EQ(heightAt(0), -1.0f) << what;
    EXPECT_NEAR(heightAt(4), 4.5f, kTolerance) << what << ": after a step";
  }
}

// A collider's fields and its object's layer may be written at any time,
// also between two casts with nothing else in between: each write is seen
// by the next cast, for a static collider, a part of a body and a write
// through the field's schema address (as the loader and the cloner write).
TEST(PhysicsCasts, AWriteToAnyColliderFieldIsSeenByTheNextCast) {
  struct WriteCase {
    const char* name;
    std::function<void(Collider&)> write;
    float height;  // where the ray down at x = 0 meets it after, -1: missed
  };
  // The box starts 2 high, so its top is at 1. As a sphere it takes its diameter from x, which is
  // 1, and the top drops to 0.5. Raising the centre by 2 gives 3, and adding 2 to the height of 2
  // gives 4 and so a top at 2. A trigger or another layer takes it out of the cast's reach.
  const std::vector<WriteCase> cases = {
      {"shape", [](Collider& c) { c.shape = ColliderShape::Sphere; }, 0.5f},
      {"centre", [](Collider& c) { c.centre = {0, 2, 0}; }, 3.0f},
      {"size", [](Collider& c) { c.size = {1, 3, 1}; }, 1.5f},
      {"size, one component", [](Collider& c) { c.size += glm::vec3(0, 2, 0); }, 2.0f},
      {"isTrigger", [](Collider& c) { c.isTrigger = true; }, -1.0f},
      {"layer", [](Collider& c) { c.Object().layer = kDefault; }, -1.0f},
      {"size, through the schema",
       [](Collider& c) {
         // Finds the field by name and writes straight to its address, so no method of the
         // collider is called that could announce the change.
         const FieldDesc* f = c.Type()->record.FindField("size");
         *static_cast<glm::vec3*>(f->address(&c)) = {1, 3, 1};
       },
       1.5f},
      {"shape, through the schema",
       [](Collider& c) {
         const FieldDesc* f = c.Type()->record.FindField("shape");
         // Enums are written as an int through the field's type, which also skips the collider's
         // methods.
         f->type->writeEnum(f->address(&c), static_cast<int>(ColliderShape::Sphere));
       },
       0.5f},
  };
  for (const bool body : {false, true}) {
    for (const WriteCase& c : cases) {
      // A new world for each case, so that a write cannot leak into the next one.
      World world(FixtureOptions());
      Collider* box = AddSolid(world, "Box", ColliderShape::Box, {0, 0, 0}, {1, 2, 1}, kGround);
      if (body) box->Object().Add<Body>()->isKinematic = true;
      const auto heightAt = [&] {
        const auto hit = physics::RayCast({0, 10, 0}, {0, -1, 0}, 20, Mask({kGround}));
        return hit ? hit->point.y : -1.0f;
      };
      const std::string what = std::string(c.name) + (body ? ", a body's part" : ", static");
      EXPECT_NEAR(heightAt(), 1.0f, kTolerance) << what;
      // The second cast follows with nothing changed, so a result kept from the first must still
      // be right. Only then does the write come.
      EXPECT_NEAR(heightAt(), 1.0f, kTolerance) << what << ": a cast with nothing written";
      c.write(*box);
      EXPECT_NEAR(heightAt(), c.height, kTolerance) << what;
    }
  }
}

// Colliders that move often are looked at apart from the rest: a move of
// one that never moved before, one made together with a mover's, and a
// collider added to a mover's object are all seen by the next cast.
TEST(PhysicsCasts, MovesOfOftenAndSeldomMovedCollidersAreBothSeen) {
  World world(FixtureOptions());
  Collider* mover = AddSolid(world, "Mover", ColliderShape::Box, {0, 0, 0}, {1, 1, 1}, kGround);
  Collider* still = AddSolid(world, "Still", ColliderShape::Box, {10, 0, 0}, {1, 1, 1}, kGround);
  const auto heightAt = [&](float x) {
    const auto hit = physics::RayCast({x, 10, 0}, {0, -1, 0}, 20, Mask({kGround}));
    return hit ? hit->point.y : -1.0f;
  };
  // A move and a cast in turn, three times over, makes this collider a frequent mover before the
  // other one is touched.
  for (int i = 1; i <= 3; ++i) {
    mover->GetTransform().SetPosition({0, static_cast<float>(i), 0});
    EXPECT_NEAR(heightAt(0), i + 0.5f, kTolerance) << "move " << i;
  }
  // Both moves are made before either is read, so a cast that looks only at the frequent mover
  // would miss the other.
  mover->GetTransform().SetPosition({0, 5, 0});
  still->GetTransform().SetPosition({10, 2, 0});
  EXPECT_NEAR(heightAt(0), 5.5f, kTolerance);
  EXPECT_NEAR(heightAt(10), 2.5f, kTolerance) << "the first move of one that never moved";
  still->GetTransform().SetPosition({10, 3, 0});
  EXPECT_NEAR(heightAt(10), 3.5f, kTolerance) << "and its next";
  auto* wide = mover->Object().Add<Collider>();
  // Reaches from x = -3 to 3, while the first box ends at 0.5. A ray at x = 2 can therefore meet
  // only this new collider.
  wide->size = {6, 1, 1};
  EXPECT_NEAR(heightAt(2), 5.5f, kTolerance);
  mover->GetTransform().SetPosition({0, 7, 0});
  EXPECT_NEAR(heightAt(2), 7.5f, kTolerance) << "a collider added to a mover's object";
  // Steps may sort the colliders anew, so a move of each kind is tried once more afterwards.
  world.Frames(2);
  still->GetTransform().SetPosition({10, 4, 0});
  mover->GetTransform().SetPosition({0, 8, 0});
  EXPECT_NEAR(heightAt(10), 4.5f, kTolerance) << "after steps";
  EXPECT_NEAR(heightAt(2), 8.5f, kTolerance) << "after steps";
}

TEST(PhysicsCasts, NameTheHitPartOfABodyWithSeveralColliders) {
  World world(FixtureOptions());
  SceneObject* o = world.CreateObject("Dumbbell");
  o->GetTransform().SetPosition({0, 1, 0});
  // The body is there before its colliders, so they have to join it as they are added.
  o->Add<Body>();
  auto* left = o->Add<Collider>();
  left->shape = ColliderShape::Sphere;
  left->centre = {-1, 0, 0};
  auto* right = o->Add<Collider>();
  right->shape = ColliderShape::Sphere;
  right->centre = {1, 0, 0};
  const LayerMask all{~uint32_t{0}};
  const auto leftHit = physics::RayCast({-1, 5, 0}, {0, -1, 0}, 10, all);
  const auto rightHit = physics::RayCast({1, 5, 0}, {0, -1, 0}, 10, all);
  // Both hits are read below, so a miss has to end the test here.
  ASSERT_TRUE(leftHit && rightHit);
  EXPECT_EQ(leftHit->collider, left);
  EXPECT_EQ(rightHit->collider, right);
  EXPECT_EQ(left->AttachedBody(), o->Get<Body>());
  // The object is at y = 1 and the sphere's radius is 0.5, so its top is at 1.5. The same height
  // is expected again once the body is off.
  EXPECT_NEAR(rightHit->point.y, 1.5f, kTolerance);

  // Only the body is disabled. Its colliders must stay in the world at the same place, now with no
  // attached body.
  o->Get<Body>()->SetEnabled(false);
  const auto alone = physics::RayCast({1, 5, 0}, {0, -1, 0}, 10, all);
  ASSERT_TRUE(alone) << "without the body the colliders stand alone where they were";
  EXPECT_EQ(alone->collider, right);
  EXPECT_EQ(right->AttachedBody(), nullptr);
  EXPECT_NEAR(alone->point.y, 1.5f, kTolerance);
}

}  // namespace
}  // namespace sky
