// The content loader: values of every kind, templates with overrides,
// references across template namespaces and wired events; and the exact
// error that each kind of bad content gives.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/content/content_library.h"
#include "engine/content/scene_build_impl.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
// The codes have gaps, so a loader that confused a name's position with its code would be caught:
// Sleepy is third in the list but has code 7.
enum class LdMood { Calm = 0, Angry = 3, Sleepy = 7 };
// Each colour is one bit, so a list of names can be combined into one value: Red and Green give 1
// | 4 = 5.
enum class LdColours { Red = 1, Blue = 2, Green = 4 };
}  // namespace sky
// With false the field takes a single name, as mood does. With true it takes a list of names whose
// codes are combined, as flags does.
SKY_ENUM(sky::LdMood, false, {{"Calm", 0}, {"Angry", 3}, {"Sleepy", 7}})
SKY_ENUM(sky::LdColours, true, {{"Red", 1}, {"Blue", 2}, {"Green", 4}})

namespace sky {
namespace {

namespace fs = std::filesystem;

// A plain struct with a Describe of its own, used both as a list entry and as a nested record.
struct LdStep {
  float at = 0.0f;
  std::string label;
  LdMood mood = LdMood::Calm;
  static void Describe(Schema<LdStep>& s) {
    s.Field("at", &LdStep::at);
    s.Field("label", &LdStep::label);
    s.Field("mood", &LdStep::mood);
  }
};

// Nests a record in a record, so that error pointers such as record/step/lable get tested at
// depth.
struct LdRecord {
  int level = 1;
  LdStep step;
  static void Describe(Schema<LdRecord>& s) {
    s.Field("level", &LdRecord::level);
    s.Field("step", &LdRecord::step);
  }
};

// One field of every kind, and methods that record how they were called.
class LdProbe : public Component {
 public:
  bool flag = false;
  int count = 0;
  float power = 1.0f;
  float share = 0.0f;
  std::string label;
  glm::vec2 range{0.0f, 1.0f};
  glm::vec3 offset{0.0f};
  Colour tint{1.0f};
  LayerMask mask;
  LdMood mood = LdMood::Calm;
  LdColours flags{};
  Ref<SceneObject> target;
  Ref<LdProbe> peer;
  std::vector<LdStep> steps;
  LdRecord record;
  std::vector<int> numbers;
  // This event passes no value, so a wired method that needs one must be given it in the call's
  // args. Wiring Add without args is one of the error cases.
  Event<> onPing;
  Event<int> onScore;

  // Neither this log nor aimed is described in the schema, so they are not fields of the content.
  // The methods below fill them and the tests read them.
  std::vector<std::string> calls;
  Ref<SceneObject> aimed;

  static void Describe(Schema<LdProbe>& s) {
    // The order of these Field calls is visible to the tests: the message for an unknown field
    // lists the names in this order. Adding, renaming or moving a field means updating that
    // expected text too.
    s.Field("flag", &LdProbe::flag);
    s.Field("count", &LdProbe::count);
    s.Field("power", &LdProbe::power).Positive();
    // The default 0 lies within the range, so a probe that leaves share out loads without an
    // error.
    s.Field("share", &LdProbe::share).Range(0.0f, 1.0f);
    s.Field("label", &LdProbe::label);
    s.Field("range", &LdProbe::range);
    s.Field("offset", &LdProbe::offset);
    s.Field("tint", &LdProbe::tint);
    s.Field("mask", &LdProbe::mask);
    s.Field("mood", &LdProbe::mood);
    s.Field("flags", &LdProbe::flags);
    s.Field("target", &LdProbe::target);
    s.Field("peer", &LdProbe::peer);
    s.Field("steps", &LdProbe::steps);
    s.Field("record", &LdProbe::record);
    s.Field("numbers", &LdProbe::numbers);
    s.Field("onPing", &LdProbe::onPing);
    s.Field("onScore", &LdProbe::onScore);
    s.Method("Ping", &LdProbe::Ping);
    s.Method("Say", &LdProbe::Say);
    s.Method("Add", &LdProbe::Add);
    s.Method("Aim", &LdProbe::Aim);
    // This check sees the whole component, which a rule on one field cannot do. Equal values pass,
    // and [5, 1] is reported. The name given to report becomes the end of the error's pointer,
    // here /range.
    s.Validate([](const LdProbe& p, const auto& report) {
      if (p.range.x > p.range.y) report("range", "expected the smaller value first");
    });
  }
  void Ping() { calls.push_back("Ping"); }
  void Say(std::string text) { calls.push_back("Say:" + text); }
  void Add(int n) { calls.push_back(fmt::format("Add:{}", n)); }
  // Takes a reference, so the wired argument has to be resolved to an object before the call.
  void Aim(Ref<SceneObject> at) { aimed = at; }
};
SKY_COMPONENT(LdProbe)

// A list that must not be left empty, even when it is not written.
class LdStrict : public Component {
 public:
  std::vector<float> points;
  // The default is an empty list, so a component that never mentions points still breaks the
  // minimum of 1 and is reported at /points.
  static void Describe(Schema<LdStrict>& s) { s.Field("points", &LdStrict::points).MinCount(1); }
};
SKY_COMPONENT(LdStrict)

// A reference the component uses without a test: the content must set it.
class LdNeedy : public Component {
 public:
  Ref<SceneObject> anchor;
  // Leaving the key out and writing null give the same error. A template may leave the reference
  // open as long as the instance sets it, so the requirement is judged after the overrides.
  static void Describe(Schema<LdNeedy>& s) { s.Field("anchor", &LdNeedy::anchor).Required(); }
};
SKY_COMPONENT(LdNeedy)

const fs::path kFixture = SKYHOOP_SOURCE_DIR "/tests/fixtures/content";

// ---------------------------------------------------------------- good content

class LoadedScene : public ::testing::Test {
 protected:
  // Begins the first scene of the build list and builds it in the constructor, so every test
  // starts from a finished load. Nothing is asserted here, so errors stay in build_ for
  // LoadsWithoutErrors to show.
  LoadedScene() : world_(Options()) {
    build_ = world_.Content().BeginScene(0);
    // Finish may follow only a Step that returned true. There is no loop around Step, so the
    // fixture relies on this one call getting through the whole scene.
    if (!build_->Failed() && build_->Step(1 << 30)) build_->Finish();
    // Ownership of the root objects moves into roots_. The pointers found through Ids() stay
    // usable only as long as roots_ keeps the objects alive.
    roots_ = build_->TakeRoots();
  }
  // Static because it runs in the initialiser of world_, before the rest of the fixture has been
  // constructed.
  static WorldOptions Options() {
    WorldOptions o;
    o.contentDir = kFixture.string();
    return o;
  }
  // Objects inside an instance are looked up by a joined id such as "p1/spring". An unknown id
  // gives null and not a failure, so callers assert first.
  SceneObject* Object(const std::string& id) const {
    auto it = build_->Ids().find(id);
    return it == build_->Ids().end() ? nullptr : it->second;
  }
  // Gives null when the object is missing, so that a test can assert on a single pointer.
  LdProbe* Probe(const std::string& id) const {
    SceneObject* o = Object(id);
    return o ? o->Get<LdProbe>() : nullptr;
  }

  // Members are destroyed in reverse order, so the objects go first, then the build, and the world
  // last. Keep world_ declared before the other two.
  World world_;
  std::unique_ptr<SceneBuild> build_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

TEST_F(LoadedScene, LoadsWithoutErrors) {
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty error list.
  ASSERT_FALSE(build_->Failed()) << build_->Errors().front().Text();
  EXPECT_EQ(roots_.size(), 5u);
}

TEST_F(LoadedScene, ValuesOfEveryKindAreRead) {
  const LdProbe* p = Probe("hero");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->power, 2.5f);
  EXPECT_EQ(p->label, "hero");
  EXPECT_EQ(p->range, glm::vec2(1.0f, 4.0f));
  EXPECT_EQ(p->offset, glm::vec3(0.5f, -1.0f, 2.0f));
  EXPECT_EQ(p->tint, Colour(1.0f, 0.5f, 0.25f, 1.0f));  // alpha defaults to 1
  // The mask holds one bit per layer number, so layers 1 and 3 give 2 | 8 = 10.
  EXPECT_EQ(p->mask.bits, (1u << 1) | (1u << 3));      // Player, Water
  EXPECT_EQ(p->mood, LdMood::Angry);                   // by name
  EXPECT_EQ(static_cast<int>(p->flags), 1 | 4);        // Red, Green
  ASSERT_EQ(p->steps.size(), 2u);
  EXPECT_EQ(p->steps[0].mood, LdMood::Sleepy);  // by code
  EXPECT_EQ(p->steps[0].label, "first");
  EXPECT_FLOAT_EQ(p->steps[1].at, 1.0f);
  EXPECT_EQ(p->record.level, 3);
  EXPECT_EQ(p->record.step.label, "deep");
  // The record in the scene gives its step a label but no time, which shows that a partly written
  // record is filled in and not rejected.
  EXPECT_FLOAT_EQ(p->record.step.at, 0.0f);  // unwritten fields keep their defaults
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));

  const SceneObject& hero = p->Object();
  EXPECT_EQ(hero.tag, "Player");
  EXPECT_EQ(hero.layer, 1);
  EXPECT_EQ(hero.GetTransform().LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_NEAR(hero.GetTransform().LocalEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(hero.GetTransform().LocalScale(), glm::vec3(2.0f));

  const LdProbe* lamp = Probe("lamp");
  ASSERT_TRUE(lamp);
  // 42 matches no enumerator, so the comparison is made on the integer. An unknown name is an
  // error, as the "Happy" case below shows, but a number is taken as it stands.
  EXPECT_EQ(static_cast<int>(lamp->mood), 42);  // a stored code is kept, known or not
  EXPECT_FALSE(lamp->Enabled());
}

TEST_F(LoadedScene, TemplateInstancesTakeTheirOverrides) {
  // An id inside an instance is the instance's id, a slash and the template's own id. Nesting
  // repeats this: r1/inner/spring is the spring of the instance "inner" within the instance r1.
  ASSERT_TRUE(Object("p1") && Object("p2") && Object("r1/inner/spring"));
  EXPECT_EQ(Object("p1")->name, "PadOne");
  EXPECT_EQ(Object("p1")->GetTransform().LocalPosition(), glm::vec3(40.0f, 0.0f, 0.0f));
  EXPECT_EQ(Object("p1")->layer, 2);
  EXPECT_FLOAT_EQ(Probe("p1")->power, 22.0f);
  EXPECT_EQ(Probe("p1/spring")->label, "coiled");
  // The other instance has the template as written.
  EXPECT_EQ(Object("p2")->name, "Pad");
  // p1 was moved to x = 40, so a zero position here shows that overrides are applied to the
  // instance and do not leak into the shared template. The power values, 22 against 10, show the
  // same.
  EXPECT_EQ(Object("p2")->GetTransform().LocalPosition(), glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(Probe("p2")->power, 10.0f);
  EXPECT_EQ(Probe("p2/spring")->label, "spring");
  // An instance inside a template, with the outer template's override.
  EXPECT_FLOAT_EQ(Probe("r1/inner")->power, 5.0f);
}

// p1 and p2 come from one template, so the same written id has to lead to a different object in
// each. An id not found inside the instance is looked up in the scene, which is how p1/spring
// reaches hero.
TEST_F(LoadedScene, ReferencesResolveInTheirOwnNamespaceFirst) {
  struct Case {
    std::string from;
    const SceneObject* target;
    const SceneObject* expected;
  };
  const std::vector<Case> cases = {
      {"p1: child by its template id", Probe("p1")->target.Get(), Object("p1/spring")},
      {"p1/spring: the instance root by its template id", Probe("p1/spring")->target.Get(), Object("p1")},
      {"p2/spring: its own instance's root", Probe("p2/spring")->target.Get(), Object("p2")},
      {"r1/inner/spring: the nested root", Probe("r1/inner/spring")->target.Get(), Object("r1/inner")},
      {"p1/spring: a scene object from inside", &Probe("p1/spring")->peer->Object(), Object("hero")},
      {"hero: into an instance by full id", Probe("hero")->target.Get(), Object("p1/spring")},
      {"hero: a component of an instance root", &Probe("hero")->peer->Object(), Object("p2")},
  };
  for (const Case& c : cases) {
    // The expected object is tested first, because a missing object and an unresolved reference
    // would both be null and would compare equal.
    ASSERT_TRUE(c.expected) << c.from;
    EXPECT_EQ(c.target, c.expected) << c.from;
  }
}

TEST_F(LoadedScene, WiredEventsCallMethodsWithAuthoredOrEventArguments) {
  LdProbe* hero = Probe("hero");
  ASSERT_TRUE(hero && Object("lamp"));
  // One raise runs four kinds of call on different objects: a method with a written text, a method
  // without parameters, switching an object off, and a method that takes a reference.
  hero->onPing.Raise();
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"Say:hi"}));
  EXPECT_EQ(Probe("p1/spring")->calls, (std::vector<std::string>{"Ping"}));
  EXPECT_FALSE(Object("lamp")->ActiveSelf());
  EXPECT_EQ(hero->aimed.Get(), Object("lamp"));

  // Drops the "Say:hi" of the first raise, so that the next comparison sees only the calls made by
  // onScore.
  hero->calls.clear();
  hero->onScore.Raise(3);
  // Add is wired twice. The call without args receives the event's 3, the other keeps its written
  // 5, and they run in this order.
  EXPECT_EQ(hero->calls, (std::vector<std::string>{"Add:3", "Add:5"}));
}

// ---------------------------------------------------------------- bad content

struct BadCase {
  std::string what;
  std::vector<std::pair<std::string, std::string>> files;  // written over a copy of the fixture
  // The list is compared as a whole, so the order counts, and an empty list means that the content
  // must load without errors.
  std::vector<std::string> errors;                         // exact, with paths relative to it
  int buildIndex = -1;                                     // -1: load scenes/case.json
};

// The text is inserted as it is, without any check, so that cases can pass in objects that are
// wrong. Several objects are given as one comma-separated string.
std::string SceneWith(const std::string& objects) { return "{\"objects\": [" + objects + "]}"; }
// The pad template refers to a "hero" of the scene.
std::string WithHero(const std::string& objects) {
  // The hero takes index 0, so the objects passed in start at /objects/1. That is why the second
  // "p" of the duplicate case is reported at /objects/2. The hero carries an LdProbe because the
  // pad's reference asks for that component and not just for the object.
  return SceneWith("{\"id\": \"hero\", \"components\": [{\"type\": \"LdProbe\"}]}, " + objects);
}
// Puts the fields into the first component of the first object, so their errors start with
// /objects/0/components/0/. The object has the id "a", which lets a wired event target its own
// object.
std::string ProbeWith(const std::string& fields) {
  return SceneWith("{\"id\": \"a\", \"components\": [{\"type\": \"LdProbe\", " + fields + "}]}");
}

// Loads one case from a fresh copy of the fixture and returns its error texts with the temporary
// path cut out, so that they can be compared with fixed strings.
std::vector<std::string> LoadErrors(const BadCase& c) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_content_{}", getpid());
  fs::remove_all(dir);
  fs::copy(kFixture, dir, fs::copy_options::recursive);
  // Files are written over the copy one by one. Unlike in the check tests, an empty text would
  // write an empty file here and not remove one.
  for (const auto& [name, text] : c.files) std::ofstream(dir / name, std::ios::trunc) << text;
  // Declared outside the inner block so that the texts outlive the world and the build, which are
  // gone before the directory is removed.
  std::vector<std::string> out;
  {
    WorldOptions wo;
    wo.contentDir = dir.string();
    World world(wo);
    // A case that breaks build.json or layers.json starts from a build index, so that the build
    // list is used. The others load scenes/case.json directly, which needs no entry in that list.
    auto build = c.buildIndex >= 0 ? world.Content().BeginScene(c.buildIndex)
                                   : world.Content().BeginFile((dir / "scenes" / "case.json").string());
    // Beginning the scene can already fail, for example on invalid JSON, and Step is then skipped.
    // Errors from the beginning and from the building are read from the same list below.
    if (!build->Failed() && build->Step(1 << 30)) build->Finish();
    const std::string prefix = dir.string() + "/";
    for (const ContentError& e : build->Errors()) {
      std::string text = e.Text();
      // The path is removed wherever it occurs, not just at the front, because a message can quote
      // a second file: the unknown template case names templates/ghost.json inside its brackets.
      for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
      out.push_back(text);
    }
  }
  fs::remove_all(dir);
  return out;
}

TEST(ContentErrors, EachKindOfBadContentGivesItsError) {
  const std::string kCase = "scenes/case.json";
  // Prefix for the cases made with ProbeWith, and for others whose faulty component is the first
  // one of the first object.
  const std::string at = "scenes/case.json: /objects/0/components/0/";
  // Pointers follow JSON Pointer, where a slash inside a key is written ~1, so the key "nope/name"
  // appears as nope~1name. One load can report several problems, as the field check case does. For
  // overrides the expected order puts the instance root before its children: transform.scale comes
  // first although the spring's key is written before it.
  const std::vector<BadCase> cases = {
      {"invalid JSON",
       {{kCase, "{\"objects\": [\n  {\"id\": \"a\"}\n  {\"id\": \"b\"}\n]}\n"}},
       {"scenes/case.json: invalid JSON at line 3, column 3: syntax error while parsing array - unexpected '{'; "
        "expected ']'"}},
      {"number too large", {{kCase, SceneWith("{\"transform\": {\"position\": [1e999, 0, 0]}}")}},
       {"scenes/case.json: invalid JSON: number overflow parsing '1e999'"}},
      {"not a scene", {{kCase, "[]"}}, {"scenes/case.json: expected an object with an \"objects\" list"}},
      {"nested past the limit",
       {{kCase, "{\"objects\": [], \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}"}},
       {"scenes/case.json: /deep" + [] {
          // Builds the place where the limit is passed. The scene object is level 1 and the list
          // at /deep is level 2, so 254 further steps reach level 256 and the 255th step enters
          // level 257, the first one refused. The neighbouring case with 255 brackets ends exactly
          // at level 256 and is read.
          std::string p;
          for (int i = 0; i < 255; ++i) p += "/0";
          return p;
        }() + ": nested deeper than 256 levels"}},
      {"nested to the limit is read",
       {{kCase, "{\"objects\": [], \"deep\": " + std::string(255, '[') + std::string(255, ']') + "}"}},
       {"scenes/case.json: /deep: unknown key \"deep\""}},
      {"duplicate key", {{kCase, ProbeWith("\"power\": 2, \"label\": \"x\", \"power\": 3")}},
       {at + "power: duplicate key \"power\" (each key may appear once in an object)"}},
      {"same key in two objects", {{kCase, SceneWith("{\"id\": \"a\"}, {\"id\": \"b\", \"children\": [{\"id\": \"c\"}, {\"id\": \"d\", \"id\": \"e\"}]}")}},
       {"scenes/case.json: /objects/1/children/1/id: duplicate key \"id\" (each key may appear once in an object)"}},
      {"unknown scene key", {{kCase, "{\"objects\": [], \"extras\": 1}"}},
       {"scenes/case.json: /extras: unknown key \"extras\""}},
      {"unknown object key", {{kCase, SceneWith("{\"id\": \"a\", \"colour\": 1}")}},
       {"scenes/case.json: /objects/0/colour: unknown object key \"colour\""}},
      {"wrong type", {{kCase, ProbeWith("\"power\": \"high\"")}}, {at + "power: expected a number, got \"high\""}},
      {"wrong vector", {{kCase, ProbeWith("\"offset\": [1, 2]")}}, {at + "offset: expected a list of 3 numbers, got a list"}},
      {"wrong colour", {{kCase, ProbeWith("\"tint\": [1, 0]")}}, {at + "tint: expected a colour [r, g, b, a], got a list"}},
      {"unknown component", {{kCase, SceneWith("{\"components\": [{\"type\": \"LdNope\"}]}")}},
       {"scenes/case.json: /objects/0/components/0/type: unknown component type \"LdNope\""}},
      {"unknown field", {{kCase, ProbeWith("\"powr\": 2")}},
       {at + "powr: unknown field \"powr\" of LdProbe; expected one of flag, count, power, share, label, range, "
             "offset, tint, mask, mood, flags, target, peer, steps, record, numbers, onPing, onScore"}},
      {"unknown field of a nested record", {{kCase, ProbeWith("\"record\": {\"step\": {\"lable\": \"x\"}}")}},
       {at + "record/step/lable: unknown field \"lable\"; expected one of at, label, mood"}},
      {"enum name", {{kCase, ProbeWith("\"mood\": \"Happy\"")}}, {at + "mood: expected one of Calm, Angry, Sleepy, got \"Happy\""}},
      {"flag name", {{kCase, ProbeWith("\"flags\": [\"Pink\"]")}}, {at + "flags/0: expected one of Red, Blue, Green, got \"Pink\""}},
      {"dangling reference", {{kCase, ProbeWith("\"target\": {\"ref\": \"ghost\"}")}}, {at + "target: no object with id \"ghost\""}},
      {"component reference to the wrong kind",
       {{kCase, SceneWith("{\"id\": \"a\", \"components\": [{\"type\": \"LdProbe\", \"peer\": {\"ref\": \"b\"}}]}, {\"id\": \"b\"}")}},
       {at + "peer: object \"b\" has no component of the referenced kind"}},
      {"duplicate id", {{kCase, SceneWith("{\"id\": \"a\"}, {\"id\": \"a\"}")}},
       {"scenes/case.json: /objects/1/id: duplicate id \"a\""}},
      {"duplicate id of an instance", {{kCase, WithHero("{\"id\": \"p\"}, {\"template\": \"pad\", \"id\": \"p\"}")}},
       {"scenes/case.json: /objects/2/id: duplicate id \"p\""}},
      {"duplicate id inside a template, from a nested instance",
       {{"templates/dup.json", "{\"id\": \"d\", \"children\": [{\"id\": \"in\"}, {\"template\": \"pad\", \"id\": \"in\"}]}"},
        {kCase, WithHero("{\"template\": \"dup\", \"id\": \"x\"}")}},
       {"templates/dup.json: /children/1/id: duplicate id \"x/in\""}},
      {"cyclic template",
       {{"templates/loop_a.json", "{\"id\": \"a\", \"children\": [{\"template\": \"loop_b\"}]}"},
        {"templates/loop_b.json", "{\"id\": \"b\", \"children\": [{\"template\": \"loop_a\"}]}"},
        {kCase, SceneWith("{\"template\": \"loop_a\", \"id\": \"x\"}")}},
       {"templates/loop_b.json: /children/0/template: template \"loop_a\" contains itself (cycle: loop_a -> loop_b "
        "-> loop_a)"}},
      {"unknown template", {{kCase, SceneWith("{\"template\": \"ghost\"}")}},
       {"scenes/case.json: /objects/0/template: no loadable template \"ghost\" (templates/ghost.json: cannot open "
        "the file)"}},
      {"override of a missing child", {{kCase, SceneWith("{\"template\": \"pad\", \"set\": {\"nope/name\": \"x\"}}")}},
       {"scenes/case.json: /objects/0/set/nope~1name: template \"pad\" has no object \"nope\""}},
      {"override of a missing component", {{kCase, SceneWith("{\"template\": \"pad\", \"set\": {\"LdStrict.points\": []}}")}},
       {"scenes/case.json: /objects/0/set/LdStrict.points: expected name, tag, layer, active, "
        "transform.position|rotation|scale or Type.field of a component in template \"pad\""}},
      {"override of the wrong type, named where it is written",
       {{kCase, WithHero("{\"template\": \"pad\", \"set\": {\"spring/LdProbe.power\": \"x\", \"transform.scale\": 2}}")}},
       {"scenes/case.json: /objects/1/set/transform.scale: expected a list of 3 numbers, got 2",
        "scenes/case.json: /objects/1/set/spring~1LdProbe.power: expected a number, got \"x\""}},
      {"dangling reference in an override",
       {{kCase, WithHero("{\"template\": \"pad\", \"set\": {\"LdProbe.target\": {\"ref\": \"ghost\"}}}")}},
       {"scenes/case.json: /objects/1/set/LdProbe.target: no object with id \"ghost\""}},
      {"object layer", {{kCase, SceneWith("{\"layer\": \"Lava\"}")}},
       {"scenes/case.json: /objects/0/layer: expected a layer name from layers.json, got \"Lava\""}},
      {"layer mask", {{kCase, ProbeWith("\"mask\": [\"Player\", \"Lava\"]")}},
       {at + "mask/1: expected a layer name from layers.json, got \"Lava\""}},
      {"field check", {{kCase, ProbeWith("\"power\": -1, \"share\": 2")}},
       {at + "power: expected a number greater than 0", at + "share: expected a number from 0 to 1"}},
      {"record check", {{kCase, ProbeWith("\"range\": [5, 1]")}}, {at + "range: expected the smaller value first"}},
      {"required reference left out", {{kCase, SceneWith("{\"components\": [{\"type\": \"LdNeedy\"}]}")}},
       {"scenes/case.json: /objects/0/components/0/anchor: expected a reference: LdNeedy cannot work without its "
        "anchor"}},
      {"required reference set to null",
       {{kCase, SceneWith("{\"components\": [{\"type\": \"LdNeedy\", \"anchor\": null}]}")}},
       {"scenes/case.json: /objects/0/components/0/anchor: expected a reference: LdNeedy cannot work without its "
        "anchor"}},
      {"required reference a template leaves open and its instance leaves unset",
       {{"templates/needy.json", "{\"id\": \"n\", \"components\": [{\"type\": \"LdNeedy\"}]}"},
        {kCase, WithHero("{\"template\": \"needy\", \"id\": \"x\"}")}},
       {"templates/needy.json: /components/0/anchor: expected a reference: LdNeedy cannot work without its anchor"}},
      {"required reference a template leaves open and its instance sets: no error",
       {{"templates/needy.json", "{\"id\": \"n\", \"components\": [{\"type\": \"LdNeedy\"}]}"},
        {kCase, WithHero("{\"template\": \"needy\", \"id\": \"x\", \"set\": {\"LdNeedy.anchor\": {\"ref\": \"hero\"}}}")}},
       {}},
      {"check of an unwritten field", {{kCase, SceneWith("{\"components\": [{\"type\": \"LdStrict\"}]}")}},
       {"scenes/case.json: /objects/0/components/0/points: expected a list of at least 1 entry"}},
      {"wired event to an unknown method",
       {{kCase, ProbeWith("\"onPing\": [{\"target\": \"a\", \"component\": \"LdProbe\", \"method\": \"Fly\"}]")}},
       {at + "onPing/0/method: LdProbe has no method \"Fly\" that scene data can call"}},
      {"wired event to an unknown object",
       {{kCase, ProbeWith("\"onPing\": [{\"target\": \"ghost\", \"component\": \"LdProbe\", \"method\": \"Ping\"}]")}},
       {at + "onPing/0/target: no object with id \"ghost\""}},
      {"wired event argument of the wrong type",
       {{kCase, ProbeWith("\"onPing\": [{\"target\": \"a\", \"component\": \"LdProbe\", \"method\": \"Say\", \"args\": [5]}]")}},
       {at + "onPing/0/args/0: expected a string, got 5"}},
      {"wired event without the argument the method needs",
       {{kCase, ProbeWith("\"onPing\": [{\"target\": \"a\", \"component\": \"LdProbe\", \"method\": \"Add\"}]")}},
       {at + "onPing/0/args: LdProbe.Add needs an argument"}},
      {"missing scene index", {}, {"build.json: /scenes: no scene with build index 7 (there are 1)"}, 7},
      {"scene file missing", {{"build.json", "{\"scenes\": [\"main\", \"ghost\"]}"}},
       {"scenes/ghost.json: cannot open the file"}, 1},
      {"empty build list", {{"build.json", "{\"scenes\": []}"}}, {"build.json: /scenes: expected at least one scene"}, 0},
      {"duplicate layer", {{"layers.json", "{\"layers\": [\"Default\", \"Player\", \"Player\"]}"}},
       {"layers.json: /layers/2: duplicate layer name \"Player\""}, 0},
      {"bad ignore pair", {{"layers.json", "{\"layers\": [\"Default\"], \"ignore\": [[\"Default\", \"Lava\"]]}"}},
       {"layers.json: /ignore/0: expected a pair of layer names"}, 0},
  };
  // A failed row does not stop the loop, so one run shows all the rows that differ, each with its
  // description.
  for (const BadCase& c : cases) EXPECT_EQ(LoadErrors(c), c.errors) << c.what;
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// A file is parsed once and shared while its bytes stay the same; a rewrite
// (even one of the same size, at once) is read again, and a file that
// turns bad gives its error and leaves nothing behind to be served later.
TEST(ContentDocuments, AFileIsParsedOnceWhileItsBytesStay) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-docs-{}", getpid());
  fs::create_directories(dir);
  const std::string path = (dir / "piece.json").string();
  // Opening the stream for output empties the file first, and the stream closes at the end of the
  // statement, so the library finds the complete text. Binary mode keeps the bytes as given.
  const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
  ContentLibrary library(dir.string());
  // The same list is passed to all the calls and collects their errors, so it has to be cleared
  // before a later test for "no errors" means anything.
  std::vector<ContentError> errors;

  write(R"({"size": 1})");
  const auto first = library.Document(path, errors);
  ASSERT_TRUE(first);
  // This compares pointers and not contents: the second call must hand out the very same parsed
  // document.
  EXPECT_EQ(library.Document(path, errors), first) << "read again without a change";

  // The new text has the same length as the old one and follows it at once, so neither the size
  // nor a coarse modification time can be relied on to show the change.
  write(R"({"size": 2})");
  const auto rewritten = library.Document(path, errors);
  ASSERT_TRUE(rewritten);
  EXPECT_NE(rewritten, first);
  EXPECT_EQ((*rewritten)["size"], 2);
  // The rewrite produced a new document and did not alter the old one in place, so whoever holds
  // the earlier pointer keeps reading 1.
  EXPECT_EQ((*first)["size"], 1) << "a build still holding the old one keeps it";

  // The text breaks off after the colon, so parsing fails. The call must return null and add
  // exactly one error.
  write(R"({"size": )");
  EXPECT_FALSE(library.Document(path, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].Text().find("invalid JSON"), std::string::npos) << errors[0].Text();
  // These are the same bytes as the last good version, so a document kept through the failure
  // would be served again here.
  write(R"({"size": 2})");
  errors.clear();
  const auto mended = library.Document(path, errors);
  ASSERT_TRUE(mended);
  // rewritten is still held, so its address cannot have been reused, and a different pointer does
  // prove a new parse.
  EXPECT_NE(mended, rewritten) << "the failure dropped what was kept";
  EXPECT_TRUE(errors.empty());

  // A file that has gone must fail as well, although its last version was parsed successfully a
  // moment ago.
  fs::remove(path);
  EXPECT_FALSE(library.Document(path, errors));
  fs::remove_all(dir);
}

// A settled file is served by its stamp alone, and the stamp still sees
// a same-size rewrite whose modification time was put back (the change
// time moves) and a same-size file moved over it (a new inode).
TEST(ContentDocuments, ASettledFileIsKnownByItsStamp) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-stamps-{}", getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "piece.json").string();
  // Takes a full path and not a name, because the test also writes the ".new" file that is later
  // moved into place.
  const auto write = [](const std::string& to, const std::string& text) {
    std::ofstream(to, std::ios::binary | std::ios::trunc) << text;
  };
  ContentLibrary library(dir.string());
  // Set before the first read, so that the very first document is already kept under its stamp.
  // Otherwise the test would have to wait for its files to settle before the stamp came into play.
  library.SetSettleSeconds(-60.0);  // every file counts as settled at once
  std::vector<ContentError> errors;
  // Past the file system clock's tick, so that each change gets new times.
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };

  write(path, R"({"size": 1})");
  const auto first = library.Document(path, errors);
  ASSERT_TRUE(first);
  EXPECT_EQ(library.Document(path, errors), first);

  // Taken before the rewrite, so that it can be put back afterwards.
  const fs::file_time_type written = fs::last_write_time(path);
  tick();
  write(path, R"({"size": 2})");
  // Size and modification time now both equal those of the first version. Setting the time is
  // itself a change to the file's metadata, so the change time cannot be put back this way.
  fs::last_write_time(path, written);
  const auto rewritten = library.Document(path, errors);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ((*rewritten)["size"], 2) << "a rewrite with its old modification time";

  tick();
  write(path + ".new", R"({"size": 3})");
  // The new file is given the modification time of the one it will replace, so this has to happen
  // before the rename. Sizes are equal too, which leaves the inode and the change time to tell
  // them apart.
  fs::last_write_time(path + ".new", fs::last_write_time(path));
  // Renaming replaces the old file in one step. The ".new" file lies in the same directory,
  // because a rename cannot cross file systems.
  fs::rename(path + ".new", path);
  const auto moved = library.Document(path, errors);
  ASSERT_TRUE(moved);
  EXPECT_EQ((*moved)["size"], 3) << "a file moved over it";
  EXPECT_TRUE(errors.empty());
  fs::remove_all(dir);
}

// A scene is planned once and built from that plan again while its file and
// every template it places are unchanged; a change to either plans it
// afresh, and a plan with problems is never kept, so that every build
// reports them.
TEST(ContentPlans, ASceneIsPlannedOnceWhileItsFilesStay) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-plans-{}", getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "templates");
  // Names are relative to the content directory. A stream does not create directories, so scenes
  // and templates are made first.
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
  };
  write("build.json", R"({"scenes": ["main"]})");
  write("layers.json", R"({"layers": ["Default"]})");
  write("templates/piece.json", R"({"id": "piece", "components": [{"type": "LdProbe", "count": 1}]})");
  // Two instances of one template: a overrides the count and b takes it from the template. The
  // pair of numbers therefore shows which of the two files a build has picked up.
  write("scenes/main.json",
        R"({"objects": [{"template": "piece", "id": "a", "set": {"LdProbe.count": 5}}, {"template": "piece", "id": "b"}]})");
  WorldOptions options;
  options.contentDir = dir.string();
  World world(options);
  // All the builds below go through this one library, so a plan kept from one build can be offered
  // to the next.
  ContentLibrary& library = world.Content();
  // Builds the scene; the counts of a and b, or the first error.
  std::shared_ptr<const ScenePlan> plan;
  // Each call is a complete build. It also leaves the plan used in the outer variable, so the
  // tests can compare both the result and the identity of the plan.
  const auto counts = [&]() -> std::string {
    auto build = library.BeginScene(0);
    // The shared pointer is copied out because the build ends with this call. Holding the plan
    // also keeps its address from being reused, which makes the pointer comparisons below
    // meaningful.
    plan = build->Inner().planned;
    if (!build->Failed() && build->Step(1 << 30)) build->Finish();
    if (build->Failed()) return build->Errors().front().message;
    // The roots have to stay in scope until the counts are read, because they own the objects that
    // Ids() points to.
    const auto roots = build->TakeRoots();
    const auto count = [&](const char* id) { return build->Ids().at(id)->Get<LdProbe>()->count; };
    return fmt::format("{} {}", count("a"), count("b"));
  };

  // a has its override of 5, and b has the template's 1.
  EXPECT_EQ(counts(), "5 1");
  const auto first = plan;
  EXPECT_EQ(counts(), "5 1");
  // Equal numbers alone would not show that the plan was reused, so the pointers are compared as
  // well.
  EXPECT_EQ(plan, first) << "an unchanged scene was planned again";

  // The scene file is untouched here, so only a plan that also depends on its templates can notice
  // the change. b goes from 1 to 2 while a keeps its override of 5.
  write("templates/piece.json", R"({"id": "piece", "components": [{"type": "LdProbe", "count": 2}]})");
  EXPECT_EQ(counts(), "5 2") << "a changed template";
  EXPECT_NE(plan, first);
  const auto second = plan;
  // Now the reverse: the template stays at 2 and only the override in the scene changes, from 5 to
  // 7.
  write("scenes/main.json",
        R"({"objects": [{"template": "piece", "id": "a", "set": {"LdProbe.count": 7}}, {"template": "piece", "id": "b"}]})");
  EXPECT_EQ(counts(), "7 2") << "a changed scene";
  EXPECT_NE(plan, second);

  // Neither the plan built while the template existed nor its parsed document may hide that the
  // file is gone.
  fs::remove(dir / "templates" / "piece.json");
  const std::string missing = counts();
  EXPECT_NE(missing.find("no loadable template \"piece\""), std::string::npos) << missing;
  // Nothing has changed between the two builds, so a failed plan that was kept could show up here
  // as a build without its error.
  EXPECT_EQ(counts(), missing) << "the second build reports the problem again";
  // The scene file has not changed since the failure. Bringing back the template must be enough to
  // build again, giving the override 7 and the new template value 3.
  write("templates/piece.json", R"({"id": "piece", "components": [{"type": "LdProbe", "count": 3}]})");
  EXPECT_EQ(counts(), "7 3") << "the mended template";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
