// Trigger contacts: the Enter, Stay and Exit sequence of a ball passing
// through a volume, colliders leaving while inside, the layer table, and
// what a trigger does not sense.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/world.h"

namespace sky {
namespace {

// Drives worlds a few frames at a time and compares what the colliders' listeners heard. Each
// PtListener appends a line to the shared g_heard, and the tests check those lines for receiver,
// phase, other object and step. A frame can pass without a step: steps count from 0 and, going by
// the checks here, 6 frames hold steps 0 to 4. Because the log is global, a test that goes through
// several cases clears it between them.
constexpr int kDefault = 0, kWalker = 1, kGround = 2, kGhost = 3;

std::vector<std::string> g_heard;

const char* PhaseName(TriggerPhase p) {
  switch (p) {
    case TriggerPhase::Enter:
      return "Enter";
    case TriggerPhase::Stay:
      return "Stay";
    case TriggerPhase::Exit:
      return "Exit";
  }
  return "?";
}

// Writes "Receiver:Phase:Other@step" for every contact its object hears.
class PtListener : public Component {
 public:
  std::function<void(TriggerPhase, Collider*)> reaction;
  void OnTriggerContact(TriggerPhase phase, Collider* other) override {
    // The reaction runs before the line is logged, so anything it set off that was delivered at
    // once would appear in the log ahead of this contact.
    if (reaction) reaction(phase, other);
    g_heard.push_back(fmt::format("{}:{}:{}@{}", Object().name, PhaseName(phase),
                                  other->Object().name, World::Current().GetClock().stepIndex));
  }
};

// Moves its object by `step` in every physics step, before the physics.
class PtMover : public Component {
 public:
  glm::vec3 step{0.25f, 0.0f, 0.0f};
  void OnPhysicsStep() override { GetTransform().Translate(step); }
};

WorldOptions FixtureOptions() {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/physics";
  return o;
}

// Objects made here have a collider and a listener but no Body, so whatever movement a test needs
// has to come from the test or from PtMover.
SceneObject* AddVolume(World& world, const char* name, ColliderShape shape, glm::vec3 position,
                       glm::vec3 size, bool trigger, int layer = kDefault) {
  SceneObject* o = world.CreateObject(name);
  o->layer = layer;
  o->GetTransform().SetPosition(position);
  auto* c = o->Add<Collider>();
  c->shape = shape;
  c->size = size;
  c->isTrigger = trigger;
  o->Add<PtListener>();
  return o;
}

SceneObject* AddZone(World& world, int layer = kDefault) {
  return AddVolume(world, "Zone", ColliderShape::Box, {0, 0, 0}, {2, 2, 2}, true, layer);
}

SceneObject* AddBall(World& world, glm::vec3 position, int layer = kDefault) {
  return AddVolume(world, "Ball", ColliderShape::Sphere, position, {1, 1, 1}, false, layer);
}

class PhysicsTriggers : public ::testing::Test {
 protected:
  void SetUp() override { g_heard.clear(); }
  World world_{FixtureOptions()};
};

TEST_F(PhysicsTriggers, ABallPassingThroughEntersStaysAndLeaves) {
  AddZone(world_);
  // Its edge reaches the zone's face (x = -1) after 7 moves, that is in
  // step 6, and clears the far face after 19 moves, in step 18.
  AddBall(world_, {-3.1f, 0.3f, 0})->Add<PtMover>();
  world_.Frames(30);

  std::vector<std::string> expected;
  // With a radius of 0.5 the ball's front starts at x = -2.6, 1.6 short of the zone: 1.6 / 0.25 =
  // 6.4, so the 7th move, step 6, makes contact. Its back starts 4.6 short of the far face: 18.4
  // moves, so the 19th, step 18, ends it. Within a step the zone is told before the ball.
  for (int step = 6; step <= 18; ++step) {
    const char* phase = step == 6 ? "Enter" : step == 18 ? "Exit" : "Stay";
    expected.push_back(fmt::format("Zone:{}:Ball@{}", phase, step));
    expected.push_back(fmt::format("Ball:{}:Zone@{}", phase, step));
  }
  EXPECT_EQ(g_heard, expected);
}

struct LeaveCase {
  const char* name;
  std::function<void(World&, SceneObject& ball, SceneObject& zone)> leave;
  // Held without step numbers: each heard line is cut after its '@' before comparing.
  std::vector<std::string> heard;  // during the frame of the change
  std::function<void(SceneObject& ball, SceneObject& zone)> comeBack;  // may be empty
};

TEST_F(PhysicsTriggers, LeavingWhileInsideSendsExitToWhatIsStillLive) {
  // Disabling a collider leaves both objects active, so both sides hear the Exit. A ball that is
  // inactive or destroyed hears nothing itself and only the zone is told. The destroyed ball has
  // no way back, since its pointer must not be used again.
  const std::vector<LeaveCase> cases = {
      {"the ball's collider disabled",
       [](World&, SceneObject& ball, SceneObject&) { ball.Get<Collider>()->SetEnabled(false); },
       {"Zone:Exit:Ball@", "Ball:Exit:Zone@"},
       [](SceneObject& ball, SceneObject&) { ball.Get<Collider>()->SetEnabled(true); }},
      {"the trigger disabled",
       [](World&, SceneObject&, SceneObject& zone) { zone.Get<Collider>()->SetEnabled(false); },
       {"Zone:Exit:Ball@", "Ball:Exit:Zone@"},
       [](SceneObject&, SceneObject& zone) { zone.Get<Collider>()->SetEnabled(true); }},
      {"the ball deactivated",
       [](World&, SceneObject& ball, SceneObject&) { ball.SetActive(false); },
       {"Zone:Exit:Ball@"},
       [](SceneObject& ball, SceneObject&) { ball.SetActive(true); }},
      {"the ball destroyed",
       [](World& w, SceneObject& ball, SceneObject&) { w.Destroy(&ball); },
       {"Zone:Exit:Ball@"},
       nullptr},
  };
  for (const LeaveCase& c : cases) {
    World world(FixtureOptions());
    SceneObject* zone = AddZone(world);
    SceneObject* ball = AddBall(world, {0.5f, 0, 0});
    world.Frames(3);
    ASSERT_FALSE(g_heard.empty()) << c.name;
    EXPECT_EQ(g_heard.front().substr(0, 16), "Zone:Enter:Ball@") << c.name;
    g_heard.clear();

    c.leave(world, *ball, *zone);
    world.Frame(0.0);  // no step: only the leaving itself is heard
    for (std::string& line : g_heard) line = line.substr(0, line.find('@') + 1);
    EXPECT_EQ(g_heard, c.heard) << c.name;
    g_heard.clear();
    world.Frames(5);
    EXPECT_TRUE(g_heard.empty()) << c.name << ": nothing more while away";

    if (!c.comeBack) continue;
    c.comeBack(*ball, *zone);
    world.Frames(2);
    ASSERT_FALSE(g_heard.empty()) << c.name;
    EXPECT_EQ(g_heard.front().substr(0, 16), "Zone:Enter:Ball@") << c.name << ": enters again";
    g_heard.clear();
  }
}

TEST_F(PhysicsTriggers, AHandlerThatRemovesAColliderDoesNotCutIntoTheContactItHears) {
  SceneObject* zone = AddZone(world_);
  SceneObject* ball = AddBall(world_, {0.5f, 0, 0});
  // The zone's first listener takes the ball away as soon as it enters;
  // the second one still hears that Enter before the Exit it caused.
  zone->Get<PtListener>()->reaction = [ball](TriggerPhase phase, Collider*) {
    if (phase == TriggerPhase::Enter) ball->SetActive(false);
  };
  zone->Add<PtListener>();
  world_.Frames(3);
  // All four lines carry step 0: the Exit follows within the step of its Enter, once both
  // listeners have heard that. The ball logs nothing, being inactive by then.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"Zone:Enter:Ball@0", "Zone:Enter:Ball@0",
                                               "Zone:Exit:Ball@0", "Zone:Exit:Ball@0"}));
}

struct LayerCase {
  int zoneLayer, ballLayer;
  bool touch;
};

TEST_F(PhysicsTriggers, TheLayerTableDecidesWhoTouches) {
  // Walker and ghost ignore each other whichever of them is the trigger, yet each still touches
  // other layers, so the result belongs to the pair and not to one layer.
  const std::vector<LayerCase> cases = {
      {kWalker, kGhost, false}, {kGhost, kWalker, false}, {kWalker, kGround, true},
      {kGhost, kDefault, true}, {kWalker, kWalker, true},
  };
  for (const LayerCase& c : cases) {
    World world(FixtureOptions());
    AddZone(world, c.zoneLayer);
    AddBall(world, {0.5f, 0, 0}, c.ballLayer);
    g_heard.clear();
    world.Frames(3);
    EXPECT_EQ(!g_heard.empty(), c.touch) << c.zoneLayer << " and " << c.ballLayer;
  }
}

TEST_F(PhysicsTriggers, NeitherOtherTriggersNorTheTriggersOwnObjectAreSensed) {
  SceneObject* zone = AddZone(world_);
  auto* own = zone->Add<Collider>();  // a solid box on the zone's own object
  // This box reaches 0.25 from the centre, while the Mist sphere at 0.8 with radius 0.5 comes no
  // nearer than 0.3. Growing the box to 2 later takes it to 1.0, into the Mist.
  own->size = {0.5f, 0.5f, 0.5f};
  // Inside the zone's volume, clear of its solid box.
  AddVolume(world_, "Mist", ColliderShape::Sphere, {0.8f, 0, 0}, {1, 1, 1}, true);
  world_.Frames(5);
  EXPECT_TRUE(g_heard.empty()) << ::testing::PrintToString(g_heard);
  own->size = {2, 2, 2};
  world_.Frames(2);
  // Five frames used steps 0 to 3, so the grown box is first noticed in step 4. Mist hears it as a
  // contact with Zone because a line names the collider's object, not the collider.
  EXPECT_EQ(g_heard.front(), "Mist:Enter:Zone@4")
      << "a solid on the zone's object is sensed by others";
}

TEST_F(PhysicsTriggers, AFallingBodyIsSensedByThePartThatEnters) {
  AddZone(world_);
  SceneObject* dumbbell = world_.CreateObject("Dumbbell");
  dumbbell->GetTransform().SetPosition({0, 3, 0});
  dumbbell->Add<Body>();
  auto* outside = dumbbell->Add<Collider>();
  outside->shape = ColliderShape::Sphere;
  // Four units to the side, this sphere falls past the zone, whose face is at x = 1, and should
  // not be reported.
  outside->centre = {4, 0, 0};
  auto* inside = dumbbell->Add<Collider>();
  inside->shape = ColliderShape::Sphere;
  // Both listeners add to one list, so the expected order also says who heard first: the zone gets
  // the part that entered, then the dumbbell gets the zone's collider.
  std::vector<Collider*> entered;
  auto* listener = dumbbell->Add<PtListener>();
  Collider* zoneCollider = world_.FindObject("Zone")->Get<Collider>();
  listener->reaction = [&](TriggerPhase phase, Collider* other) {
    if (phase == TriggerPhase::Enter) entered.push_back(other);
  };
  auto* zoneListener = world_.FindObject("Zone")->Get<PtListener>();
  zoneListener->reaction = [&](TriggerPhase phase, Collider* other) {
    if (phase == TriggerPhase::Enter) entered.push_back(other);
  };
  world_.Frames(60);
  EXPECT_EQ(entered, (std::vector<Collider*>{inside, zoneCollider}));
}

// A still pair is remembered between steps rather than tested again; any
// change to either side that ends the overlap without a move through the
// physics must still be seen in the next step.
struct StillCase {
  const char* name;
  std::function<void(SceneObject& tile, SceneObject& zone)> change;
};

TEST_F(PhysicsTriggers, AStillPairHearsStayEveryStepAndNoticesEveryChange) {
  // The tile spans 0.9 to 1.9 in x and y and the zone ends at 1, so they share only a corner 0.1
  // wide. Small changes therefore part them: as a sphere of radius 1 the zone no longer reaches
  // the tile's corner, which is about 1.27 from its centre.
  const std::vector<StillCase> cases = {
      {"the tile moved", [](SceneObject& t, SceneObject&) { t.GetTransform().SetPosition({9, 0, 0}); }},
      {"the tile shrunk", [](SceneObject& t, SceneObject&) { t.Get<Collider>()->size = {0.1f, 0.1f, 0.1f}; }},
      {"the tile's centre moved", [](SceneObject& t, SceneObject&) { t.Get<Collider>()->centre = {9, 0, 0}; }},
      {"the tile scaled down", [](SceneObject& t, SceneObject&) { t.GetTransform().SetLocalScale(glm::vec3(0.05f)); }},
      {"the tile became a trigger", [](SceneObject& t, SceneObject&) { t.Get<Collider>()->isTrigger = true; }},
      {"the zone shrunk", [](SceneObject&, SceneObject& z) { z.Get<Collider>()->size = {0.1f, 0.1f, 0.1f}; }},
      {"the zone turned a sphere", [](SceneObject&, SceneObject& z) { z.Get<Collider>()->shape = ColliderShape::Sphere; }},
      {"the zone moved", [](SceneObject&, SceneObject& z) { z.GetTransform().SetPosition({0, 9, 0}); }},
      {"the zone took a layer that ignores the tile's", [](SceneObject&, SceneObject& z) { z.layer = kGhost; }},
      {"the tile became a sleeping body far off",
       [](SceneObject& t, SceneObject&) {
         // Kinematic, so the new body does not fall and stays where the next line puts it.
         t.Add<Body>()->isKinematic = true;
         t.GetTransform().SetPosition({0, 9, 0});
       }},
  };
  for (const StillCase& c : cases) {
    World world(FixtureOptions());
    SceneObject* zone = AddZone(world);
    // A tile the zone's corner overlaps, as pick-ups overlap the ground.
    SceneObject* tile =
        AddVolume(world, "Tile", ColliderShape::Box, {1.4f, 1.4f, 0}, {1, 1, 1}, false, kWalker);
    g_heard.clear();
    world.Frames(6);
    ASSERT_EQ(g_heard.size(), 10u) << c.name;  // 6 frames hold 5 steps
    // Each step logs the zone's line and then the tile's, so index 8 is the zone's in the fifth
    // step, number 4.
    EXPECT_EQ(g_heard[8], "Zone:Stay:Tile@4") << c.name;
    g_heard.clear();
    c.change(*tile, *zone);
    world.Frames(2);  // the next step
    ASSERT_FALSE(g_heard.empty()) << c.name;
    EXPECT_EQ(g_heard.front(), "Zone:Exit:Tile@5") << c.name;
  }
}

}  // namespace
}  // namespace sky
