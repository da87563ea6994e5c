// Building an animator's runtime: states with their clips, transitions,
// triggers and the bones found below the object.
#include "engine/animation/animator_runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace sky {
namespace {

// Depth first, the object itself excluded.
SceneObject* FindBelow(const SceneObject& root, std::string_view name, bool activeOnly) {
  for (const auto& child : root.Children()) {
    // Skipping an inactive child skips everything below it as well, even objects that are active
    // themselves.
    if (activeOnly && !child->ActiveSelf()) continue;
    if (child->name == name) return child.get();
    if (SceneObject* found = FindBelow(*child, name, activeOnly)) return found;
  }
  return nullptr;
}

// An active bone first: a ragdoll waiting inactive below the character
// has bones of the same names.
SceneObject* FindBone(const SceneObject& root, std::string_view name) {
  if (SceneObject* found = FindBelow(root, name, true)) return found;
  // Reached when no active match exists, so a bone that is switched off at bind time is still
  // found.
  return FindBelow(root, name, false);
}

}  // namespace

float PartAnimator::Runtime::StateRun::Seconds(float normalized) const {
  // When looping, 2.25 gives 0.25 and -0.25 gives 0.75, so backward play wraps too, and exactly 1
  // is the start again. When playing once, 1.3 holds at 1.
  const float u = loop ? normalized - std::floor(normalized) : std::clamp(normalized, 0.0f, 1.0f);
  return u * Length();
}

// Runs in two passes, because the per-bone tables need the final number of bones, which is known
// only after every layer has registered the bones of its clips. The bones are cleared first, so
// Bind reads every rest pose anew from the objects as they stand.
void PartAnimator::Runtime::Build() {
  layers.clear();
  bones.clear();
  triggers.clear();
  for (size_t i = 0; i < owner_->layers.size(); ++i) BuildLayer(owner_->layers[i], i);
  // Every clip's tracks are known now: index them by bone.
  for (LayerRun& layer : layers) {
    for (StateRun& state : layer.states) {
      state.trackOfBone.assign(bones.size(), -1);
      state.boneOfTrack.clear();
      state.cursors.clear();
      // A state without a clip keeps -1 for every bone, which PoseOf reads as no track to sample.
      if (!state.clip) continue;
      const size_t tracks = state.clip->tracks.size();
      for (size_t t = 0; t < tracks; ++t)
        state.trackOfBone[static_cast<size_t>(BoneIndex(state.clip->tracks[t].bone))] =
            static_cast<int>(t);
      // A bone is driven by one track: of two for the same bone, the last.
      state.boneOfTrack.assign(tracks, -1);
      // Inverts trackOfBone rather than reading the tracks again, so PoseOneLayer and PoseOf agree
      // on the winner. If tracks 0 and 2 both name bone 1, trackOfBone[1] is 2 and track 0 keeps
      // -1.
      for (size_t bone = 0; bone < bones.size(); ++bone)
        if (const int t = state.trackOfBone[bone]; t >= 0)
          state.boneOfTrack[static_cast<size_t>(t)] = static_cast<int>(bone);
      state.cursors.assign(tracks, {});
    }
  }
  // Sized after all layers have added their triggers; each starts unarmed.
  armed.assign(triggers.size(), 0);
  Bind();
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string& wanted = owner_->layers[i].defaultState;
    // An empty name means the first state and is no error. Layer i here matches the authored layer
    // i, because BuildLayer adds exactly one run per authored layer.
    int state = wanted.empty() ? 0 : FindState(static_cast<int>(i), wanted);
    if (state < 0) {
      Report(
          fmt::format("PartAnimator on \"{}\": layer {} has no default state \"{}\"; it starts in "
                      "its first state",
                      OwnerName(), i, wanted));
      state = 0;
    }
    // Enter indexes the state list, so a layer without states must not reach it. The zero blend
    // starts the state without a fade.
    if (!layers[i].states.empty()) Enter(static_cast<int>(i), state, 0.0f, 0.0f);
  }
}

void PartAnimator::Runtime::BuildLayer(const PartAnimator::Layer& authored, size_t index) {
  LayerRun run;
  run.weight = std::clamp(authored.weight, 0.0f, 1.0f);
  for (const PartAnimator::State& s : authored.states) {
    StateRun state;
    state.name = s.name;
    state.speed = s.speed;
    if (!s.clip.empty()) {
      state.clip = animation::FindClip(s.clip);
      // The state is kept even without its clip, so the indices of later states still match the
      // authored list and transitions can still name it.
      if (!state.clip) {
        Report(
            fmt::format("PartAnimator on \"{}\": state \"{}\" of layer {} plays nothing: its clip "
                        "\"{}\" did not load",
                        OwnerName(), s.name, index, s.clip));
      }
    }
    const bool clipLoops = state.clip && state.clip->loop;
    // An explicit setting overrides the clip's own flag; FromClip without a loaded clip plays
    // once.
    state.loop = s.loop == StateLoop::FromClip ? clipLoops : s.loop == StateLoop::Loop;
    if (state.clip)
      for (const BoneTrack& track : state.clip->tracks) BoneIndex(track.bone);
    run.states.push_back(std::move(state));
  }
  // Transitions store indices into run.states, so all states must be in place first, and this must
  // happen before the run is moved away.
  BuildTransitions(authored, run, index);
  layers.push_back(std::move(run));
}

void PartAnimator::Runtime::BuildTransitions(const PartAnimator::Layer& authored, LayerRun& run,
                                             size_t index) {
  const auto find = [&run](const std::string& name) {
    for (size_t i = 0; i < run.states.size(); ++i)
      if (run.states[i].name == name) return static_cast<int>(i);
    return -1;
  };
  for (size_t i = 0; i < authored.transitions.size(); ++i) {
    const PartAnimator::Transition& t = authored.transitions[i];
    TransitionRun tr;
    tr.from = t.from.empty() ? -1 : find(t.from);
    tr.to = find(t.to);
    tr.blend = std::max(0.0f, t.blend);
    // An index of -1 in `from` stands for any state but also for a name that was not found; this
    // tells the two apart.
    const bool fromOk = t.from.empty() || tr.from >= 0;
    if (!fromOk || tr.to < 0 || (t.from.empty() && t.trigger.empty())) {
      Report(
          fmt::format("PartAnimator on \"{}\": transition {} of layer {} ({} -> {}) is left out: "
                      "expected states of the layer, and a trigger when it leaves any state",
                      OwnerName(), i, index, t.from.empty() ? "any state" : t.from, t.to));
      continue;
    }
    if (!t.trigger.empty()) {
      // Trigger names are shared by all layers, so one name has one armed flag, and the first
      // transition that takes it in TakeTransition clears it for the others.
      tr.trigger = FindTrigger(t.trigger);
      if (tr.trigger < 0) {
        triggers.push_back(t.trigger);
        tr.trigger = static_cast<int>(triggers.size()) - 1;
      }
    }
    run.transitions.push_back(tr);
  }
}

// Adds the bone when the name is new. Bones are only appended, so an index stays valid until the
// next Build.
int PartAnimator::Runtime::BoneIndex(const std::string& name) {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  bones.push_back({name, {}, {}, false});
  return static_cast<int>(bones.size()) - 1;
}

void PartAnimator::Runtime::Bind() {
  shownValid_ = false;  // rest poses may change
  for (Bone& bone : bones) {
    SceneObject* found = FindBone(owner_->Object(), bone.name);
    if (!found) {
      Report(
          fmt::format("PartAnimator on \"{}\": no object named \"{}\" below it; its tracks are "
                      "skipped",
                      OwnerName(), bone.name));
      // Apply skips a bone without an object. If the bone turns up at a later Bind, the null
      // differs from what was found, so its rest pose is read again.
      bone.object = nullptr;
      continue;
    }
    // A bone found again keeps its rest pose; a new one brings its own.
    if (!bone.bound || bone.object.Get() != found) {
      // Read only for a newly found object: one that Apply has already moved stands in a sampled
      // pose, which would otherwise become its rest pose.
      const Transform& t = found->GetTransform();
      bone.rest = {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
      bone.bound = true;
    }
    bone.object = found;
  }
}

// Returns -1 for an invalid layer or an unknown name; of several states with the same name, the
// first wins.
int PartAnimator::Runtime::FindState(int layer, std::string_view name) const {
  if (!ValidLayer(layer)) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// The lowest layer wins when several have a state of this name.
int PartAnimator::Runtime::FirstLayerWith(std::string_view state) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (FindState(static_cast<int>(i), state) >= 0) return static_cast<int>(i);
  return -1;
}

int PartAnimator::Runtime::FindTrigger(std::string_view name) const {
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i] == name) return static_cast<int>(i);
  return -1;
}

// Messages are compared by their full text, so a problem met every frame is logged once. Build
// does not clear the list, so a rebuild does not repeat them either.
void PartAnimator::Runtime::Report(std::string text) {
  if (std::find(reported_.begin(), reported_.end(), text) != reported_.end()) return;
  log::Error("{}", text);
  reported_.push_back(std::move(text));
}

const std::string& PartAnimator::Runtime::OwnerName() const { return owner_->Object().name; }

}  // namespace sky
