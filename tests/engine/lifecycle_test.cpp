// The order of lifecycle hooks, from waking to deferred destruction.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

// Log shared by all recorders: hooks append "Label.Hook", and cases and helpers add markers such
// as "frame" or "ref live" between them. HooksRunInOrder empties it, runs one case from the table
// in a new world and compares the whole log, so a hook that is missing, repeated or out of place
// fails the case.
std::vector<std::string> g_log;
bool g_frameHooks = false;  // also record OnPhysicsStep, OnFrame, OnLateFrame

// Writes "Label.Hook" for every hook it receives, then runs the action the
// case gave it for that hook.
class RtLifeRecorder : public Component {
 public:
  RtLifeRecorder() = default;
  // Make and the cases pass the label here. Objects from a scene file get theirs through the field
  // in Describe.
  explicit RtLifeRecorder(std::string l) : label(std::move(l)) {}
  static void Describe(Schema<RtLifeRecorder>& s) { s.Field("label", &RtLifeRecorder::label); }

  std::string label;
  // Actions a case may set. They run after the hook has been noted, so the log shows the hook
  // first and then what the action caused.
  std::function<void(RtLifeRecorder&)> atBegin, atStep, atFrame;

  void OnWake() override { Note("OnWake"); }
  void OnEnabled() override { Note("OnEnabled"); }
  void OnDisabled() override { Note("OnDisabled"); }
  void OnBegin() override {
    Note("OnBegin");
    RunOnce(atBegin);
  }
  void OnPhysicsStep() override {
    if (g_frameHooks) Note("OnPhysicsStep");
    // The action runs even while g_frameHooks keeps the hook itself out of the log.
    RunOnce(atStep);
  }
  void OnFrame() override {
    if (g_frameHooks) Note("OnFrame");
    RunOnce(atFrame);
  }
  void OnLateFrame() override {
    if (g_frameHooks) Note("OnLateFrame");
  }
  void OnDestroyed() override { Note("OnDestroyed"); }

 private:
  void Note(const char* hook) { g_log.push_back(label + "." + hook); }
  void RunOnce(std::function<void(RtLifeRecorder&)>& action) {
    if (!action) return;
    // The action is moved out and the member emptied before the call, so it can't run a second
    // time in a later frame. A moved-from std::function is not sure to be empty, hence the
    // assignment of nullptr.
    auto run = std::move(action);
    action = nullptr;
    run(*this);
  }
};
SKY_COMPONENT(RtLifeRecorder)

// One frame of exactly one physics step, marked in the log.
void Step(World& w) {
  g_log.push_back("frame");
  // The frame is as long as one physics step. In the logs steps come first, then OnBegin, OnFrame
  // and OnLateFrame, and a component that has not begun gets no step.
  w.Frame(kPhysicsStep);
}

RtLifeRecorder* Make(World& w, const std::string& name, SceneObject* parent = nullptr,
                     bool active = true) {
  SceneObject* o = w.CreateObject(name, parent);
  // Has to come before Add: on an inactive object the recorder is added without being woken, and
  // OnWake waits until the object is activated.
  o->SetActive(active);
  return o->Add<RtLifeRecorder>(name);
}

struct LifeCase {
  const char* name;
  bool frameHooks;
  std::function<void(World&)> run;
  // The complete log, markers included.
  std::vector<std::string> expected;
};
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

const LifeCase kCases[] = {
    {"SceneWakesParentsBeforeChildrenInDocumentOrder",
     false,
     [](World& w) {
       // If the load fails, ASSERT_TRUE leaves this lambda and not the test, which still goes on
       // to compare the log. Waking and enabling alternate per component while the scene loads;
       // OnBegin waits for the first frame. Qoff is woken but neither enabled nor begun.
       ASSERT_TRUE(w.LoadSceneNow(0));
       Step(w);
     },
     {"P.OnWake", "P.OnEnabled", "A.OnWake", "A.OnEnabled", "A1.OnWake", "A1.OnEnabled", "B.OnWake",
      "B.OnEnabled", "Q.OnWake", "Q.OnEnabled", "Qoff.OnWake", "frame", "P.OnBegin", "A.OnBegin",
      "A1.OnBegin", "B.OnBegin", "Q.OnBegin"}},

    {"ActivatedInOnFrameBeginsNextFrame",
     true,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       RtLifeRecorder* y = Make(w, "Y", nullptr, false);
       // Y wakes at once, inside X.OnFrame, but this frame's OnBegin calls are over. In the next
       // frame it begins after the physics step, so X alone gets that step.
       x->atFrame = [y](RtLifeRecorder&) { y->Object().SetActive(true); };
       Step(w);
       Step(w);
     },
     {"X.OnWake", "X.OnEnabled", "frame", "X.OnBegin", "X.OnFrame", "Y.OnWake", "Y.OnEnabled",
      "X.OnLateFrame", "frame", "X.OnPhysicsStep", "Y.OnBegin", "X.OnFrame", "Y.OnFrame",
      "X.OnLateFrame", "Y.OnLateFrame"}},

    {"ActivatedInPhysicsStepBeginsSameFrame",
     true,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       RtLifeRecorder* y = Make(w, "Y", nullptr, false);
       Step(w);
       // Set after the first frame, so it runs in the second one's physics step. OnBegin calls
       // come after the steps, so Y still begins and gets its OnFrame in that same frame.
       x->atStep = [y](RtLifeRecorder&) { y->Object().SetActive(true); };
       Step(w);
     },
     {"X.OnWake", "X.OnEnabled", "frame", "X.OnBegin", "X.OnFrame", "X.OnLateFrame", "frame",
      "X.OnPhysicsStep", "Y.OnWake", "Y.OnEnabled", "Y.OnBegin", "X.OnFrame", "Y.OnFrame",
      "X.OnLateFrame", "Y.OnLateFrame"}},

    {"AddedDuringOnBeginBeginsSameFrame",
     true,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       // Z joins the same object while the OnBegin calls are under way and is still picked up by
       // them, before any OnFrame runs.
       x->atBegin = [](RtLifeRecorder& self) { self.Object().Add<RtLifeRecorder>("Z"); };
       Step(w);
     },
     {"X.OnWake", "X.OnEnabled", "frame", "X.OnBegin", "Z.OnWake", "Z.OnEnabled", "Z.OnBegin",
      "X.OnFrame", "Z.OnFrame", "X.OnLateFrame", "Z.OnLateFrame"}},

    {"DisableStopsHooksAndEnableDoesNotWakeOrBeginAgain",
     true,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       Step(w);
       // OnDisabled is called right here, ahead of the "frame" marker, and the frame that follows
       // logs no hook at all.
       x->SetEnabled(false);
       Step(w);
       x->SetEnabled(true);
       Step(w);
     },
     {"X.OnWake", "X.OnEnabled", "frame", "X.OnBegin", "X.OnFrame", "X.OnLateFrame", "X.OnDisabled",
      "frame", "X.OnEnabled", "frame", "X.OnPhysicsStep", "X.OnFrame", "X.OnLateFrame"}},

    {"DisabledBeforeItsFirstFrameBeginsOnceEnabled",
     false,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       // Waking and enabling have already happened in Make. OnBegin is held back through the
       // disabled frame and comes in the first frame after X is enabled again.
       x->SetEnabled(false);
       Step(w);
       x->SetEnabled(true);
       Step(w);
     },
     {"X.OnWake", "X.OnEnabled", "X.OnDisabled", "frame", "X.OnEnabled", "frame", "X.OnBegin"}},

    {"SetActiveFalseOnParentDisablesTheSubtree",
     false,
     [](World& w) {
       RtLifeRecorder* p = Make(w, "P");
       Make(w, "C", &p->Object());
       // D is inactive by itself, so switching the parent off and on again does not wake it and it
       // has no line in the log.
       Make(w, "D", &p->Object(), false);
       Step(w);
       p->Object().SetActive(false);
       Step(w);
       // P and C are enabled again without a second OnBegin, as both began in the first frame.
       p->Object().SetActive(true);
       Step(w);
     },
     {"P.OnWake", "P.OnEnabled", "C.OnWake", "C.OnEnabled", "frame", "P.OnBegin", "C.OnBegin",
      "P.OnDisabled", "C.OnDisabled", "frame", "P.OnEnabled", "C.OnEnabled", "frame"}},

    {"DestroyRunsHooksToTheEndOfTheFrame",
     true,
     [](World& w) {
       RtLifeRecorder* x = Make(w, "X");
       RtLifeRecorder* y = Make(w, "Y");
       // The lambda holds a copy of this reference instead of the raw pointer, because a Ref can
       // be asked whether its target still exists.
       Ref<RtLifeRecorder> ref = y;
       Step(w);
       x->atFrame = [ref](RtLifeRecorder&) {
         // Only asks for the destruction: the reference is still live on the next line, and Y gets
         // its OnFrame and OnLateFrame before OnDisabled and OnDestroyed.
         World::Current().Destroy(&ref->Object());
         g_log.push_back(ref ? "ref live" : "ref empty");
       };
       Step(w);
       g_log.push_back(ref ? "ref live" : "ref empty");
     },
     {"X.OnWake",      "X.OnEnabled", "Y.OnWake",        "Y.OnEnabled",     "frame",
      "X.OnBegin",     "Y.OnBegin",   "X.OnFrame",       "Y.OnFrame",       "X.OnLateFrame",
      "Y.OnLateFrame", "frame",       "X.OnPhysicsStep", "Y.OnPhysicsStep", "X.OnFrame",
      "ref live",      "Y.OnFrame",   "X.OnLateFrame",   "Y.OnLateFrame",   "Y.OnDisabled",
      "Y.OnDestroyed", "ref empty"}},

    {"DestroyingAParentTearsDownChildrenBeforeItself",
     false,
     [](World& w) {
       RtLifeRecorder* p = Make(w, "P");
       Make(w, "C", &p->Object());
       Make(w, "D", &p->Object(), false);  // never woken: no hooks at all
       Step(w);
       // Asked between frames, it still waits for the end of the next one. OnDisabled then goes
       // from parent to child, P before C, and OnDestroyed from child to parent, C before P.
       w.Destroy(&p->Object());
       g_log.push_back("destroy asked");
       Step(w);
     },
     {"P.OnWake", "P.OnEnabled", "C.OnWake", "C.OnEnabled", "frame", "P.OnBegin", "C.OnBegin",
      "destroy asked", "frame", "P.OnDisabled", "C.OnDisabled", "C.OnDestroyed", "P.OnDestroyed"}},
};

class LifecycleOrder : public ::testing::TestWithParam<LifeCase> {};

TEST_P(LifecycleOrder, HooksRunInOrder) {
  const LifeCase& c = GetParam();
  g_log.clear();
  g_frameHooks = c.frameHooks;
  {
    // The inner block ends the world's life before the flag is reset.
    WorldOptions options;
    options.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/runtime";
    World world(options);
    world.CreateEmptyScene(0, "Test");
    c.run(world);
    // Compared while the world still exists, so that nothing its teardown may log can get into the
    // result.
    EXPECT_EQ(g_log, c.expected);
  }
  g_frameHooks = false;
}

INSTANTIATE_TEST_SUITE_P(Table, LifecycleOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sky
