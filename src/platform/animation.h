// Keyframed clips of part transforms, and the animator that plays them on
// the bones of an object by state, layer and trigger.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

// A position or scale at a time, in seconds from the start of the clip.
struct VectorKey {
  float time = 0.0f;
  glm::vec3 value{0.0f};
};

// A rotation at a time. Clip files author it as Euler angles in degrees,
// applied X then Y then Z, like every rotation in the content.
struct RotationKey {
  float time = 0.0f;
  glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};
};

// What every rotation sampled between two neighbouring keys shares: the
// arc from the first key to the second (taken the shorter way round).
struct RotationArc {
  glm::quat to{1.0f, 0.0f, 0.0f, 0.0f};  // the second key, on the first's side
  float angle = 0.0f;
  float sinAngle = 0.0f;
  bool nearlyStraight = false;  // too short an arc to divide by its sine
};

// The keys of one bone. An empty channel leaves that part of the bone's
// local transform to the layers below (the rest pose on the first layer).
struct BoneTrack {
  std::string bone;
  std::vector<VectorKey> positions;
  std::vector<RotationKey> rotations;
  std::vector<VectorKey> scales;
  // One per pair of neighbouring rotation keys, filled by Prepare().
  std::vector<RotationArc> arcs;
};

// Where a track's channels were last sampled: the key each one's last
// sample started from, which the next sample, a step later, most often
// shares.
struct TrackCursor {
  uint32_t position = 0, rotation = 0, scale = 0;
};

// A call the animator makes when the playing state's time reaches `time`
// (seconds): the method of that name, registered with Schema::Method, on
// the enabled components of the animator's own object.
struct ClipEvent {
  float time = 0.0f;
  std::string method;
  CallArg arg;  // std::monostate: the method takes no argument
};

// The local transform of one bone.
struct BonePose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// Keyframed part transforms by bone name. Positions and scales are
// interpolated linearly, rotations spherically along the shorter arc (put
// a key every half turn or less); before the first key and after the last
// the channel holds its end value.
struct AnimationClip {
  std::string name;
  float length = 1.0f;  // seconds, above 0
  bool loop = false;
  std::vector<BoneTrack> tracks;
  std::vector<ClipEvent> events;  // sorted by time

  // Writes the channels the track has, at `seconds` (clamped into the
  // clip), into `pose`; channels it lacks are left as they are. A cursor
  // kept from the track's last sample spares searching the keys.
  void SampleTrack(size_t track, float seconds, BonePose& pose,
                   TrackCursor* cursor = nullptr) const;
  // Works out each track's arcs between rotation keys once, so that
  // sampling a rotation needs no arc cosine; a track without them is
  // sampled the long way, to the same result.
  void Prepare();
  // The index of the bone's track, or -1.
  int FindTrack(std::string_view bone) const;
};

// How a state repeats its clip.
enum class StateLoop : int32_t { FromClip = 0, Loop = 1, Once = 2 };

// Plays clips on the bones below its object, by state. Each layer has its
// own named states and a current one; a transition moves a layer to
// another state when a trigger it waits for is armed (from one state or
// from any state), or when a state that plays once reaches its end. Later
// layers blend over earlier ones, on the bones their clips animate.
//
// Sampled after OnLateFrame in scaled time: a time scale of 0 holds every
// pose. A bone is found by name among the descendants of the object, the
// first match depth first, active objects before inactive ones (an
// inactive ragdoll below the character has bones of the same names); a
// clip's track for a bone that is not there is reported once and skipped.
// Bones the first layer's current clip does not animate return to the pose
// they had when the animator first played.
class PartAnimator : public Component {
 public:
  struct State {
    std::string name;
    // A clip name: the file content/animations/<clip>.json.
    std::string clip;
    // Multiplies the clip's pace; 0 holds the pose, below 0 plays back.
    float speed = 1.0f;
    StateLoop loop = StateLoop::FromClip;

    static void Describe(Schema<State>& s);
  };

  struct Transition {
    // The state it leaves; empty: any state of the layer.
    std::string from;
    // The trigger it waits for; empty: the end of a `from` state that
    // plays once (then `from` must be set).
    std::string trigger;
    std::string to;
    // Seconds of cross-fade from the old pose to the new state; 0 cuts.
    float blend = 0.1f;

    static void Describe(Schema<Transition>& s);
  };

  struct Layer {
    std::string name;
    // How much this layer's pose replaces the layers below, 0..1.
    float weight = 1.0f;
    // The state it starts in; empty: the first of `states`.
    std::string defaultState;
    std::vector<State> states;
    // Checked in list order; the first that applies is taken, one per
    // layer and frame.
    std::vector<Transition> transitions;

    static void Describe(Schema<Layer>& s);
  };

  std::vector<Layer> layers;
  // Multiplies every state's pace.
  float speed = 1.0f;

  PartAnimator();
  ~PartAnimator() override;

  // Arms a trigger: it stays armed until a transition takes it or it is
  // cleared. A name that no transition waits for is an error line.
  void ArmTrigger(const std::string& name);
  void ClearTrigger(const std::string& name);
  void ClearAllTriggers();
  bool IsTriggerArmed(std::string_view name) const;

  // Moves a layer to the state at once (no blend) at this normalised time
  // (0 the start, 1 the end of the clip) and plays on from there. Layer -1
  // takes the first layer that has the state. An unknown state or layer is
  // an error line and changes nothing.
  void PlayStateAt(const std::string& state, int layer, float normalizedTime);
  // PlayStateAt(state, -1, 0), for scene wiring.
  void PlayState(const std::string& state);
  // Sets the state's pose at this normalised time and holds it there: the
  // state does not advance by itself while a driver keeps setting it, once
  // per physics step or frame. A whole physics step without a new call
  // lets it play on from where it was left. Times beyond 0..1 hold the
  // end poses of a state that plays once and wrap for a looping one.
  // Trigger transitions still apply; a state's end does not.
  void ScrubState(const std::string& state, int layer, float normalizedTime);

  // The layer's current state, or "" when it has none.
  const std::string& CurrentState(int layer = 0) const;
  bool IsInState(std::string_view state, int layer = 0) const;
  // Of the current state. It counts on past 1: a looping state at 2.5 is
  // half-way through its third run; one that plays once is over from 1.
  float NormalizedTime(int layer = 0) const;
  bool IsScrubbed(int layer = 0) const;
  // A cross-fade into the current state is under way.
  bool IsBlending(int layer = 0) const;
  void SetSpeed(float value) { speed = value; }

  // Looks the bones up again, after the object tree below has changed.
  void Rebind();

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<PartAnimator>& s);

  struct Runtime;

 private:
  friend class AnimationSystem;
  // Built on first use, so fields set after the component was added (or
  // loaded) are what it plays.
  Runtime& Ensure() const;
  mutable std::unique_ptr<Runtime> runtime_;
};

namespace animation {

// The clip of this name from the current world's content/animations,
// read on first use and kept; nullptr (and an error line naming the file,
// the JSON pointer and what was expected) when it is missing or bad.
std::shared_ptr<const AnimationClip> FindClip(std::string_view name);

// Problems in the clip files of `contentDir`/animations, one text each
// ("content/animations/Dunk.json: /length: expected a number greater than
// 0, got -1"), for the content checker.
std::vector<std::string> CheckClipFiles(const std::string& contentDir);

}  // namespace animation
}  // namespace sky

SKY_ENUM(sky::StateLoop, false, {{"FromClip", 0}, {"Loop", 1}, {"Once", 2}})
