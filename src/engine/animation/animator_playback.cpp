// An animator's play: time, holds, transitions, clip events and the pose
// each bone gets from the layers.
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator_runtime.h"

namespace sky {
namespace {

// A driver that divides by a zero span hands in infinities or NaN; the
// pose must stay a pose.
float SaneTime(float t, bool loop) {
  if (std::isnan(t)) return 0.0f;
  if (std::isinf(t)) return t > 0.0f && !loop ? 1.0f : 0.0f;
  return t;
}

BonePose Mix(const BonePose& a, const BonePose& b, float f) {
  if (f >= 1.0f) return b;
  if (f <= 0.0f) return a;
  return {glm::mix(a.position, b.position, f), glm::slerp(a.rotation, b.rotation, f),
          glm::mix(a.scale, b.scale, f)};
}

}  // namespace

void PartAnimator::Runtime::Advance(float dt, int64_t stepIndex) {
  for (size_t i = 0; i < layers.size(); ++i) {
    LayerRun& layer = layers[i];
    if (layer.current < 0) continue;
    // A whole physics step went by without a new scrub: the driver let go.
    if (layer.scrubbed && stepIndex - layer.scrubStep >= 2) layer.scrubbed = false;
    const StateRun& state = layer.states[static_cast<size_t>(layer.current)];
    if (!layer.scrubbed) {
      const float delta = dt * owner_->speed * state.speed / state.Length();
      const float from = layer.time;
      layer.time += delta;
      // A state that plays once waits at its start when played backwards.
      if (!state.loop && layer.time < 0.0f) layer.time = 0.0f;
      if (delta > 0.0f) QueueEvents(state, from, layer.time, false);
    }
    if (layer.previous >= 0) {
      const StateRun& before = layer.states[static_cast<size_t>(layer.previous)];
      layer.previousTime += dt * owner_->speed * before.speed / before.Length();
      layer.blendElapsed += dt;
      if (layer.blendElapsed >= layer.blendLength) layer.previous = -1;
    }
    TakeTransition(static_cast<int>(i));
  }
}

bool PartAnimator::Runtime::TakeTransition(int index) {
  LayerRun& layer = layers[static_cast<size_t>(index)];
  const StateRun& state = layer.states[static_cast<size_t>(layer.current)];
  for (const TransitionRun& t : layer.transitions) {
    if (t.from >= 0 && t.from != layer.current) continue;
    if (t.trigger >= 0) {
      if (!armed[static_cast<size_t>(t.trigger)]) continue;
      armed[static_cast<size_t>(t.trigger)] = 0;
    } else if (layer.scrubbed || state.loop || layer.time < 1.0f) {
      continue;
    }
    Enter(index, t.to, 0.0f, t.blend);
    return true;
  }
  return false;
}

void PartAnimator::Runtime::Enter(int index, int state, float normalizedTime, float blend) {
  LayerRun& layer = layers[static_cast<size_t>(index)];
  const StateRun& next = layer.states[static_cast<size_t>(state)];
  if (blend > 0.0f && layer.current >= 0) {
    layer.previous = layer.current;
    layer.previousTime = layer.time;
    layer.blendElapsed = 0.0f;
    layer.blendLength = blend;
  } else {
    layer.previous = -1;
  }
  layer.current = state;
  layer.time = SaneTime(normalizedTime, next.loop);
  layer.scrubbed = false;
  QueueEvents(next, layer.time, layer.time, true);
}

void PartAnimator::Runtime::Scrub(int index, int state, float normalizedTime, int64_t stepIndex) {
  LayerRun& layer = layers[static_cast<size_t>(index)];
  const StateRun& next = layer.states[static_cast<size_t>(state)];
  const float t = SaneTime(normalizedTime, next.loop);
  if (layer.current == state) {
    if (t > layer.time) QueueEvents(next, layer.time, t, false);
  } else {
    QueueEvents(next, t, t, true);
  }
  // Scrubbing sets the pose exactly: no fade from what was there.
  layer.previous = -1;
  layer.current = state;
  layer.time = t;
  layer.scrubbed = true;
  layer.scrubStep = stepIndex;
}

// Queues the events whose normalised times lie in (from, to], or
// [from, to] when entering a state. A looping state passes an event once
// per run; a frame that covers a whole run or more passes each once.
void PartAnimator::Runtime::QueueEvents(const StateRun& state, float from, float to,
                                        bool inclusive) const {
  if (!state.clip || state.clip->events.empty() || to < from) return;
  const auto& events = state.clip->events;
  AnimationSystem& system = AnimationSystem::Get();
  const auto inRange = [&](float x) { return (inclusive ? x >= from : x > from) && x <= to; };
  const auto queue = [&](size_t i) { system.Queue({Ref<PartAnimator>(owner_), state.clip, i}); };
  const float length = state.clip->length;
  if (!state.loop) {
    for (size_t i = 0; i < events.size(); ++i)
      if (inRange(events[i].time / length)) queue(i);
    return;
  }
  if (to - from >= 1.0f) {
    for (size_t i = 0; i < events.size(); ++i) queue(i);
    return;
  }
  for (float run = std::floor(from); run <= std::floor(to); run += 1.0f)
    for (size_t i = 0; i < events.size(); ++i)
      if (inRange(run + events[i].time / length)) queue(i);
}

BonePose PartAnimator::Runtime::PoseOf(size_t bone) const {
  BonePose pose = bones[bone].rest;
  for (size_t i = 0; i < layers.size(); ++i) {
    const LayerRun& layer = layers[i];
    if (layer.current < 0) continue;
    const StateRun& now = layer.states[static_cast<size_t>(layer.current)];
    const StateRun* before =
        layer.previous >= 0 ? &layer.states[static_cast<size_t>(layer.previous)] : nullptr;
    const int nowTrack = now.trackOfBone[bone];
    const int beforeTrack = before ? before->trackOfBone[bone] : -1;
    // Layers above the first touch only the bones their clips animate.
    if (i > 0 && nowTrack < 0 && beforeTrack < 0) continue;
    BonePose layerPose = pose;
    if (nowTrack >= 0)
      now.clip->SampleTrack(static_cast<size_t>(nowTrack), now.Seconds(layer.time), layerPose,
                            &now.cursors[static_cast<size_t>(nowTrack)]);
    if (before) {
      BonePose old = pose;
      if (beforeTrack >= 0)
        before->clip->SampleTrack(static_cast<size_t>(beforeTrack),
                                  before->Seconds(layer.previousTime), old,
                                  &before->cursors[static_cast<size_t>(beforeTrack)]);
      layerPose = Mix(old, layerPose, layer.blendElapsed / layer.blendLength);
    }
    pose = Mix(pose, layerPose, layer.weight);
  }
  return pose;
}

// What PoseOf gives for every bone in that case, with each track sampled
// once and no mixing: the first layer starts from the rest pose, and a
// full weight without a fade takes its pose as it is.
bool PartAnimator::Runtime::PoseOneLayer() const {
  if (layers.size() != 1) return false;
  const LayerRun& layer = layers.front();
  if (layer.current < 0 || layer.previous >= 0 || !(layer.weight >= 1.0f)) return false;
  for (size_t i = 0; i < bones.size(); ++i) shownPoses_[i] = bones[i].rest;
  const StateRun& now = layer.states[static_cast<size_t>(layer.current)];
  if (!now.clip) return true;
  const float seconds = now.Seconds(layer.time);
  for (size_t t = 0; t < now.boneOfTrack.size(); ++t) {
    const int bone = now.boneOfTrack[t];
    if (bone >= 0)
      now.clip->SampleTrack(t, seconds, shownPoses_[static_cast<size_t>(bone)], &now.cursors[t]);
  }
  return true;
}

PartAnimator::Runtime::LayerKey PartAnimator::Runtime::KeyOf(const LayerRun& l) {
  return {l.current, l.previous, l.time, l.previousTime, l.blendElapsed, l.blendLength, l.weight};
}

bool PartAnimator::Runtime::SameAsShown() const {
  if (!shownValid_ || shownKeys_.size() != layers.size() || shownPoses_.size() != bones.size())
    return false;
  for (size_t i = 0; i < layers.size(); ++i) {
    const LayerKey key = KeyOf(layers[i]);
    // Bit for bit: equal bits give equal poses.
    if (std::memcmp(&key, &shownKeys_[i], sizeof key) != 0) return false;
  }
  return true;
}

void PartAnimator::Runtime::Apply() const {
  if (!SameAsShown()) {
    shownKeys_.resize(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) shownKeys_[i] = KeyOf(layers[i]);
    shownPoses_.resize(bones.size());
    if (!PoseOneLayer())
      for (size_t i = 0; i < bones.size(); ++i) shownPoses_[i] = PoseOf(i);
    shownValid_ = true;
  }
  for (size_t i = 0; i < bones.size(); ++i) {
    SceneObject* object = bones[i].object.Get();
    if (!object) continue;
    const BonePose& pose = shownPoses_[i];
    // Only real changes, so that resting bones do not count as moved.
    Transform& t = object->GetTransform();
    if (t.LocalPosition() != pose.position) t.SetLocalPosition(pose.position);
    if (t.LocalRotation() != pose.rotation) t.SetLocalRotation(pose.rotation);
    if (t.LocalScale() != pose.scale) t.SetLocalScale(pose.scale);
  }
}

}  // namespace sky
