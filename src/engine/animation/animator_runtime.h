// An animator while it plays: its resolved states and transitions, the
// bones it drives, the armed triggers and where each layer is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"

namespace sky {

struct PartAnimator::Runtime {
  struct StateRun {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // nullptr: a state without motion
    float speed = 1.0f;
    bool loop = false;
    std::vector<int> trackOfBone;  // per entry of `bones`: the clip's track, or -1
    std::vector<int> boneOfTrack;  // per track of the clip: the bone it drives, or -1
    mutable std::vector<TrackCursor> cursors;  // per track of the clip

    float Length() const { return clip ? clip->length : 1.0f; }
    // Seconds into the clip at a normalised time: wrapped when looping,
    // held at the ends otherwise.
    float Seconds(float normalized) const;
  };

  struct TransitionRun {
    int from = -1;     // state index, -1: any state
    int trigger = -1;  // index into `triggers`, -1: the end of `from`
    int to = 0;
    float blend = 0.0f;
  };

  struct LayerRun {
    float weight = 1.0f;
    std::vector<StateRun> states;
    std::vector<TransitionRun> transitions;
    int current = -1;
    float time = 0.0f;  // normalised time of the current state
    // The state being faded out of, while a blend lasts.
    int previous = -1;
    float previousTime = 0.0f;
    float blendElapsed = 0.0f;
    float blendLength = 0.0f;
    bool scrubbed = false;
    int64_t scrubStep = 0;  // the clock's step count at the last scrub
  };

  struct Bone {
    std::string name;
    Ref<SceneObject> object;
    BonePose rest;
    bool bound = false;  // found at least once, so `rest` is its own
  };

  explicit Runtime(PartAnimator& owner) : owner_(&owner) {}

  // Resolves the authored layers, loads their clips and binds the bones.
  void Build();
  // Finds the bones by name below the animator's object.
  void Bind();

  // One frame of play: holds released, time advanced, transitions taken.
  void Advance(float dt, int64_t stepIndex);
  // Writes every bone's blended pose into its local transform.
  void Apply() const;

  void Enter(int layer, int state, float normalizedTime, float blend);
  void Scrub(int layer, int state, float normalizedTime, int64_t stepIndex);

  int FindState(int layer, std::string_view name) const;
  int FirstLayerWith(std::string_view state) const;
  int FindTrigger(std::string_view name) const;
  bool ValidLayer(int layer) const { return layer >= 0 && layer < static_cast<int>(layers.size()); }

  // An error line, written once per animator for each distinct text.
  void Report(std::string text);
  const std::string& OwnerName() const;

  std::vector<LayerRun> layers;
  std::vector<Bone> bones;
  std::vector<std::string> triggers;
  std::vector<uint8_t> armed;  // per entry of `triggers`

 private:
  void BuildLayer(const PartAnimator::Layer& authored, size_t index);
  void BuildTransitions(const PartAnimator::Layer& authored, LayerRun& run, size_t index);
  int BoneIndex(const std::string& name);
  bool TakeTransition(int layer);
  void QueueEvents(const StateRun& state, float from, float to, bool inclusive) const;
  BonePose PoseOf(size_t bone) const;
  // Every bone's pose into shownPoses_ when one layer at full weight and
  // without a fade makes them (the usual frame); false when not.
  bool PoseOneLayer() const;

  // What every bone's pose is made from, per layer: while it stays the
  // same (a clip held at its end, a state without motion, a paused
  // scrub), the poses of the last Apply stand and nothing is sampled.
  struct LayerKey {
    int32_t current, previous;
    float time, previousTime, blendElapsed, blendLength, weight;
  };
  static_assert(sizeof(LayerKey) == 7 * 4, "compared as bytes: no padding");
  static LayerKey KeyOf(const LayerRun& layer);
  bool SameAsShown() const;

  PartAnimator* owner_;
  std::vector<std::string> reported_;
  mutable std::vector<LayerKey> shownKeys_;
  mutable std::vector<BonePose> shownPoses_;
  mutable bool shownValid_ = false;
};

}  // namespace sky
