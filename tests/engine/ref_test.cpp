// Ref<T> after destruction and slot reuse, and cloning object trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks handles to objects and components that are destroyed, whose slots are reused, or that are
// cloned. This component carries the references the clone test needs: to an object, to another
// component, to something outside the tree and a list of them, each named in Describe. Destruction
// comes in two stages: Destroy marks the target, and the following Frame frees it and empties the
// references. The clone tests look up the copied objects by name and compare the copied references
// with them.
class RtLinks : public Component {
 public:
  static void Describe(Schema<RtLinks>& s) {
    s.Field("count", &RtLinks::count);
    s.Field("word", &RtLinks::word);
    s.Field("child", &RtLinks::child);
    s.Field("peer", &RtLinks::peer);
    s.Field("outside", &RtLinks::outside);
    s.Field("targets", &RtLinks::targets);
  }
  void OnWake() override { ++wakes; }

  int count = 0;
  std::string word;
  Ref<SceneObject> child;
  Ref<RtLinks> peer;
  Ref<SceneObject> outside;
  std::vector<Ref<SceneObject>> targets;
  int wakes = 0;  // not a field: a copy starts from 0
};
SKY_COMPONENT(RtLinks)

class RefTest : public ::testing::Test {
 protected:
  RefTest() { world_.CreateEmptyScene(0, "Test"); }
  World world_;
};

TEST_F(RefTest, RefReadsEmptyOnlyOnceTheObjectIsFreed) {
  SceneObject* o = world_.CreateObject("O");
  auto* c = o->Add<RtLinks>();
  Ref<SceneObject> objectRef = o;
  Ref<RtLinks> componentRef = c;
  // A reference to the derived type converts to one of its base, and must read empty along with
  // it.
  Ref<Component> baseRef = componentRef;
  world_.Destroy(o);
  EXPECT_TRUE(objectRef);  // still there until the end of the frame
  EXPECT_EQ(componentRef.Get(), c);
  world_.Frame(1.0 / 60.0);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(baseRef);
  EXPECT_EQ(componentRef.Get(), nullptr);
  EXPECT_TRUE(componentRef == nullptr);
}

TEST_F(RefTest, DestroyingAComponentLeavesItsObject) {
  SceneObject* o = world_.CreateObject("O");
  Ref<RtLinks> c = o->Add<RtLinks>();
  world_.Destroy(c.Get());
  EXPECT_EQ(o->Get<RtLinks>(), nullptr);  // lookups stop finding it at once
  EXPECT_TRUE(c);
  world_.Frame(1.0 / 60.0);
  EXPECT_FALSE(c);
  EXPECT_EQ(world_.FindObject("O"), o);
  // The list is empty although the object still has its transform, so the transform is not counted
  // among the components.
  EXPECT_TRUE(o->Components().empty());
}

TEST_F(RefTest, RefToAReusedSlotStaysEmpty) {
  SceneObject* first = world_.CreateObject("First");
  Ref<SceneObject> old = first;
  world_.Destroy(first);
  world_.Frame(1.0 / 60.0);
  SceneObject* second = world_.CreateObject("Second");
  Ref<SceneObject> fresh = second;
  // The freed slot is taken again, with a new generation.
  ASSERT_EQ(old.index, fresh.index);
  // Going by the index alone, the old reference would now find Second; the differing generation is
  // what keeps it empty.
  EXPECT_NE(old.generation, fresh.generation);
  EXPECT_FALSE(old);
  EXPECT_EQ(fresh.Get(), second);
  EXPECT_FALSE(old == fresh);
}

TEST_F(RefTest, ChildrenOfADestroyedObjectAreFreedWithIt) {
  SceneObject* parent = world_.CreateObject("Parent");
  // Only the component two levels down is referenced, so its emptiness shows that freeing the
  // parent goes through the whole branch.
  Ref<RtLinks> grandchild =
      world_.CreateObject("Grandchild", world_.CreateObject("Child", parent))->Add<RtLinks>();
  world_.Destroy(parent);
  world_.Frame(1.0 / 60.0);
  EXPECT_FALSE(grandchild);
  EXPECT_EQ(world_.FindObject("Parent"), nullptr);
}

TEST(RefWorld, NoHandlesOutliveTheWorld) {
  // LiveCount takes no world, so the test compares with the count at its start rather than with 0.
  const int before = handles::LiveCount();
  {
    World world;
    world.CreateEmptyScene(0, "Test");
    SceneObject* o = world.CreateObject("O");
    o->Add<RtLinks>();
    world.CreateObject("Child", o);
    world.Frame(1.0 / 60.0);
    // Two objects and one component make 3; neither the scene nor the transforms add to it.
    EXPECT_EQ(handles::LiveCount(), before + 3);
  }
  EXPECT_EQ(handles::LiveCount(), before);
}

// ---------------------------------------------------------------- clone

TEST_F(RefTest, CloneCopiesFieldsAndPointsInnerReferencesAtTheCopies) {
  SceneObject* outside = world_.CreateObject("Outside");
  SceneObject* source = world_.CreateObject("Source");
  source->GetTransform().SetLocalPosition({1, 2, 3});
  SceneObject* child = world_.CreateObject("Child", source);
  SceneObject* sleeper = world_.CreateObject("Sleeper", source);
  // Put to sleep before its component is added, so that component has no active object to be woken
  // on.
  sleeper->SetActive(false);
  sleeper->Add<RtLinks>();
  auto* childLinks = child->Add<RtLinks>();
  childLinks->count = 2;
  childLinks->SetEnabled(false);
  auto* links = source->Add<RtLinks>();
  links->count = 5;
  links->word = "hoop";
  links->child = child;
  links->peer = childLinks;
  links->outside = outside;
  // One target lies inside the tree and one outside: each element has to be redirected or kept by
  // itself.
  links->targets = {child, outside};

  SceneObject* copy = world_.Clone(*source);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, source);
  auto* copied = copy->Get<RtLinks>();
  ASSERT_NE(copied, nullptr);
  SceneObject* copiedChild = copy->Find("Child");
  ASSERT_NE(copiedChild, nullptr);
  EXPECT_NE(copiedChild, child);

  EXPECT_EQ(copied->count, 5);
  EXPECT_EQ(copied->word, "hoop");
  EXPECT_EQ(copy->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(copied->child.Get(), copiedChild);
  EXPECT_EQ(copied->peer.Get(), copiedChild->Get<RtLinks>());
  EXPECT_EQ(copied->outside.Get(), outside);
  ASSERT_EQ(copied->targets.size(), 2u);
  EXPECT_EQ(copied->targets[0].Get(), copiedChild);
  EXPECT_EQ(copied->targets[1].Get(), outside);
  // The source keeps its own references.
  EXPECT_EQ(links->child.Get(), child);
  EXPECT_EQ(links->peer.Get(), childLinks);

  // Woken at once; a disabled component stays disabled, a sleeping child
  // stays asleep.
  EXPECT_EQ(copied->wakes, 1);
  EXPECT_FALSE(copiedChild->Get<RtLinks>()->Enabled());
  SceneObject* copiedSleeper = copy->Find("Sleeper");
  ASSERT_NE(copiedSleeper, nullptr);
  EXPECT_FALSE(copiedSleeper->ActiveSelf());
  // Nothing wakes on an inactive object, so the copy's counter stays at 0.
  EXPECT_EQ(copiedSleeper->Get<RtLinks>()->wakes, 0);
  // Cloning did not wake the source again. The copy's own 1 also shows that the counter was not
  // copied, or it would read 2.
  EXPECT_EQ(links->wakes, 1);
}

TEST_F(RefTest, CloneUnderAParentJoinsItsScene) {
  SceneObject* parent = world_.CreateObject("Parent");
  SceneObject* source = world_.CreateObject("Source");
  source->Add<RtLinks>()->count = 9;
  SceneObject* copy = world_.Clone(*source, parent);
  EXPECT_EQ(copy->Parent(), parent);
  EXPECT_EQ(parent->Find("Source"), copy);
  // The parent was made in the active scene, so the copy must end up there too.
  EXPECT_EQ(copy->GetScene(), world_.ActiveScene());
  EXPECT_TRUE(copy->ActiveInHierarchy());
  EXPECT_EQ(copy->Get<RtLinks>()->count, 9);
}

}  // namespace
}  // namespace sky
