// Clips: sampling between keys, the rotation convention, and the errors
// of bad clip files and of scene states that name clips which do not load.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/clip_file.h"
#include "engine/content/content_library.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// Checks how clips are sampled, how bad clip files are reported and how a scene's animator states
// are validated. The sampling tests build a World on the fixture folder, drive a PartAnimator by
// state name, let frames run and then read the bones' local transforms. The error tests write JSON
// into a temporary folder, load it through the engine and compare the messages with the folder's
// path cut out, so the expected texts hold on any machine. ReadErrors does this for a lone clip
// file, SceneErrors for a whole scene.
const fs::path kFixture = SKYHOOP_SOURCE_DIR "/tests/fixtures/animation";

WorldOptions FixtureContent() {
  WorldOptions o;
  o.contentDir = kFixture.string();
  return o;
}

// "Rig" with the bones "Arm" and "Tilt", and an animator whose one state
// "Swing" plays the clip of that name.
struct Rig {
  // The animator sits on the root and the bones are its children. Rig keeps plain pointers to
  // objects made through the world, so it must not be used after that world has ended; the tests
  // declare it after the World for that reason.
  explicit Rig(World& world) {
    SceneObject* root = world.CreateObject("Rig");
    arm = world.CreateObject("Arm", root);
    tilt = world.CreateObject("Tilt", root);
    animator = root->Add<PartAnimator>();
    PartAnimator::Layer layer;
    // State name first, clip name second. They match here; the missing-clip test adds {"Gone",
    // "Nope"}, where they differ.
    layer.states.push_back({"Swing", "Swing"});
    // push_back copies the layer, so later changes have to go through animator->layers, not
    // through this local.
    animator->layers.push_back(layer);
  }
  SceneObject* arm = nullptr;
  SceneObject* tilt = nullptr;
  PartAnimator* animator = nullptr;
};

// A quaternion and its negative describe the same turn, hence the absolute value. The dot product
// is the cosine of half the angle between the two turns, so a tolerance of 1e-5 lets through a
// difference of about half a degree.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
  EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << "angles differ";
}

TEST(AnimationClip, SamplesTwoKeysAtTheEndsAndBetween) {
  World world(FixtureContent());
  Rig rig(world);
  struct Case {
    float normalizedTime;
    glm::vec3 position;
    // The quarter-way row tells an even turn along the arc from a normalised straight blend of the
    // two quaternions. The even turn gives 22.5 degrees, the blend about 21.6, which
    // ExpectSameRotation refuses; at the halfway row both would give 45.
    float yawDegrees;
    float scaleX;
  };
  // The clip runs from (0, 0, 0) unturned to (2, 4, -6) turned 90 degrees
  // about y, scale x from 1 to 3; beyond its ends it holds them.
  const std::vector<Case> cases = {
      {0.0f, {0, 0, 0}, 0.0f, 1.0f},   {0.5f, {1, 2, -3}, 45.0f, 2.0f},
      {1.0f, {2, 4, -6}, 90.0f, 3.0f}, {0.25f, {0.5f, 1, -1.5f}, 22.5f, 1.5f},
      {1.5f, {2, 4, -6}, 90.0f, 3.0f}, {-0.5f, {0, 0, 0}, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("at {}", c.normalizedTime));
    // The bones are read only after a frame, which gives the animator its turn to write the pose.
    // The expected values are exact for the scrubbed time, so that frame must not move the time
    // on.
    rig.animator->ScrubState("Swing", 0, c.normalizedTime);
    world.Frames(1);
    const Transform& t = rig.arm->GetTransform();
    EXPECT_NEAR(glm::distance(t.LocalPosition(), c.position), 0.0f, 1e-5f);
    ExpectSameRotation(t.LocalRotation(),
                       glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0)));
    EXPECT_NEAR(t.LocalScale().x, c.scaleX, 1e-5f);
  }
}

// No state is chosen, so the layer's only state has to play by itself. Tilt is then compared with
// a plain object turned through the transform's own Euler setter. Three different angles are used
// because a swapped axis or another order of turning would give another rotation.
TEST(AnimationClip, RotationKeysTurnLikeTheContentsEulerAngles) {
  World world(FixtureContent());
  Rig rig(world);
  world.Frames(1);
  Transform& reference = world.CreateObject("Reference")->GetTransform();
  reference.SetLocalEulerAngles({30, 40, 50});
  ExpectSameRotation(rig.tilt->GetTransform().LocalRotation(), reference.LocalRotation());
}

// The shortcuts of sampling (each pair of rotation keys' arc worked out at
// load, a cursor kept from the last sample) give the bits the plain way
// gives, on every shipped clip, played forward, backward and jumping about:
// a pose a hair off would change where the character's parts are drawn.
TEST(AnimationClip, ShortcutsSampleTheSameBitsAsThePlainWay) {
  const fs::path dir = fs::path(SKYHOOP_SOURCE_DIR) / "content" / "animations";
  int clips = 0;
  for (const auto& file : fs::directory_iterator(dir)) {
    const ClipLoad load = ReadClipFile(file.path().string());
    ASSERT_TRUE(load.clip) << file.path();
    ++clips;
    const AnimationClip& prepared = *load.clip;
    AnimationClip plain = prepared;
    // With the arcs emptied here and no cursor passed to SampleTrack below, the copy is sampled
    // the plain way while the original uses both shortcuts.
    for (BoneTrack& track : plain.tracks) track.arcs.clear();
    std::vector<float> times;
    // Runs from 2.5% of the length before the start to 2.5% past the end, so the holding of the
    // end poses is compared as well.
    for (int i = -10; i <= 410; ++i) times.push_back(prepared.length * static_cast<float>(i) / 400.0f);
    // Steps of 7 from 410 land exactly on -10 after 60 steps, so the backward run leaves the clip
    // at both ends too.
    for (int i = 410; i >= -10; i -= 7) times.push_back(prepared.length * static_cast<float>(i) / 400.0f);
    // 101 is prime, so the first 101 values of i visit each hundredth of the clip once, in leaps:
    // 0, 37, 74, 10, 47 and so on.
    for (int i = 0; i < 200; ++i) times.push_back(prepared.length * static_cast<float>((i * 37) % 101) / 100.0f);
    // One cursor per track, kept through the whole list of times and not reset between the three
    // runs. Each sample therefore starts from wherever the last one left the cursor, which is the
    // case a stale cursor would get wrong.
    std::vector<TrackCursor> cursors(prepared.tracks.size());
    for (float t : times) {
      for (size_t track = 0; track < prepared.tracks.size(); ++track) {
        BonePose fast, slow;
        prepared.SampleTrack(track, t, fast, &cursors[track]);
        plain.SampleTrack(track, t, slow);
        // Compares bytes, not values: 0.0 against -0.0 counts as a difference here, though == on
        // the floats would accept it.
        ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0)
            << prepared.name << " track " << prepared.tracks[track].bone << " at " << t << " s";
      }
    }
  }
  // An empty folder would otherwise pass with nothing compared.
  EXPECT_GT(clips, 0);
}

// ---------------------------------------------------------------- bad files

struct BadClip {
  std::string what;
  std::string text;  // of animations/Bad.json; empty: no file at all
  // The complete list in the order reported, each text starting at "animations/", as ReadErrors
  // returns it.
  std::vector<std::string> errors;
};

// Takes the remaining fields without outer braces, so "\"loop\": true" becomes {"name": "Bad",
// "length": 1, "loop": true}. The name has to stay "Bad" to match the file ReadErrors writes, or
// each case would gain a name error.
std::string ClipWith(const std::string& rest) {
  return "{\"name\": \"Bad\", \"length\": 1, " + rest + "}";
}

std::vector<std::string> ReadErrors(const BadClip& c) {
  // The process id keeps test processes running side by side out of each other's folder;
  // remove_all clears what an aborted run with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_clips_{}", getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "animations");
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before ReadClipFile opens the file.
  if (!c.text.empty()) std::ofstream(dir / "animations" / "Bad.json") << c.text;
  std::vector<std::string> out;
  for (const ContentError& e : ReadClipFile((dir / "animations" / "Bad.json").string()).errors) {
    std::string text = e.Text();
    // Relies on the text beginning with the file's path. For a folder named /tmp/skyhoop_clips_7,
    // 20 characters long, 21 are dropped: the folder and the slash after it.
    text.erase(0, dir.string().size() + 1);
    out.push_back(text);
  }
  fs::remove_all(dir);
  return out;
}

// Whole lists are compared, so a surplus error fails a case just as a missing one does. The
// misspelt length must give two: the unknown field and the absent "length". Places are JSON
// pointers, in which a slash inside a key is written ~1, so the bone "a/b" appears as a~1b.
TEST(AnimationClip, BadFilesNameTheFileThePointerAndWhatWasExpected) {
  const std::string at = "animations/Bad.json: ";
  const std::vector<BadClip> cases = {
      {"no file", "", {at + "cannot open the file"}},
      {"not an object",
       "[]",
       {at +
        "expected a clip {\"name\", \"length\", \"loop\", \"tracks\", \"events\"}, got a list"}},
      {"another name",
       "{\"name\": \"Good\", \"length\": 1, \"tracks\": {}}",
       {at + "/name: expected \"Bad\", the file's own name, got \"Good\""}},
      {"misspelt length",
       "{\"name\": \"Bad\", \"lenght\": 1, \"tracks\": {}}",
       {at +
            "/lenght: unknown field \"lenght\"; expected one of name, length, loop, tracks, events",
        at + "/length: missing; expected the length in seconds"}},
      {"length 0",
       "{\"name\": \"Bad\", \"length\": 0, \"tracks\": {}}",
       {at + "/length: expected a number greater than 0, got 0"}},
      {"loop not a flag",
       ClipWith("\"loop\": \"yes\", \"tracks\": {}"),
       {at + "/loop: expected a boolean, got \"yes\""}},
      {"no tracks",
       ClipWith("\"loop\": true"),
       {at + "/tracks: missing; expected an object of tracks by bone name"}},
      {"track as a list",
       ClipWith("\"tracks\": {\"Arm\": []}"),
       {at + "/tracks/Arm: expected an object with \"position\", \"rotation\" and/or \"scale\" "
             "keys, got a list"}},
      {"bone name with a slash",
       ClipWith("\"tracks\": {\"a/b\": {\"spin\": []}}"),
       {at +
        "/tracks/a~1b/spin: unknown field \"spin\"; expected one of position, rotation, scale"}},
      {"no keys",
       ClipWith("\"tracks\": {\"Arm\": {\"position\": []}}"),
       {at + "/tracks/Arm/position: expected at least one key"}},
      {"keys out of order",
       ClipWith("\"tracks\": {\"Arm\": {\"position\": [{\"time\": 0.5, \"value\": [0, 0, 0]}, "
                "{\"time\": 0.25, \"value\": [1, 0, 0]}]}}"),
       {at +
        "/tracks/Arm/position/1/time: expected a time after the previous key's 0.5, got 0.25"}},
      {"key beyond the end",
       ClipWith("\"tracks\": {\"Arm\": {\"rotation\": [{\"time\": 1.5, \"value\": [0, 0, 0]}]}}"),
       {at +
        "/tracks/Arm/rotation/0/time: expected a time from 0 to the clip's length 1, got 1.5"}},
      {"short value",
       ClipWith("\"tracks\": {\"Arm\": {\"scale\": [{\"time\": 0, \"value\": [1, 1]}]}}"),
       {at + "/tracks/Arm/scale/0/value: expected a list of 3 numbers, got a list"}},
      {"no value",
       ClipWith("\"tracks\": {\"Arm\": {\"position\": [{\"time\": 0}]}}"),
       {at + "/tracks/Arm/position/0/value: missing; expected a list of 3 numbers"}},
      {"event without a method",
       ClipWith("\"tracks\": {}, \"events\": [{\"time\": 0.5, \"method\": \"\"}]"),
       {at + "/events/0/method: expected the name of a method, got \"\""}},
      {"event after the end",
       ClipWith("\"tracks\": {}, \"events\": [{\"time\": 2, \"method\": \"Go\"}]"),
       {at + "/events/0/time: expected a time from 0 to the clip's length 1, got 2"}},
      {"event argument a list",
       ClipWith("\"tracks\": {}, \"events\": [{\"time\": 0, \"method\": \"Go\", \"arg\": []}]"),
       {at + "/events/0/arg: expected an integer, a number, a boolean or a string, got a list"}},
  };
  for (const BadClip& c : cases) EXPECT_EQ(ReadErrors(c), c.errors) << c.what;
}

TEST(AnimationClip, InvalidJsonSaysWhere) {
  const auto errors = ReadErrors({"invalid JSON", "{\"name\": \"Bad\",\n  \"length\": }", {}});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::StartsWith("animations/Bad.json: invalid JSON at line 2"));
}

TEST(AnimationClip, AStateWithAMissingClipIsReportedOnceAndLeavesTheBonesAtRest) {
  // Created before the world, so that it hears whatever is logged from the world's start onwards.
  log::Recorder recorder;
  World world(FixtureContent());
  Rig rig(world);
  // Swing begins with Arm at (0, 0, 0), so a rest position away from the origin shows whether
  // another state's clip, or a reset, has touched the bone.
  rig.arm->GetTransform().SetLocalPosition({0, 5, 0});
  rig.animator->layers[0].states.push_back({"Gone", "Nope"});
  rig.animator->PlayState("Gone");
  world.Frames(3);
  rig.animator->PlayState("Gone");
  // The animator still enters the state although its clip did not load; only the bones stay
  // untouched.
  EXPECT_TRUE(rig.animator->IsInState("Gone"));
  EXPECT_EQ(rig.arm->GetTransform().LocalPosition(), glm::vec3(0, 5, 0));
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "animations/Nope.json: cannot open the file"));
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "state \"Gone\" of layer 0 plays nothing"));
  // One error for the file and one for the state. Three frames and a second PlayState must add no
  // more, or a broken clip would fill the log.
  EXPECT_EQ(recorder.Count(LogLevel::Error), 2);
  // Asking for the clip directly gives null and, as the count below shows, does not report the
  // failed file again.
  EXPECT_EQ(animation::FindClip("Nope"), nullptr);
  EXPECT_EQ(recorder.Count(LogLevel::Error), 2);
}

// ---------------------------------------------------------------- scenes

std::vector<std::string> SceneErrors(const std::string& components) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_anim_scene_{}", getpid());
  fs::remove_all(dir);
  // The copy brings along the clips that the cases name. It also has to bring a scenes folder,
  // since ofstream creates the file but not the directory it lies in.
  fs::copy(kFixture, dir, fs::copy_options::recursive);
  std::ofstream(dir / "scenes" / "case.json")
      << "{\"objects\": [{\"id\": \"rig\", \"components\": [" + components + "]}]}";
  std::vector<std::string> out;
  {
    // The inner scope ends the build and the world before their content folder is deleted.
    WorldOptions wo;
    wo.contentDir = dir.string();
    World world(wo);
    auto build = world.Content().BeginFile((dir / "scenes" / "case.json").string());
    // Step is called just once, so the cases rely on that call reaching the end of the build. A
    // build that has already failed skips both calls, and its errors are still collected below.
    if (!build->Failed() && build->Step(1 << 30)) build->Finish();
    const std::string prefix = dir.string() + "/";
    for (const ContentError& e : build->Errors()) {
      std::string text = e.Text();
      // Removes the path wherever it occurs, not just at the front: the message about a missing
      // clip quotes the clip file's path again after "loads; ".
      for (size_t i; (i = text.find(prefix)) != std::string::npos;) text.erase(i, prefix.size());
      out.push_back(text);
    }
  }
  fs::remove_all(dir);
  return out;
}

// Errors must point at the field in the scene, with the clip's own load error appended after a
// semicolon. The good controller guards against checks that are too strict: its second transition
// has no trigger but names the state it leaves, which is allowed, while the later case with
// neither is refused.
TEST(AnimationClip, SceneStatesAreCheckedWhereTheyAreWritten) {
  const std::string at = "scenes/case.json: /objects/0/components/0/";
  const auto animator = [](const std::string& layer) {
    return "{\"type\": \"PartAnimator\", \"layers\": [" + layer + "]}";
  };
  struct Case {
    std::string what, components;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases = {
      {"a good controller",
       animator("{\"states\": [{\"name\": \"A\", \"clip\": \"Beat\"}, {\"name\": \"B\", \"clip\": "
                "\"Swing\"}], "
                "\"transitions\": [{\"from\": \"A\", \"trigger\": \"Go\", \"to\": \"B\"}, "
                "{\"from\": \"B\", \"to\": \"A\"}]}"),
       {}},
      {"a missing clip",
       animator("{\"states\": [{\"name\": \"A\", \"clip\": \"Nope\"}]}"),
       {at + "layers/0/states/0/clip: expected the name of a clip that loads; "
             "animations/Nope.json: cannot open the file"}},
      {"a clip outside animations/",
       animator("{\"states\": [{\"name\": \"A\", \"clip\": \"../build\"}]}"),
       {at + "layers/0/states/0/clip: expected the name of a clip that loads; "
             "animations/../build.json: expected a "
             "clip name: a file name in animations/, without folders"}},
      {"an unknown default state",
       animator("{\"defaultState\": \"C\", \"states\": [{\"name\": \"A\"}]}"),
       {at + "layers/0/defaultState: expected the name of one of this layer's states, got \"C\""}},
      {"a transition to nowhere",
       animator("{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"trigger\": \"Go\", \"to\": "
                "\"B\"}]}"),
       {at + "layers/0/transitions: expected transition 0 to go to one of this layer's states, got "
             "\"B\""}},
      {"a transition from anywhere without a trigger",
       animator("{\"states\": [{\"name\": \"A\"}], \"transitions\": [{\"to\": \"A\"}]}"),
       {at + "layers/0/transitions: expected transition 0 to name a trigger, or the state whose "
             "end it waits for"}},
      {"no layers",
       "{\"type\": \"PartAnimator\"}",
       {at + "layers: expected a list of at least 1 entry"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SceneErrors(c.components), c.errors) << c.what;
}

TEST(AnimationClip, AnAuthoredControllerPlaysFromTheScene) {
  World world(FixtureContent());
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
  auto* animator = world.FindInScenes<PartAnimator>();
  ASSERT_NE(animator, nullptr);
  // The first frame puts the animator into a state this test never names to it, so "Still" has to
  // come from the scene file.
  world.Frames(1);
  EXPECT_EQ(animator->CurrentState(), "Still");
  animator->ArmTrigger("Go");
  // Half the clip passes in about sixty frames, some 0.008 of its length each. The tolerance of
  // 1e-3 below is smaller than that, so a state that starts a single frame early or late fails.
  world.Frames(61);
  EXPECT_EQ(animator->CurrentState(), "Swing");
  EXPECT_NEAR(animator->NormalizedTime(), 0.5f, 1e-3f);
  const glm::vec3 arm = world.FindObject("Rig/Arm")->GetTransform().LocalPosition();
  // Halfway is (1, 2, -3), as in the sampling table. Arm travels about 7.5 units over the clip, so
  // the 1e-3 allowed in time can shift it by 0.0075, which the tolerance here has to cover.
  EXPECT_NEAR(glm::distance(arm, glm::vec3(1, 2, -3)), 0.0f, 1e-2f);
}

}  // namespace
}  // namespace sky
