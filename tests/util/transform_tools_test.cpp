// Transform tools: run-time re-parenting and snapping, and editor commands.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/log.h"
#include "platform/schema.h"
#include "platform/world.h"
#include "util/handy_editing_script.h"
#include "util/transform_controls.h"
#include "util/transform_helper_script.h"

namespace sky {
namespace {

// Tests transform operations on real objects in a World: component calls that re-parent and snap,
// random scale and rotation over a list, and batch edits of the hierarchy. The fixtures use turned
// and scaled parents, so that a mix-up of local and world values shows up as a wrong number. The
// last two groups run their operations through RunCommand, by name, and not by a direct call.
// Destruction takes effect in a later frame, so tests that destroy objects run World::Frames
// before they check that references are empty.
constexpr float kTol = 1e-4f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kTol) << what;
  EXPECT_NEAR(a.y, b.y, kTol) << what;
  EXPECT_NEAR(a.z, b.z, kTol) << what;
}

// Same rotation (q and -q are the same turn).
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
  // The dot product of two unit quaternions is the cosine of half the angle between them, up to
  // its sign. That curve is flat near 1, so a tolerance of 1e-4 accepts turns up to about 1.6
  // degrees apart.
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, kTol);
}

// Runs a level-editor command the way `skyhoop edit` does: by its
// registered name.
void RunCommand(Component& component, const char* name) {
  const ComponentType* type = component.Type();
  // A failed ASSERT leaves only this function; the calling test carries on, and its own checks
  // then see that nothing was done.
  ASSERT_NE(type, nullptr);
  const MethodDesc* command = type->FindCommand(name);
  ASSERT_NE(command, nullptr) << name;
  command->invoke(component, CallArg());
}

// The pose is local to `parent`, and so is the world pose when there is none. Scale is a single
// number because uneven scale under a turned parent would shear the object, and a sheared pose
// cannot be kept as position, rotation and scale.
SceneObject* Place(World& world, const char* name, glm::vec3 pos, glm::vec3 euler, float scale,
                   SceneObject* parent = nullptr) {
  SceneObject* o = world.CreateObject(name, parent);
  o->GetTransform().SetLocalPosition(pos);
  o->GetTransform().SetLocalEulerAngles(euler);
  o->GetTransform().SetLocalScale(glm::vec3(scale));
  return o;
}

// ------------------------------------------------------------ TransformControls

class TransformControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Turned by 90 degrees and scaled by 2, so keeping the mover's world pose under it needs quite
    // different local values.
    holder = Place(world, "holder", {1, 2, 3}, {0, 90, 0}, 2.0f);
    mover = Place(world, "mover", {5, 0, -1}, {10, 20, 30}, 1.5f);
    controls = mover->Add<TransformControls>();
    world.Frames(1);
  }
  World world;
  SceneObject* holder = nullptr;
  SceneObject* mover = nullptr;
  TransformControls* controls = nullptr;
};

TEST_F(TransformControlsTest, SetParentKeepsTheWorldPose) {
  const Transform& t = mover->GetTransform();
  // The two values are copied before the move, while `t` is a reference and reads the current pose
  // in the checks below.
  const glm::vec3 pos = t.Position();
  const glm::quat rot = t.Rotation();
  controls->SetParent(holder);
  EXPECT_EQ(mover->Parent(), holder);
  ExpectNear(t.Position(), pos, "position");
  ExpectSameRotation(t.Rotation(), rot);
  ExpectNear(t.WorldScale(), glm::vec3(1.5f), "world scale");

  controls->SetParent(nullptr);  // an unset reference: back to the root
  EXPECT_EQ(mover->Parent(), nullptr);
  ExpectNear(t.Position(), pos, "position at the root");
}

TEST_F(TransformControlsTest, SetParentAndResetTransformSitsAtTheParentsOrigin) {
  const Transform& t = mover->GetTransform();
  controls->SetParentAndResetTransform(holder);
  EXPECT_EQ(mover->Parent(), holder);
  ExpectNear(t.LocalPosition(), glm::vec3(0.0f), "local position");
  ExpectNear(t.Position(), holder->GetTransform().Position(), "world position");
  ExpectSameRotation(t.Rotation(), holder->GetTransform().Rotation());
  // Same size on screen as before: its world scale over the parent's 2.
  ExpectNear(t.LocalScale(), glm::vec3(0.75f), "local scale");
  // The reset clears position and rotation but not the size: 0.75 under a parent of 2 is still
  // 1.5.
  ExpectNear(t.WorldScale(), glm::vec3(1.5f), "world scale");
}

TEST_F(TransformControlsTest, RefusesItselfAndItsDescendantsAsParent) {
  SceneObject* child = Place(world, "child", {0, 1, 0}, {}, 1.0f, mover);
  SceneObject* grandchild = Place(world, "grandchild", {0, 1, 0}, {}, 1.0f, child);
  const glm::vec3 local = mover->GetTransform().LocalPosition();
  for (SceneObject* bad : {mover, child, grandchild}) {
    SCOPED_TRACE(bad->name);
    // A new recorder for each candidate, so the count of 2 means one error from each of the two
    // calls.
    log::Recorder recorder;
    controls->SetParent(bad);
    controls->SetParentAndResetTransform(bad);
    EXPECT_EQ(recorder.Count(LogLevel::Error), 2);
    EXPECT_EQ(mover->Parent(), nullptr);
    EXPECT_EQ(child->Parent(), mover);
    // The refusal has to come before the reset; otherwise the mover would lose its local position
    // although its parent did not change.
    ExpectNear(mover->GetTransform().LocalPosition(), local, "not reset");
  }
}

TEST_F(TransformControlsTest, RefusesAParentThatWasDestroyed) {
  // A Ref to a destroyed object reads as empty, but must not pass for an unset reference, which
  // SetParent takes as a move to the root.
  Ref<SceneObject> gone = holder;
  world.Destroy(holder);
  world.Frames(1);
  log::Recorder recorder;
  controls->SetParentAndResetTransform(gone);
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "destroyed"));
  EXPECT_EQ(mover->Parent(), nullptr);
  ExpectNear(mover->GetTransform().LocalPosition(), {5, 0, -1}, "not reset");
}

TEST_F(TransformControlsTest, SnapsToTheTargetInWorldSpace) {
  // Under a turned, scaled parent the world values still match the target's.
  controls->SetParent(holder);
  SceneObject* target = Place(world, "target", {-4, 7, 2}, {0, 45, 15}, 1.0f);
  const Transform& t = mover->GetTransform();
  // Taken after the move under the holder, because the position snap alone must leave the rotation
  // as it is.
  const glm::quat before = t.Rotation();
  controls->SetPositionToTarget(target);
  ExpectNear(t.Position(), {-4, 7, 2}, "position");
  ExpectSameRotation(t.Rotation(), before);

  controls->SetPositionAndRotationToTarget(target);
  ExpectNear(t.Position(), {-4, 7, 2}, "position");
  ExpectSameRotation(t.Rotation(), target->GetTransform().Rotation());
  EXPECT_EQ(mover->Parent(), holder);
}

TEST_F(TransformControlsTest, EmptyTargetIsReportedAndIgnored) {
  log::Recorder recorder;
  const glm::vec3 pos = mover->GetTransform().Position();
  // Unlike SetParent, where null means the root, snapping has no meaning for an empty target, so
  // each call logs an error.
  controls->SetPositionToTarget(nullptr);
  controls->SetPositionAndRotationToTarget(nullptr);
  EXPECT_EQ(recorder.Count(LogLevel::Error), 2);
  ExpectNear(mover->GetTransform().Position(), pos, "unchanged");
}

// ------------------------------------------------------------ TransformHelperScript

class TransformHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject* parent = Place(world, "parent", {0, 0, 0}, {0, 30, 0}, 3.0f);
    helper = world.CreateObject("helper")->Add<TransformHelperScript>();
    // Rocks 1 and 3 go under a parent turned by 30 degrees and scaled by 3, the others stay at the
    // root. Their local and world values therefore differ, which shows which of the two a command
    // sets.
    for (int i = 0; i < 5; ++i) {
      listed.push_back(
          Place(world, "rock", {float(i), 0, 0}, {5, 5, 5}, 0.2f, i % 2 ? parent : nullptr));
      helper->transforms.push_back(listed.back());
    }
  }
  World world;
  TransformHelperScript* helper = nullptr;
  std::vector<SceneObject*> listed;
};

TEST_F(TransformHelperTest, RandomScaleIsUniformWithinTheRange) {
  // Equal ends leave no room for chance, so the result can be checked exactly, on the local scale
  // even under the scaled parent.
  helper->scale = {1.0f, 1.0f};
  RunCommand(*helper, "RandomScale");
  for (SceneObject* o : listed)
    ExpectNear(o->GetTransform().LocalScale(), glm::vec3(1.0f), "fixed");

  helper->scale = {0.5f, 2.0f};
  RunCommand(*helper, "RandomScale");
  bool varied = false;
  for (SceneObject* o : listed) {
    const glm::vec3 s = o->GetTransform().LocalScale();
    EXPECT_GE(s.x, 0.5f);
    EXPECT_LE(s.x, 2.0f);
    // Exact comparison is right here: one random number is used for the three axes.
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.x, s.z);
    // Compares with the first rock, so it turns true only if the objects get separate random
    // numbers and not one shared by the list.
    varied |= s.x != listed[0]->GetTransform().LocalScale().x;
  }
  EXPECT_TRUE(varied);
}

TEST_F(TransformHelperTest, RandomRotateSetsWorldAnglesWithinTheBounds) {
  helper->minRot = helper->maxRot = {10, 20, 30};
  RunCommand(*helper, "RandomRotate");
  // EulerAngles is the world value; for rocks 1 and 3 it would include the parent's 30 degrees if
  // the command had set local angles.
  for (SceneObject* o : listed) ExpectNear(o->GetTransform().EulerAngles(), {10, 20, 30}, "fixed");

  helper->minRot = {0, 0, 0};
  helper->maxRot = {0, 80, 0};
  RunCommand(*helper, "RandomRotate");
  for (SceneObject* o : listed) {
    const glm::vec3 e = o->GetTransform().EulerAngles();
    EXPECT_NEAR(e.x, 0.0f, kTol);
    EXPECT_GE(e.y, -kTol);
    EXPECT_LE(e.y, 80.0f + kTol);
  }
}

TEST_F(TransformHelperTest, EmptyEntriesAreSkippedAndTheRestDone) {
  world.Destroy(listed[1]);
  world.Frames(1);
  // The insert moves each later entry up by one, so the rock destroyed at 1 is reported as
  // transforms[2], next to the unset entry at 0.
  helper->transforms.insert(helper->transforms.begin(), Ref<SceneObject>());
  log::Recorder recorder;
  RunCommand(*helper, "RandomScale");
  EXPECT_EQ(recorder.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(recorder.Contains("transforms[0]"));
  EXPECT_TRUE(recorder.Contains("transforms[2]"));
  // The range is left at its default, which this check expects to be 1 to 1. The rock started at
  // 0.2, so a 1 here shows that the loop went on to the end of the list.
  ExpectNear(listed[4]->GetTransform().LocalScale(), glm::vec3(1.0f), "still scaled");
}

// ------------------------------------------------------------ HandyEditingScript

class HandyEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds a chain of root, box and four kids, with turn and scale on both upper levels. The
    // script sits on an object outside the chain, so no command edits its own holder.
    root = Place(world, "root", {10, 0, 0}, {0, 0, 20}, 2.0f);
    box = Place(world, "box", {1, 1, 1}, {0, 90, 0}, 0.5f, root);
    for (int i = 0; i < 4; ++i)
      kids.push_back(Place(world, "kid", {float(i), 2, -1}, {float(10 * i), 0, 0}, 1.0f, box));
    script = world.CreateObject("editor")->Add<HandyEditingScript>();
    script->applicableTransforms = {box};
  }
  World world;
  SceneObject* root = nullptr;
  SceneObject* box = nullptr;
  std::vector<SceneObject*> kids;
  HandyEditingScript* script = nullptr;
};

TEST_F(HandyEditingTest, UnparentChildrenMovesThemUpAndKeepsTheirPose) {
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
  for (SceneObject* k : kids) {
    positions.push_back(k->GetTransform().Position());
    rotations.push_back(k->GetTransform().Rotation());
  }
  RunCommand(*script, "UnparentChildren");
  // With several children, a loop that walked the live child list while detaching from it would
  // skip some and leave this above 0.
  EXPECT_EQ(box->ChildCount(), 0u);
  for (size_t i = 0; i < kids.size(); ++i) {
    EXPECT_EQ(kids[i]->Parent(), root);
    ExpectNear(kids[i]->GetTransform().Position(), positions[i], "position");
    ExpectSameRotation(kids[i]->GetTransform().Rotation(), rotations[i]);
  }
  // A root's children go to the scene root.
  script->applicableTransforms = {root};
  // By now root holds box and the four kids from the first run, and this run frees them together.
  RunCommand(*script, "UnparentChildren");
  EXPECT_EQ(root->ChildCount(), 0u);
  EXPECT_EQ(box->Parent(), nullptr);
  EXPECT_EQ(kids[3]->Parent(), nullptr);
  // This kid has been moved up twice and must still have the world position recorded at the start.
  ExpectNear(kids[3]->GetTransform().Position(), positions[3], "position at the root");
}

TEST_F(HandyEditingTest, DeleteChildrenLeavesTheTransformEmpty) {
  // The raw pointers in `kids` may be used only until the next frame; after that these references
  // are the way to ask whether the objects still exist.
  std::vector<Ref<SceneObject>> refs(kids.begin(), kids.end());
  RunCommand(*script, "DeleteChildrenInsideTransforms");
  for (SceneObject* k : kids) EXPECT_TRUE(k->IsDestroyQueued());
  world.Frames(1);
  EXPECT_EQ(box->ChildCount(), 0u);
  for (auto& r : refs) EXPECT_FALSE(r);
  EXPECT_FALSE(box->IsDestroyQueued());
}

TEST_F(HandyEditingTest, DeleteTransformsRemovesTheListedObjects) {
  Ref<SceneObject> boxRef = box;
  Ref<SceneObject> kidRef = kids[0];
  script->applicableTransforms = {kids[0], box, box};  // a child, its parent, a repeat
  RunCommand(*script, "DeleteTransforms");
  world.Frames(1);
  // kids[0] was due for removal twice, by itself and as a child of box, and box was listed twice;
  // neither may upset the command.
  EXPECT_FALSE(boxRef);
  EXPECT_FALSE(kidRef);
  EXPECT_EQ(root->ChildCount(), 0u);
}

TEST_F(HandyEditingTest, ResetTransformsClearsTheLocalPose) {
  script->applicableTransforms = {box, kids[2]};
  RunCommand(*script, "ResetTransforms");
  for (SceneObject* o : {box, kids[2]}) {
    ExpectNear(o->GetTransform().LocalPosition(), glm::vec3(0.0f), "position");
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    ExpectSameRotation(o->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
    ExpectNear(o->GetTransform().LocalScale(), glm::vec3(1.0f), "scale");
  }
  EXPECT_EQ(kids[2]->Parent(), box);
}

TEST_F(HandyEditingTest, ParentTransformsToTargetKeepsPosesAndRefusesCycles) {
  SceneObject* shelf = Place(world, "shelf", {-3, 4, 0}, {45, 0, 0}, 1.5f);
  const glm::vec3 kidPos = kids[1]->GetTransform().Position();
  script->targetGO = kids[0];
  // box holds the target, so it cannot go under it; kids[1] still does.
  script->applicableTransforms = {box, kids[1]};
  log::Recorder recorder;
  RunCommand(*script, "ParentTransformsToTarget");
  // The refused box costs one error and does not stop the loop, so kids[1] after it is still
  // moved.
  EXPECT_EQ(recorder.Count(LogLevel::Error), 1);
  EXPECT_EQ(box->Parent(), root);
  EXPECT_EQ(kids[1]->Parent(), kids[0]);
  ExpectNear(kids[1]->GetTransform().Position(), kidPos, "position");

  script->targetGO = shelf;
  // box goes first and takes kids[0] and kids[1] along; then kids[1] is pulled out to sit directly
  // under the shelf. Neither step may change its world position.
  RunCommand(*script, "ParentTransformsToTarget");
  EXPECT_EQ(box->Parent(), shelf);
  EXPECT_EQ(kids[1]->Parent(), shelf);
  ExpectNear(kids[1]->GetTransform().Position(), kidPos, "position under the shelf");
}

TEST_F(HandyEditingTest, ParentTransformsWithoutTargetIsAnError) {
  log::Recorder recorder;
  RunCommand(*script, "ParentTransformsToTarget");
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "targetGO is not set"));
  // A missing target must not be read as a move to the scene root.
  EXPECT_EQ(box->Parent(), root);
}

}  // namespace
}  // namespace sky
