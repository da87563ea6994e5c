// Events: call order, changes during a raise, gone owners, removal.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

// Log shared by the wired receiver, the Ear components and the raise cases: each call appends one
// line, and a test compares the whole vector, so a wrong order, a missing call and an extra call
// all fail. It outlives a single test, which is why the EventTest constructor and the EventRaise
// body empty it before anything is raised.
std::vector<std::string> g_heard;

class RtSender : public Component {
 public:
  static void Describe(Schema<RtSender>& s) { s.Field("onPing", &RtSender::onPing); }
  Event<int> onPing;
};
SKY_COMPONENT(RtSender)

class RtReceiver : public Component {
 public:
  static void Describe(Schema<RtReceiver>& s) {
    s.Method("Heard", &RtReceiver::Heard);
    s.Method("Tagged", &RtReceiver::Tagged);
  }
  void Heard(int value) { g_heard.push_back("wired Heard " + std::to_string(value)); }
  void Tagged(std::string tag) { g_heard.push_back("wired Tagged " + tag); }
};
SKY_COMPONENT(RtReceiver)

// A listener owner that is a live scene component.
class Ear : public Component {
 public:
  std::string name;
  void Hear(int v) { g_heard.push_back(name + " " + std::to_string(v)); }
  void Other(int v) { g_heard.push_back(name + " other " + std::to_string(v)); }
};

class EventTest : public ::testing::Test {
 protected:
  // Options() is passed straight to world_, so the content folder is known before a test calls
  // LoadSceneNow.
  EventTest() : world_(Options()) {
    g_heard.clear();
    world_.CreateEmptyScene(0, "Test");
  }
  // Static because it runs in the initialiser list, before world_ is built.
  static WorldOptions Options() {
    WorldOptions o;
    o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/runtime";
    return o;
  }
  // Puts the Ear on an object of its own in the scene, so a test can end its life with Destroy.
  // The name is set after Add has returned and is what Hear and Other print.
  Ear* MakeEar(const std::string& name) {
    Ear* e = world_.CreateObject(name)->Add<Ear>();
    e->name = name;
    return e;
  }
  World world_;
};

TEST_F(EventTest, WiredCallsRunFirstThenRuntimeListenersInOrderAdded) {
  ASSERT_TRUE(world_.LoadSceneNow(3));
  auto* sender = world_.FindObject("Sender")->Get<RtSender>();
  ASSERT_NE(sender, nullptr);
  sender->onPing.Add([](int v) { g_heard.push_back("runtime 1 " + std::to_string(v)); });
  sender->onPing.Add([](int v) { g_heard.push_back("runtime 2 " + std::to_string(v)); });
  sender->onPing.Raise(7);
  // Tagged logs "fixed" although 7 was raised, so its argument belongs to the wired call, while
  // Heard receives the raised value.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"wired Heard 7", "wired Tagged fixed", "runtime 1 7",
                                               "runtime 2 7"}));
}

TEST_F(EventTest, WiredCallToADestroyedTargetIsSkipped) {
  ASSERT_TRUE(world_.LoadSceneNow(3));
  auto* sender = world_.FindObject("Sender")->Get<RtSender>();
  world_.Destroy(world_.FindObject("Receiver"));
  // Destroy is carried out at the end of a frame, so one frame has to pass before the target is
  // really gone.
  world_.Frame(1.0 / 60.0);
  sender->onPing.Raise(1);
  // No runtime listener was added here, so an empty log means that no wired call ran.
  EXPECT_TRUE(g_heard.empty());
}

// ---------------------------------------------------------------- raise

struct RaiseCase {
  const char* name;
  // Adds listeners "a", "b", "c" (and whatever the case needs) to ev.
  std::function<void(Event<int>& ev)> setup;
  // The log is cleared between the raises: first is what Raise(1) leaves and second what Raise(2)
  // leaves.
  std::vector<std::string> first, second;  // heard in two raises
};
// GoogleTest calls this to print a parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const RaiseCase& c, std::ostream* os) { *os << c.name; }

void Say(const char* who, int v) { g_heard.push_back(std::string(who) + " " + std::to_string(v)); }

const RaiseCase kRaises[] = {
    {"RemovingALaterListenerSkipsIt",
     [](Event<int>& ev) {
       // The first listener needs the id of one that is added after it. A static can be filled in
       // later, needs no capture and still exists when the event is raised, after setup has
       // returned.
       static ListenerId b;
       ev.Add([&ev](int v) {
         Say("a", v);
         // In raise 1 this takes b away before its turn, giving "a 1", "c 1". Raise 2 calls it
         // again with an id that is already gone, which must change nothing.
         ev.Remove(b);
       });
       b = ev.Add([](int v) { Say("b", v); });
       ev.Add([](int v) { Say("c", v); });
     },
     {"a 1", "c 1"},
     {"a 2", "c 2"}},
    {"RemovingItselfRunsOnce",
     [](Event<int>& ev) {
       // Add returns the id after the lambda has been built, so the listener can't capture its own
       // id by value and reads it from this static.
       static ListenerId a;
       a = ev.Add([&ev](int v) {
         Say("a", v);
         ev.Remove(a);
       });
       ev.Add([](int v) { Say("b", v); });
     },
     {"a 1", "b 1"},
     {"b 2"}},
    {"RemovingAnEarlierListenerKeepsThisRaise",
     [](Event<int>& ev) {
       // This id is known before the second listener is built, so a plain copy in the capture is
       // enough.
       ListenerId a = ev.Add([](int v) { Say("a", v); });
       ev.Add([&ev, a](int v) {
         Say("b", v);
         ev.Remove(a);
       });
     },
     {"a 1", "b 1"},
     {"b 2"}},
    {"RemoveAllDuringARaise",
     [](Event<int>& ev) {
       ev.Add([&ev](int v) {
         Say("a", v);
         // Takes away the running listener as well as b: raise 1 stops after "a 1" and raise 2
         // logs nothing.
         ev.RemoveAllListeners();
       });
       ev.Add([](int v) { Say("b", v); });
     },
     {"a 1"},
     {}},
    {"AddedDuringARaiseWaitsForTheNext",
     [](Event<int>& ev) {
       ev.Add([&ev](int v) {
         Say("a", v);
         // The new listener sits out the raise that added it and comes last in the next one, as
         // "late 2". Without the v == 1 test, raise 2 would add another copy.
         if (v == 1) ev.Add([](int w) { Say("late", w); });
       });
       ev.Add([](int v) { Say("b", v); });
     },
     {"a 1", "b 1"},
     {"a 2", "b 2", "late 2"}},
    {"NestedRaiseWithARemoval",
     [](Event<int>& ev) {
       static ListenerId c;
       ev.Add([&ev](int v) {
         Say("a", v);
         // Limits the nesting to one level: Raise(10) enters this listener again with v = 10,
         // which skips the block. The inner raise logs "a 10", "b 10", then the outer one goes on
         // with "b 1". c was removed first, so neither of them reaches it.
         if (v == 1) {
           ev.Remove(c);
           ev.Raise(10);
         }
       });
       ev.Add([](int v) { Say("b", v); });
       c = ev.Add([](int v) { Say("c", v); });
     },
     {"a 1", "a 10", "b 10", "b 1"},
     {"a 2", "b 2"}},
};

class EventRaise : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(EventRaise, ChangesDuringARaiseAreSafe) {
  // This suite does not use the EventTest fixture, so it has to clear the log itself.
  g_heard.clear();
  Event<int> ev;
  GetParam().setup(ev);
  ev.Raise(1);
  EXPECT_EQ(g_heard, GetParam().first);
  g_heard.clear();
  ev.Raise(2);
  EXPECT_EQ(g_heard, GetParam().second);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EventRaise, ::testing::ValuesIn(kRaises),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- owners

TEST_F(EventTest, ListenerWhoseOwnerWasDestroyedIsSkipped) {
  Ear* gone = MakeEar("gone");
  Ear* kept = MakeEar("kept");
  Event<int> ev;
  ev.Add(gone, &Ear::Hear);
  ev.Add(kept, &Ear::Hear);
  world_.Destroy(&gone->Object());
  world_.Frame(1.0 / 60.0);
  // A new object may take over the freed handle slot; it must not be called.
  MakeEar("newcomer");
  ev.Raise(3);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"kept 3"}));
}

TEST_F(EventTest, RemoveByMemberFunctionMatchesOwnerAndMethod) {
  Ear* a = MakeEar("a");
  Ear* b = MakeEar("b");
  Event<int> ev;
  ev.Add(a, &Ear::Hear);
  ev.Add(a, &Ear::Other);
  ev.Add(b, &Ear::Hear);
  ev.Add(a, &Ear::Hear);  // twice: one Remove takes away the later one
  // The order shows which copy went: losing the later one leaves "a 1" in front, while losing the
  // first would put it after "b 1".
  ev.Remove(a, &Ear::Hear);
  ev.Remove(b, &Ear::Other);  // never added: nothing happens
  ev.Raise(1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"a 1", "a other 1", "b 1"}));
  g_heard.clear();
  ev.Remove(a, &Ear::Hear);
  // The call before this took the last a/Hear pair, so this one finds no match. a/Other and b/Hear
  // stay, which is the count of 2 below.
  ev.Remove(a, &Ear::Hear);
  ev.Raise(2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"a other 2", "b 2"}));
  EXPECT_EQ(ev.ListenerCount(), 2);
}

TEST(EventRemoveAll, RemovesEveryListenerOutsideARaise) {
  Event<int> ev;
  int heard = 0;
  for (int i = 0; i < 4; ++i) ev.Add([&heard](int) { ++heard; });
  ev.RemoveAllListeners();
  EXPECT_EQ(ev.ListenerCount(), 0);
  ev.Raise(1);
  EXPECT_EQ(heard, 0);
}

TEST(EventCopy, CopyKeepsWiredCallsButNotRuntimeListeners) {
  Event<int> ev;
  // A default WiredCall is enough, because the event is not raised and the wired calls are just
  // counted.
  ev.Wired().push_back(WiredCall{});
  ev.Add([](int) {});
  Event<int> copy = ev;
  EXPECT_EQ(copy.Wired().size(), 1u);
  EXPECT_EQ(copy.ListenerCount(), 0);
  EXPECT_EQ(ev.ListenerCount(), 1);
}

}  // namespace
}  // namespace sky
