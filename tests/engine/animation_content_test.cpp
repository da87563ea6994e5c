// The character's clips as shipped: they load, animate the rig's bones,
// join up where the game switches between them without a fade, and read
// as the poses they are meant to be.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/world.h"
#include "util/animator_event_trigger.h"

namespace sky {
namespace {

const std::string kContent = SKYHOOP_SOURCE_DIR "/content";

// The character's bones: parent and rest offset, as the character is built.
struct BoneSpec {
  const char* name;
  const char* parent;  // nullptr: the character's root
  glm::vec3 offset;
};
const std::vector<BoneSpec> kRig = {
    {"Hips", nullptr, {0, -0.05f, 0}},    {"Spine", "Hips", {0, 0.06f, 0}},
    {"Head", "Spine", {0, 0.34f, 0}},     {"ArmL", "Spine", {0.15f, 0.28f, 0}},
    {"ForearmL", "ArmL", {0, -0.16f, 0}}, {"ArmR", "Spine", {-0.15f, 0.28f, 0}},
    {"ForearmR", "ArmR", {0, -0.16f, 0}}, {"LegL", "Hips", {0.08f, -0.03f, 0}},
    {"ShinL", "LegL", {0, -0.21f, 0}},    {"LegR", "Hips", {-0.08f, -0.03f, 0}},
    {"ShinR", "LegR", {0, -0.21f, 0}},    {"Ball", nullptr, {0, 0.12f, 0.17f}},
};
const std::vector<std::string> kClips = {"GoingUp", "GoingDown", "Dunk", "Idle", "Throw", "Flying"};

class CharacterClips : public ::testing::Test {
 protected:
  CharacterClips() : world(Options()) {
    root = world.CreateObject("Player");
    for (const BoneSpec& b : kRig) {
      SceneObject* parent = b.parent ? world.FindObject(std::string("Player/") + Path(b.parent)) : root;
      world.CreateObject(b.name, parent)->GetTransform().SetLocalPosition(b.offset);
    }
    animator = root->Add<PartAnimator>();
    root->Add<AnimatorEventTrigger>();  // takes the clips' "Release", "Snap" and "DunkBall" calls
    PartAnimator::Layer layer;
    for (const std::string& clip : kClips) layer.states.push_back({clip, clip});
    animator->layers.push_back(layer);
  }
  static WorldOptions Options() {
    WorldOptions o;
    o.contentDir = kContent;
    return o;
  }
  static std::string Path(const std::string& bone) {
    for (const BoneSpec& b : kRig)
      if (bone == b.name) return b.parent ? Path(b.parent) + "/" + bone : bone;
    return bone;
  }
  // Root-space positions after scrubbing a clip to a normalised time.
  glm::vec3 At(const std::string& bone) const {
    return root->GetTransform().InverseTransformPoint(Bone(bone).GetTransform().Position());
  }
  SceneObject& Bone(const std::string& bone) const { return *world.FindObject("Player/" + Path(bone)); }
  glm::vec3 Hand(const std::string& side) const {
    const Transform& forearm = Bone("Forearm" + side).GetTransform();
    return root->GetTransform().InverseTransformPoint(forearm.TransformPoint({0, -0.16f, 0}));
  }
  void Pose(const std::string& clip, float t) {
    animator->ScrubState(clip, 0, t);
    world.Frames(1);
  }
  // The pose of every bone, for comparing two moments.
  std::vector<std::pair<glm::vec3, glm::quat>> Snapshot() const {
    std::vector<std::pair<glm::vec3, glm::quat>> out;
    for (const BoneSpec& b : kRig)
      out.emplace_back(Bone(b.name).GetTransform().LocalPosition(), Bone(b.name).GetTransform().LocalRotation());
    return out;
  }
  void ExpectSamePose(const std::string& a, float ta, const std::string& b, float tb) {
    Pose(a, ta);
    const auto first = Snapshot();
    Pose(b, tb);
    const auto second = Snapshot();
    for (size_t i = 0; i < kRig.size(); ++i) {
      EXPECT_NEAR(glm::distance(first[i].first, second[i].first), 0.0f, 1e-4f) << kRig[i].name;
      EXPECT_NEAR(std::abs(glm::dot(first[i].second, second[i].second)), 1.0f, 1e-5f) << kRig[i].name;
    }
  }
  // Head top to soles (hands included): how tall the body is in this pose.
  float Height() const {
    const Transform& head = Bone("Head").GetTransform();
    std::vector<float> ys = {root->GetTransform().InverseTransformPoint(head.TransformPoint({0, 0.22f, 0})).y,
                             Hand("L").y, Hand("R").y};
    for (const char* shin : {"ShinL", "ShinR"}) {
      const Transform& t = Bone(shin).GetTransform();
      ys.push_back(root->GetTransform().InverseTransformPoint(t.TransformPoint({0, -0.21f, 0})).y);
    }
    return *std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end());
  }

  World world;
  SceneObject* root = nullptr;
  PartAnimator* animator = nullptr;
};

TEST_F(CharacterClips, LoadCleanlyAndAnimateOnlyTheRigsBones) {
  EXPECT_EQ(animation::CheckClipFiles(kContent), std::vector<std::string>{});
  for (const std::string& name : kClips) {
    const auto clip = animation::FindClip(name);
    ASSERT_NE(clip, nullptr) << name;
    for (const BoneSpec& b : kRig) EXPECT_GE(clip->FindTrack(b.name), 0) << name << " has no " << b.name;
    EXPECT_EQ(clip->tracks.size(), kRig.size()) << name;
  }
}

TEST_F(CharacterClips, TheHeightClipsJoinAtTheTopAndAtTheGround) {
  // The character switches between them without a fade at the top of a
  // bounce and at a landing.
  ExpectSamePose("GoingUp", 1.0f, "GoingDown", 0.0f);
  ExpectSamePose("GoingDown", 1.0f, "GoingUp", 0.0f);
  // The dunk is scrubbed in from the flight pose, also without a fade.
  ExpectSamePose("Flying", 0.0f, "Dunk", 0.0f);
  for (const char* loop : {"Idle", "Flying"}) ExpectSamePose(loop, 0.0f, loop, 0.999999f);
}

TEST_F(CharacterClips, CrouchedAtTheTopAndStretchedNearTheGround) {
  Pose("GoingUp", 1.0f);
  const float crouched = Height();
  const float kneesUp = At("ShinL").y;
  Pose("GoingDown", 1.0f);
  const float stretched = Height();
  EXPECT_LT(crouched, 0.75f * stretched);
  EXPECT_GT(kneesUp, At("ShinL").y + 0.15f) << "knees drawn up at the top";
  EXPECT_GT(Hand("L").y, At("Head").y) << "arms up with the ball as it comes down";
}

TEST_F(CharacterClips, TheBallStaysInTheHandsWhileHeld) {
  const struct {
    const char* clip;
    std::vector<float> times;
    bool oneHand;
  } held[] = {
      {"GoingUp", {0.0f, 0.2f, 0.35f, 0.6f, 0.8f}, false},
      {"GoingDown", {0.2f, 0.4f, 0.55f, 0.7f, 1.0f}, false},
      {"Flying", {0.0f, 0.25f, 0.5f}, false},
      {"Dunk", {0.0f, 0.15f, 0.3f, 0.36f, 0.42f}, false},
      {"Throw", {0.3f, 0.4f, 0.52f, 0.56f, 0.6f}, true},
      {"Idle", {0.0f}, true},
  };
  for (const auto& h : held) {
    for (float t : h.times) {
      Pose(h.clip, t);
      const glm::vec3 grip = h.oneHand ? Hand("R") : 0.5f * (Hand("L") + Hand("R"));
      EXPECT_LT(glm::distance(At("Ball"), grip), 0.12f) << h.clip << " at " << t;
    }
  }
}

TEST_F(CharacterClips, TheDunkRaisesBothArmsThenSlamsTheBallDown) {
  Pose("Dunk", 0.3f);
  EXPECT_GT(Hand("L").y, At("Head").y);
  EXPECT_GT(Hand("R").y, At("Head").y);
  const float ballUp = At("Ball").y;
  Pose("Dunk", 0.8f);
  EXPECT_LT(At("Ball").y, ballUp - 1.0f);
}

TEST_F(CharacterClips, TheThrowReleasesAtSixtyPercentThroughTheRelay) {
  const auto clip = animation::FindClip("Throw");
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->events.size(), 1u);
  const ClipEvent& release = clip->events[0];
  EXPECT_EQ(release.method, "FireEventId");
  EXPECT_EQ(std::get<std::string>(release.arg), "Release");
  EXPECT_NEAR(release.time / clip->length, 0.6f, 0.05f);
  // At the release the throwing hand is out in front at shoulder height.
  Pose("Throw", release.time / clip->length);
  EXPECT_GT(Hand("R").z, 0.25f);
  EXPECT_GT(Hand("R").y, At("Spine").y);
}

}  // namespace
}  // namespace sky
