// SFXManager: pool, ranges, refusals, the saved switch, one manager, content checks.
#include "feedback/sfx_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "util/player_pref_keys.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"
#include "support/run_binary.h"
#include "util/temp_content.h"

namespace sky {
namespace {

using Clip = SFXManager::SFXClip;
using K = PlayerPrefKeys;

// The default ranges have equal ends, so a definition built from clips alone always plays at
// volume 1 and pitch 1 and its result can be compared exactly.
Clip Definition(std::vector<std::string> clips, glm::vec2 volume = {1, 1}, glm::vec2 pitch = {1, 1},
                SoundGroup group = SoundGroup::SFX) {
  Clip c;
  c.clips = std::move(clips);
  c.volume = volume;
  c.pitch = pitch;
  c.audioMixer = group;
  return c;
}

// A manager with `sources` speakers on child objects and a button image.
class SfxTest : public ::testing::Test {
 protected:
  SfxTest() { store::Close(); }  // a fresh store in memory
  ~SfxTest() override { store::Close(); }

  // The speakers and sprites are in place before any frame runs. Callers run one frame after this,
  // because the manager reads and writes its saved switch and sets the button only then.
  SFXManager* Make(int sources, const std::string& name = "Sounds") {
    SceneObject* root = world->CreateObject(name);
    SFXManager* m = root->Add<SFXManager>();
    for (int i = 0; i < sources; ++i) {
      Speaker* s = world->CreateObject("Source" + std::to_string(i), root)->Add<Speaker>();
      m->Sources.push_back(s);
    }
    UIImage* button = world->CreateObject("Button", root)->Add<UIImage>();
    m->sfxBtnIMG = button;
    m->muteSprite = "sfx_off";
    m->unmuteSprite = "sfx_on";
    return m;
  }
  // A source that is not playing shows as "-", so its clip name alone can't be mistaken for a
  // sound being heard.
  std::vector<std::string> SourceClips(const SFXManager& m) const {
    std::vector<std::string> clips;
    for (const auto& s : m.Sources) clips.push_back(s->IsPlaying() ? s->clip : "-");
    return clips;
  }

  // Held by pointer so that a test can replace the world for each case, or end it before closing
  // the store.
  std::unique_ptr<World> world = std::make_unique<World>();
};

TEST_F(SfxTest, FourRequestsOnThreeSourcesReplaceTheFirstAndEndAtOne) {
  SFXManager* m = Make(3);
  world->Frame(1.0 / 60.0);
  // The sounds go to sources 0, 1 and 2, then the index wraps and "click" replaces "bounce" on
  // source 0, which leaves curAS at 1.
  for (const char* clip : {"bounce", "cash", "coins", "click"}) m->PlayClip(Definition({clip}));
  EXPECT_EQ(SourceClips(*m), (std::vector<std::string>{"click", "cash", "coins"}));
  EXPECT_EQ(m->curAS, 1);
  // The plain entry shares the same index: it takes source 1, replaces "cash" and moves curAS to
  // 2.
  m->PlayClip("win", 0.4f);
  EXPECT_EQ(SourceClips(*m), (std::vector<std::string>{"click", "win", "coins"}));
  EXPECT_EQ(m->curAS, 2);
}

// The loader refuses a manager with an empty Sources, but one built in code can have it. Both
// entries must then return without moving the index.
TEST_F(SfxTest, WithoutSourcesNothingPlaysAndNothingBreaks) {
  SFXManager* m = Make(0);
  world->Frame(1.0 / 60.0);
  m->PlayClip(Definition({"bounce"}));
  m->PlayClip("bounce", 1.0f);
  EXPECT_EQ(m->curAS, 0);
}

TEST_F(SfxTest, RefusedRequestsPlayNothingAndKeepTheIndex) {
  struct Case {
    const char* label;
    bool muted;
    Clip definition;
    std::string clip;  // for the plain entry
  };
  const Case cases[] = {
      {"nothing to play", false, Definition({}), ""},
      {"muted", true, Definition({"bounce"}), "bounce"},
  };
  for (const Case& c : cases) {
    // The assignment destroys the previous case's world and its manager before Make() runs.
    // Otherwise the new manager would be a second one and would be destroyed.
    world = std::make_unique<World>();
    SFXManager* m = Make(2);
    world->Frame(1.0 / 60.0);
    // An accepted sound first puts "click" on source 0 and curAS at 1. If one later request
    // slipped through, curAS would wrap to 0; if both did, it would be back at 1, but source 1
    // would no longer read "-". That is why index and clips are both checked.
    m->PlayClip(Definition({"click"}));
    m->SetMute(c.muted);
    m->PlayClip(c.definition);
    m->PlayClip(c.clip, 1.0f);
    EXPECT_EQ(m->curAS, 1) << c.label;
    EXPECT_EQ(SourceClips(*m), (std::vector<std::string>{"click", "-"})) << c.label;
  }
}

// The requests run on a manager with a single source, and the remaining fields are what that
// source must hold afterwards.
struct SourceCase {
  const char* label;
  std::function<void(SFXManager&)> requests;
  const char* clip;
  float volume, pitch;
  SoundGroup group;
};

TEST_F(SfxTest, WhatTheRequestsLeaveOnTheSource) {
  const SourceCase cases[] = {
      {"fixed ranges and one clip",
       [](SFXManager& m) {
         m.PlayClip(Definition({"cash"}, {0.5f, 0.5f}, {1, 1}, SoundGroup::Music));
       },
       "cash", 0.5f, 1.0f, SoundGroup::Music},
      {"a plain clip keeps the last definition's pitch and group",
       [](SFXManager& m) {
         // With one source both requests land on the same speaker. The second sets only clip and
         // volume, so pitch 1.5 and the SFX group remain from the first.
         m.PlayClip(Definition({"bounce"}, {1, 1}, {1.5f, 1.5f}, SoundGroup::SFX));
         m.PlayClip("cash", 0.3f);
       },
       "cash", 0.3f, 1.5f, SoundGroup::SFX},
      {"a plain clip on a fresh source", [](SFXManager& m) { m.PlayClip("click", 0.8f); }, "click",
       0.8f, 1.0f, SoundGroup::None},
  };
  for (const SourceCase& c : cases) {
    world = std::make_unique<World>();
    SFXManager* m = Make(1);
    world->Frame(1.0 / 60.0);
    c.requests(*m);
    const Speaker& s = *m->Sources[0];
    EXPECT_TRUE(s.IsPlaying()) << c.label;
    EXPECT_EQ(s.clip, c.clip) << c.label;
    EXPECT_FLOAT_EQ(s.volume, c.volume) << c.label;
    EXPECT_FLOAT_EQ(s.pitch, c.pitch) << c.label;
    EXPECT_EQ(s.group, c.group) << c.label;
  }
}

TEST_F(SfxTest, RangesAreDrawnWithinTheirEndsAndClipsAmongTheAlternatives) {
  // One source means the index returns to 0 after each request, so Sources[0] always holds the
  // latest draw.
  SFXManager* m = Make(1);
  world->Frame(1.0 / 60.0);
  const Clip d = Definition({"slam_1", "slam_2", "slam_3"}, {0.2f, 0.8f}, {0.9f, 1.2f});
  std::vector<std::string> seen;
  // Each starts at the far end of the scale, so the first draw replaces both.
  float lowest = 1.0f, highest = 0.0f;
  // With even draws, a volume below 0.3 comes up one time in six, so 200 draws without one have a
  // chance of about 1 in 10^15. The same holds above 0.7, and overlooking one of three clips is
  // less likely still.
  for (int i = 0; i < 200; ++i) {
    m->PlayClip(d);
    const Speaker& s = *m->Sources[0];
    EXPECT_GE(s.volume, 0.2f);
    EXPECT_LE(s.volume, 0.8f);
    EXPECT_GE(s.pitch, 0.9f);
    EXPECT_LE(s.pitch, 1.2f);
    lowest = std::min(lowest, s.volume);
    highest = std::max(highest, s.volume);
    if (std::find(seen.begin(), seen.end(), s.clip) == seen.end()) seen.push_back(s.clip);
  }
  // Clips turn up in random order; the definition lists them alphabetically, so sorting makes the
  // two comparable.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, d.clips);
  EXPECT_LT(lowest, 0.3f);
  EXPECT_GT(highest, 0.7f);
}

TEST_F(SfxTest, TheSwitchIsWrittenAtStartAndEachToggleMutesShowsAndReports) {
  SFXManager* m = Make(2);
  std::vector<bool> reports;
  // Added before the first frame, because the manager also reports its state when it starts. That
  // report is the leading false in the list expected at the end.
  m->OnSFXStateChanged.Add([&](bool muted) { reports.push_back(muted); });
  EXPECT_FALSE(store::HasKey(K::SFXState));
  world->Frame(1.0 / 60.0);
  // The stored value is the opposite of the mute flag: 1 means sounds are on, 0 means muted. The
  // default of -1 tells an unwritten key from either.
  EXPECT_EQ(store::GetInt(K::SFXState, -1), 1);
  EXPECT_EQ(m->sfxBtnIMG->sprite, "sfx_on");
  m->PlayClip(Definition({"win"}));
  m->ToggleSFX();
  EXPECT_TRUE(m->IsMuted());
  EXPECT_EQ(store::GetInt(K::SFXState, -1), 0);
  EXPECT_EQ(m->sfxBtnIMG->sprite, "sfx_off");
  for (const auto& s : m->Sources) EXPECT_TRUE(s->mute);
  // A sound already playing is silenced, not stopped.
  EXPECT_TRUE(m->Sources[0]->IsPlaying());
  m->ToggleSFX();
  EXPECT_FALSE(m->IsMuted());
  EXPECT_EQ(store::GetInt(K::SFXState, -1), 1);
  for (const auto& s : m->Sources) EXPECT_FALSE(s->mute);
  EXPECT_EQ(reports, (std::vector<bool>{false, true, false}));
}

TEST_F(SfxTest, TheSwitchSurvivesARestart) {
  const std::string dir = test_support::FreshSaveDir("sfx_switch");
  // This store lives in a directory, unlike the one in memory that the fixture provides, so its
  // values can be read back after Close().
  ASSERT_TRUE(store::Open(dir));
  SFXManager* m = Make(1);
  world->Frame(1.0 / 60.0);
  m->ToggleSFX();
  // Ending the world and closing the store stands for quitting. The world must go before the
  // second Make(), or the old manager would still be registered.
  world.reset();
  store::Close();

  ASSERT_TRUE(store::Open(dir));
  world = std::make_unique<World>();
  SFXManager* again = Make(1);
  world->Frame(1.0 / 60.0);
  EXPECT_TRUE(again->IsMuted());
  EXPECT_TRUE(again->Sources[0]->mute);
  EXPECT_EQ(again->sfxBtnIMG->sprite, "sfx_off");
  // The restored mute also refuses new requests, so the source stays idle instead of playing
  // silently.
  again->PlayClip(Definition({"bounce"}));
  EXPECT_FALSE(again->Sources[0]->IsPlaying());
  world.reset();
  store::Close();
  std::filesystem::remove_all(dir);
}

TEST_F(SfxTest, ASecondManagerDestroysItsWholeObjectAndTheFirstStays) {
  SFXManager* first = Make(1, "First");
  SFXManager* second = Make(1, "Second");
  // The frame destroys the second manager, so `second` must not be used after it. This reference
  // turns false when the object goes.
  Ref<SceneObject> secondObject = &second->Object();
  std::vector<bool> secondReports;
  second->OnSFXStateChanged.Add([&](bool muted) { secondReports.push_back(muted); });
  world->Frame(1.0 / 60.0);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(SFXManager::Instance.Get(), first);
  // The duplicate goes before it reports a starting state, which a manager that stays does in its
  // first frame.
  EXPECT_TRUE(secondReports.empty());
}

// ------------------------------------------------- across scene loads

std::string SceneWithManager(bool keep) {
  // Doubled braces are fmt's escape for literal ones; the single {} takes the flag. The manager
  // sits under "Holder" so that a test can see whether it detaches.
  return fmt::format(R"({{"objects": [{{"id": "holder", "name": "Holder", "children": [
      {{"id": "sounds", "name": "Sounds", "components": [
        {{"type": "Speaker", "clip": "bounce"}},
        {{"type": "SFXManager", "dontDestroyOnLoad": {},
          "Sources": [{{"ref": "sounds", "component": "Speaker"}}]}}]}}]}}]}})",
                     keep ? "true" : "false");
}

TEST(SfxManagerLoads, TheKeptManagerDetachesOutlivesReloadsAndTurnsAwayTheNewCopy) {
  store::Close();
  test_support::FixtureContent content("sfx_keep", SceneWithManager(true));
  World world(WorldOptions{content.dir});
  std::string error;
  ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
  Ref<SFXManager> kept = SFXManager::Instance;
  ASSERT_TRUE(kept);
  // A kept manager leaves its parent, since it would otherwise be destroyed along with "Holder"
  // when the scene is replaced.
  EXPECT_EQ(kept->Object().Parent(), nullptr);
  // The second load brings in another copy of the manager. The frame after it lets that copy's
  // removal finish before the managers are counted.
  ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
  world.Frame(1.0 / 60.0);
  EXPECT_TRUE(kept);
  EXPECT_EQ(SFXManager::Instance, kept);
  EXPECT_EQ(world.FindAllInScenes<SFXManager>(), std::vector<SFXManager*>{kept.Get()});
  store::Close();
}

TEST(SfxManagerLoads, WithoutTheFlagTheManagerGoesWithItsScene) {
  store::Close();
  test_support::FixtureContent content("sfx_scene", SceneWithManager(false));
  World world(WorldOptions{content.dir});
  ASSERT_TRUE(world.LoadSceneNow(0));
  Ref<SFXManager> old = SFXManager::Instance;
  ASSERT_TRUE(world.LoadSceneNow(0));
  world.Frame(1.0 / 60.0);
  EXPECT_FALSE(old);
  // The old manager must have given up its registration, so that the reloaded scene's copy
  // registers instead of being turned away.
  EXPECT_TRUE(SFXManager::Instance);
  store::Close();
}

// ------------------------------------------------------------ content

struct BadContent {
  const char* components;  // the manager object's components
  const char* pointer;
  const char* expected;
};

// Each pointer counts components from 0, so the manager is component 1 where a speaker precedes
// it. In the second entry one source allows only index 0, hence "0 to 0" for a curAS of 1. The
// entry without sources must stay first, because the check test below uses it by index.
const BadContent kBadContent[] = {
    {R"({"type": "SFXManager"})", "/objects/0/components/0/Sources",
     "expected at least one speaker to play the sounds on"},
    {R"({"type": "Speaker"}, {"type": "SFXManager", "curAS": 1,
        "Sources": [{"ref": "m", "component": "Speaker"}]})",
     "/objects/0/components/1/curAS", "expected an index into Sources, 0 to 0"},
    {R"({"type": "SFXPlayer", "sfx": {"clips": ["bounce", "bonuce"]}})",
     "/objects/0/components/0/sfx/clips",
     "entry 1: expected a synthesised clip or a WAV file of sounds/, got \"bonuce\""},
    {R"({"type": "SFXPlayer", "sfx": {"clips": ["bounce"], "volume": [0.5, 1.5]}})",
     "/objects/0/components/0/sfx/volume", "expected the lowest and highest volume within 0 to 1"},
    {R"({"type": "SFXPlayer", "sfx": {"clips": ["bounce"], "pitch": [0, 1]}})",
     "/objects/0/components/0/sfx/pitch", "expected the lowest and highest pitch above 0"},
    {R"({"type": "SFXPlayer", "sfx": {"audioMixer": "Voices"}})",
     "/objects/0/components/0/sfx/audioMixer", "Voices"},
    {R"({"type": "Speaker", "clip": "musik"})", "/objects/0/components/0/clip", "got \"musik\""},
};

// The object's id has to be "m", which the speaker reference in the table points to.
std::string SceneOf(const BadContent& c) {
  return fmt::format(R"({{"objects": [{{"id": "m", "name": "M", "components": [{}]}}]}})",
                     c.components);
}

TEST(SfxContent, TheLoaderNamesTheFileThePointerAndWhatWasExpected) {
  for (const BadContent& c : kBadContent) {
    test_support::FixtureContent content("sfx_bad", SceneOf(c));
    World world(WorldOptions{content.dir});
    log::Recorder logs;
    std::string error;
    EXPECT_FALSE(world.LoadSceneNow(0, &error)) << c.pointer;
    // The place and the expectation are searched for separately, so other wording may stand
    // between or around them.
    EXPECT_NE(error.find(fmt::format("fixture.json: {}: ", c.pointer)), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(SfxContent, CheckFailsOnAManagerWithoutSources) {
  test_support::FixtureContent content("sfx_check", SceneOf(kBadContent[0]));
  // Runs the program's check command on the same content: the problem must also reach the error
  // stream, with the scene's full path, and give exit code 1.
  const auto result = test_support::RunProgram(fmt::format("check {}", content.dir));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find(fmt::format("{}/scenes/fixture.json: {}: {}", content.dir,
                                        kBadContent[0].pointer, kBadContent[0].expected)),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace sky
