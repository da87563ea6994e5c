// The filtered trigger relays: by layer, by type tag, and once only.
#include "bounce/custom_object_type_trigger.h"
#include "bounce_fixture.h"
#include "util/custom_trigger.h"

namespace sky::test {
namespace {

struct TriggerCourse {
  TriggerCourse() {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "triggers");
    volume = world->CreateObject("Volume");
    volume->GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    auto* c = volume->Add<Collider>();
    c->isTrigger = true;
    c->size = {2.0f, 2.0f, 2.0f};
  }
  SceneObject* Mover(int layer) {
    SceneObject* o = world->CreateObject("Mover");
    o->layer = layer;
    o->Add<Collider>()->size = {0.5f, 0.5f, 0.5f};
    return o;
  }
  // Moves through the volume and out again, one step a frame.
  void Pass(SceneObject* o) {
    for (float x = 0.0f; x <= 10.0f; x += 0.5f) {
      o->GetTransform().SetPosition({x, 0.0f, 0.0f});
      world->Frame(1.0 / 50.0);
    }
  }
  std::unique_ptr<World> world;
  SceneObject* volume = nullptr;
};

TEST(TriggerTest, LayerFilterAndTriggerOnce) {
  TriggerCourse t;
  auto* relay = t.volume->Add<CustomTrigger>();
  relay->layers = Mask({kPlayerLayer});
  relay->triggerOnce = true;
  int enters = 0, stays = 0, exits = 0;
  relay->OnEnter.Add([&](Collider*) { ++enters; });
  relay->OnStay.Add([&](Collider*) { ++stays; });
  relay->OnExit.Add([&](Collider*) { ++exits; });
  t.Pass(t.Mover(kGround));  // not an accepted layer: uses up nothing
  EXPECT_EQ(enters + stays + exits, 0);
  SceneObject* player = t.Mover(kPlayerLayer);
  t.Pass(player);
  t.Pass(player);
  EXPECT_EQ(enters, 1);  // once only
  EXPECT_EQ(exits, 2);   // leaving is not limited
  EXPECT_GT(stays, 2);
  EXPECT_TRUE(relay->IsInMask(kPlayerLayer + 32));  // modulo 32
}

// A relay with no one to tell about stays passes them over, and hears them
// from the moment a listener is added: between steps, or by the handler of
// a contact delivered earlier in the same step.
TEST(TriggerTest, StaysReachAListenerAddedAtAnyTime) {
  TriggerCourse t;
  auto* gate = t.volume->Add<CustomTrigger>();
  gate->layers = Mask({kPlayerLayer});
  SceneObject* rest = t.world->CreateObject("Rest");
  rest->GetTransform().SetPosition({20.0f, 0.0f, 0.0f});
  auto* zone = rest->Add<Collider>();
  zone->isTrigger = true;
  zone->size = {2.0f, 2.0f, 2.0f};
  auto* early = rest->Add<CustomTrigger>();
  auto* late = rest->Add<CustomTrigger>();
  early->layers = late->layers = Mask({kGround});
  t.Mover(kGround)->GetTransform().SetPosition({20.0f, 0.0f, 0.0f});  // rests in the zone
  const auto step = [&] { t.world->Frame(1.0 / 50.0); };
  for (int i = 0; i < 3; ++i) step();

  int earlyStays = 0, lateStays = 0;
  early->OnStay.Add([&](Collider*) { ++earlyStays; });
  // The gate's volume joined the world first, so its contacts go out first.
  gate->OnEnter.Add([&](Collider*) { late->OnStay.Add([&](Collider*) { ++lateStays; }); });
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(earlyStays, 3);
  EXPECT_EQ(lateStays, 0);
  t.Mover(kPlayerLayer)->GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
  step();
  EXPECT_EQ(lateStays, 1) << "added by the gate's enter, heard in the same step";
  step();
  EXPECT_EQ(lateStays, 2);
  EXPECT_EQ(earlyStays, 5);
}

TEST(TriggerTest, TypeFilter) {
  using T = ObjectType::ObjectTypes;
  struct Case {
    const char* name;
    T accepted;
    bool tagged;
    T tag;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"Default passes everything", T::CannonBall, true, T::Default, true},
      {"Everything accepts any tag", T::Everything, true, T::DestructableWall, true},
      {"matching tag", T::CannonBall, true, T::CannonBall, true},
      {"other tag", T::CannonBall, true, T::DestructableWall, false},
      {"tag Everything needs Everything", T::CannonBall, true, T::Everything, false},
      {"untagged never passes", T::Everything, false, T::Default, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TriggerCourse t;
    auto* relay = t.volume->Add<CustomObjectTypeTrigger>();
    relay->objectTypes = k.accepted;
    int enters = 0;
    relay->OnEnter.Add([&](Collider*) { ++enters; });
    SceneObject* mover = t.Mover(0);
    if (k.tagged) mover->Add<ObjectType>()->type = k.tag;
    t.Pass(mover);
    EXPECT_EQ(enters, k.passes ? 1 : 0);
  }
}

}  // namespace
}  // namespace sky::test
