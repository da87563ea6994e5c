// The character's clips as shipped, on the character as built: they load,
// animate its bones, join up where the game switches between them without
// a fade, and read as the poses they are meant to be.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "platform/animation.h"
#include "platform/render.h"
#include "platform/world.h"
#include "util/animator_event_trigger.h"

namespace sky {
namespace {

const std::string kContent = SKYHOOP_SOURCE_DIR "/content";

const std::vector<std::string> kBones = {"Hips",     "Spine", "Head",  "ArmL", "ForearmL", "ArmR",
                                         "ForearmR", "LegL",  "ShinL", "LegR", "ShinR",    "Ball"};
const std::vector<std::string> kClips = {"GoingUp", "GoingDown", "Dunk", "Idle", "Throw", "Flying"};

// The character as shipped: its "Model" object with the animator and the
// bones, taken out of the template (the rest of it stays asleep).
class CharacterClips : public ::testing::Test {
 protected:
  CharacterClips() : world(Options()) {
    SceneObject* asleep = world.CreateObject("Asleep");
    asleep->SetActive(false);
    auto build = world.Content().BeginTemplate("Character");
    if (!build->Failed() && build->Step(1 << 30)) build->Finish();
    if (build->Failed()) ADD_FAILURE() << build->Errors().front().Text();
    auto roots = build->TakeRoots();
    SceneObject* character = world.Adopt(std::move(roots.front()), asleep);
    model = character->Find("Model");
    model->SetParent(nullptr, false);
    model->Add<AnimatorEventTrigger>();  // takes the throw's "Release"
    animator = model->Get<PartAnimator>();
    // The thrower's state, on the same rig.
    animator->layers[0].states.push_back({"Throw", "Throw"});
  }
  static WorldOptions Options() {
    WorldOptions o;
    o.contentDir = kContent;
    return o;
  }
  SceneObject& Bone(const std::string& bone) const { return *FindBelow(*model, bone); }
  static SceneObject* FindBelow(const SceneObject& o, const std::string& name) {
    for (const auto& child : o.Children()) {
      if (child->name == name) return child.get();
      if (SceneObject* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
  }
  glm::vec3 InModel(const glm::vec3& world) const {
    return model->GetTransform().InverseTransformPoint(world);
  }
  glm::vec3 At(const std::string& bone) const {
    return InModel(Bone(bone).GetTransform().Position());
  }
  // The far end of a bone's part along its own y: its "Mesh" child's centre
  // plus half its height, up or down.
  glm::vec3 End(const std::string& bone, float side) const {
    const SceneObject& mesh = *Bone(bone).Find("Mesh");
    const glm::vec3 centre = mesh.GetTransform().LocalPosition();
    const float half = 0.5f * mesh.Get<ShapeModel>()->size.y;
    return InModel(Bone(bone).GetTransform().TransformPoint(centre + glm::vec3(0, side * half, 0)));
  }
  glm::vec3 Hand(const std::string& side) const { return End("Forearm" + side, -1.0f); }
  // The dunk is played while the flight has turned the character a quarter
  // turn onto its front; the clip's hips and ball undo that turn, so the
  // body reads upright at the rim. A point of the dunk as the player sees
  // it: the turn (a quarter about the model's x axis) applied.
  static glm::vec3 Upright(const glm::vec3& p) { return {p.x, -p.z, p.y}; }
  static glm::quat Turned(const glm::quat& q) {
    return glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)) * q;
  }
  void Pose(const std::string& clip, float t) {
    animator->ScrubState(clip, 0, t);
    world.Frames(1);
  }
  // The pose of every bone, for comparing two moments.
  std::vector<std::pair<glm::vec3, glm::quat>> Snapshot() const {
    std::vector<std::pair<glm::vec3, glm::quat>> out;
    for (const std::string& b : kBones)
      out.emplace_back(Bone(b).GetTransform().LocalPosition(),
                       Bone(b).GetTransform().LocalRotation());
    return out;
  }
  void ExpectSamePose(const std::string& a, float ta, const std::string& b, float tb) {
    Pose(a, ta);
    const auto first = Snapshot();
    Pose(b, tb);
    const auto second = Snapshot();
    for (size_t i = 0; i < kBones.size(); ++i) {
      EXPECT_NEAR(glm::distance(first[i].first, second[i].first), 0.0f, 1e-4f) << kBones[i];
      EXPECT_NEAR(std::abs(glm::dot(first[i].second, second[i].second)), 1.0f, 1e-5f) << kBones[i];
    }
  }
  // Head top to soles, hands included: how tall the body is in this pose.
  float Height() const {
    const std::vector<float> ys = {End("Head", 1.0f).y, Hand("L").y, Hand("R").y,
                                   End("ShinL", -1.0f).y, End("ShinR", -1.0f).y};
    return *std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end());
  }

  World world;
  SceneObject* model = nullptr;
  PartAnimator* animator = nullptr;
};

TEST_F(CharacterClips, LoadCleanlyAndAnimateOnlyTheRigsBones) {
  EXPECT_EQ(animation::CheckClipFiles(kContent), std::vector<std::string>{});
  for (const std::string& name : kClips) {
    const auto clip = animation::FindClip(name);
    ASSERT_NE(clip, nullptr) << name;
    for (const std::string& b : kBones) EXPECT_GE(clip->FindTrack(b), 0) << name << " has no " << b;
    EXPECT_EQ(clip->tracks.size(), kBones.size()) << name;
  }
}

TEST_F(CharacterClips, TheHeightClipsJoinAtTheTopAndAtTheGround) {
  // The character switches between them without a fade at the top of a
  // bounce and at a landing.
  ExpectSamePose("GoingUp", 1.0f, "GoingDown", 0.0f);
  ExpectSamePose("GoingDown", 1.0f, "GoingUp", 0.0f);
  // The dunk is scrubbed in from the flight pose, also without a fade:
  // the same pose once the hips and the ball (the bones right under the
  // model) carry the dunk turn.
  Pose("Flying", 0.0f);
  const auto flying = Snapshot();
  Pose("Dunk", 0.0f);
  const auto dunk = Snapshot();
  for (size_t i = 0; i < kBones.size(); ++i) {
    const bool turned = kBones[i] == "Hips" || kBones[i] == "Ball";
    const glm::vec3 p = turned ? glm::vec3(flying[i].first.x, flying[i].first.z, -flying[i].first.y)
                               : flying[i].first;
    // The ball has no rotation track: only the hips turn.
    const glm::quat q = kBones[i] == "Hips" ? Turned(flying[i].second) : flying[i].second;
    EXPECT_NEAR(glm::distance(p, dunk[i].first), 0.0f, 1e-3f) << kBones[i];
    EXPECT_NEAR(std::abs(glm::dot(q, dunk[i].second)), 1.0f, 1e-4f) << kBones[i];
  }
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
  // Within the ball's radius of the palm, or of the point between the palms.
  const float reach = 0.5f * Bone("Ball").Find("Mesh")->Get<ShapeModel>()->size.x + 0.03f;
  for (const auto& h : held) {
    for (float t : h.times) {
      Pose(h.clip, t);
      const glm::vec3 grip = h.oneHand ? Hand("R") : 0.5f * (Hand("L") + Hand("R"));
      EXPECT_LT(glm::distance(At("Ball"), grip), reach) << h.clip << " at " << t;
    }
  }
}

TEST_F(CharacterClips, TheDunkRaisesBothArmsThenSlamsTheBallDown) {
  Pose("Dunk", 0.3f);
  EXPECT_GT(Upright(Hand("L")).y, Upright(At("Head")).y);
  EXPECT_GT(Upright(Hand("R")).y, Upright(At("Head")).y);
  const float ballUp = Upright(At("Ball")).y;
  Pose("Dunk", 0.8f);
  EXPECT_LT(Upright(At("Ball")).y, ballUp - 1.0f);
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
