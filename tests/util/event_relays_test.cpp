// Event relays: animation events by position and id, and partial events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"
#include "util/animator_event_trigger.h"
#include "util/multi_event_trigger.h"
#include "util/temp_content.h"

namespace sky {
namespace {

// Drives two relays that turn one call into listener events: one picks a record by position or id,
// the other fires each list entry a single time and raises a main event once the list is complete.
// In each fixture Make builds a relay in the fixture's World and adds listeners that write to
// fixture members, so a test triggers the relay and then compares those members. The last test
// uses no fixture: it loads a scene from JSON and follows one call from an id, through the second
// relay, to another object's active state.
class AnimatorEvents : public ::testing::Test {
 protected:
  // Records with these ids; each raise appends its position to `fired`.
  AnimatorEventTrigger* Make(const std::vector<std::string>& ids) {
    auto* relay = world.CreateObject("relay")->Add<AnimatorEventTrigger>();
    relay->events.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      relay->events[i].id = ids[i];
      // `i` is copied into the listener, so a raise reports the record's position and two records
      // with the same id can be told apart.
      relay->events[i].customEvent.Add([this, i] { fired.push_back(static_cast<int>(i)); });
    }
    world.Frames(1);  // started: the id table is filled
    return relay;
  }
  World world;
  std::vector<int> fired;
};

TEST_F(AnimatorEvents, FiresByPositionAndById) {
  AnimatorEventTrigger* relay = Make({"jump", "land", "dunk"});
  relay->FireEventIndex(2);
  relay->FireEventIndex(0);
  relay->FireEventId("land");
  relay->FireEventId("dunk");
  EXPECT_EQ(fired, (std::vector<int>{2, 0, 1, 2}));
}

TEST_F(AnimatorEvents, IgnoresUnknownPositionsAndIds) {
  log::Recorder recorder;
  AnimatorEventTrigger* relay = Make({"jump", "land"});
  relay->FireEventIndex(2);  // the list length
  relay->FireEventIndex(-1);
  relay->FireEventId("fly");
  relay->FireEventId("");
  EXPECT_TRUE(fired.empty());
  // An unknown id or position is a normal case for the relay, so it is ignored without an error in
  // the log.
  EXPECT_EQ(recorder.Count(LogLevel::Error), 0);
}

TEST_F(AnimatorEvents, RepeatedIdKeepsTheFirstAndTheRest) {
  // Has to exist before Make, because the repeat is reported while the relay starts in Make's
  // frame.
  log::Recorder recorder;
  AnimatorEventTrigger* relay = Make({"hit", "hit", "end"});
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "share the id \"hit\""));
  relay->FireEventId("hit");
  relay->FireEventId("end");  // records after the repeat are still known
  relay->FireEventIndex(1);   // and the repeat itself fires by position
  EXPECT_EQ(fired, (std::vector<int>{0, 2, 1}));
}

class MultiEvents : public ::testing::Test {
 protected:
  // The listeners index the fixture's shared `partial`, which each call sizes anew. After a second
  // Make, trigger the earlier relay only at positions the new `partial` also has. `main` is not
  // set back here.
  MultiEventTrigger* Make(size_t count) {
    auto* multi = world.CreateObject("multi")->Add<MultiEventTrigger>();
    multi->events.resize(count);
    partial.assign(count, 0);
    for (size_t i = 0; i < count; ++i) multi->events[i].Add([this, i] { ++partial[i]; });
    multi->mainEvent.Add([this] { ++main; });
    return multi;
  }
  World world;
  std::vector<int> partial;
  int main = 0;
};

TEST_F(MultiEvents, EachPartialFiresOnceAndTheLastOneCompletes) {
  MultiEventTrigger* multi = Make(3);
  const std::vector<int> order = {2, 0, 2, 1};
  // 2 and 0 leave entry 1 open, the second 2 adds nothing, and 1 completes the set.
  const std::vector<int> mainAfter = {0, 0, 0, 1};
  for (size_t step = 0; step < order.size(); ++step) {
    multi->TriggerEvent(order[step]);
    EXPECT_EQ(main, mainAfter[step]) << "after TriggerEvent(" << order[step] << ")";
  }
  EXPECT_EQ(partial, (std::vector<int>{1, 1, 1}));
  // Holds positions in the order they first fired, without the repeated 2.
  EXPECT_EQ(multi->triggeredEvents, (std::vector<int>{2, 0, 1}));
  // There is no reset: nothing fires again.
  for (int i = 0; i < 3; ++i) multi->TriggerEvent(i);
  EXPECT_EQ(partial, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(main, 1);
}

TEST_F(MultiEvents, OutOfRangeAndEmptyListsDoNothing) {
  MultiEventTrigger* empty = Make(0);
  empty->TriggerEvent(0);
  empty->TriggerEvent(-1);
  EXPECT_EQ(main, 0);

  MultiEventTrigger* two = Make(2);
  two->TriggerEvent(2);
  two->TriggerEvent(-1);
  EXPECT_EQ(partial, (std::vector<int>{0, 0}));
  EXPECT_TRUE(two->triggeredEvents.empty());
}

TEST_F(MultiEvents, EntriesWiredAlikeStillCountSeparately) {
  // Used here only for the listener on mainEvent; the entries are added below with a listener of
  // their own, so `partial` stays empty.
  MultiEventTrigger* multi = Make(0);
  int door = 0;
  multi->events.resize(2);
  for (auto& e : multi->events) e.Add([&door] { ++door; });
  multi->TriggerEvent(0);
  multi->TriggerEvent(1);
  EXPECT_EQ(door, 2);
  EXPECT_EQ(main, 1);
}

TEST_F(MultiEvents, ListenerThatFiresAgainDoesNotRecurse) {
  MultiEventTrigger* multi = Make(2);
  // Entry 0 must count as triggered before its listeners run, or the nested TriggerEvent(0) would
  // call itself without end. The nested TriggerEvent(1) completes the set inside the outer call,
  // and the outer call must not raise mainEvent a second time.
  multi->events[0].Add([multi] {
    multi->TriggerEvent(0);
    multi->TriggerEvent(1);
  });
  multi->TriggerEvent(0);
  EXPECT_EQ(partial, (std::vector<int>{1, 1}));
  EXPECT_EQ(main, 1);
}

// The relays wired in scene data: an animation event that completes a set.
TEST(EventRelaysContent, WiredRelaysChainThroughSceneData) {
  // The two entries of the gate are empty lists: an entry without listeners still counts towards
  // completion.
  const std::string scene = R"({"objects": [
    {"id": "anim", "components": [{"type": "AnimatorEventTrigger", "events": [
      {"id": "swish", "customEvent": [
        {"target": "gate", "component": "MultiEventTrigger", "method": "TriggerEvent", "args": [1]}]}]}]},
    {"id": "gate", "components": [{"type": "MultiEventTrigger",
      "events": [[], []],
      "mainEvent": [{"target": "lamp", "method": "SetActive", "args": [false]}]}]},
    {"id": "lamp", "name": "Lamp"}
  ]})";
  test_support::FixtureContent content("relays", scene);
  World world(WorldOptions{content.dir});
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
  world.Frames(1);
  auto* anim = world.FindInScenes<AnimatorEventTrigger>();
  auto* gate = world.FindInScenes<MultiEventTrigger>();
  SceneObject* lamp = world.FindObject("Lamp");
  ASSERT_TRUE(anim && gate && lamp);

  anim->FireEventId("swish");
  EXPECT_EQ(gate->triggeredEvents, std::vector<int>{1});
  // One of two entries has fired, so mainEvent has not yet switched the lamp off.
  EXPECT_TRUE(lamp->ActiveSelf());
  gate->TriggerEvent(0);
  EXPECT_FALSE(lamp->ActiveSelf());
}

}  // namespace
}  // namespace sky
