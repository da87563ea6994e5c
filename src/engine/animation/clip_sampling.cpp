// Sampling a clip's tracks: linear positions and scales, spherical rotations.
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/animation.h"

namespace sky {
namespace {

// The index of the last key at or before `t` (0 before the first key) and
// the fraction of the way to the next one. `cursor` holds the index the
// last sample found: a clip played or scrubbed forward stays in the same
// pair of keys for many samples, or moves to the next pair, so the search
// is mostly a comparison or two (the index is the same either way).
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t, float& fraction, uint32_t* cursor) {
  fraction = 0.0f;
  // Not above the first key, or not a number: the first key.
  if (!(t > keys.front().time)) return 0;
  if (t >= keys.back().time) return keys.size() - 1;
  size_t i = cursor ? *cursor : 0;
  const auto within = [&](size_t at) {
    return at + 1 < keys.size() && keys[at].time <= t && t < keys[at + 1].time;
  };
  if (!cursor || !within(i)) {
    if (cursor && within(i + 1)) {
      ++i;
    } else {
      const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                         [](float time, const Key& k) { return time < k.time; });
      i = static_cast<size_t>(next - keys.begin()) - 1;
    }
    if (cursor) *cursor = static_cast<uint32_t>(i);
  }
  fraction = (t - keys[i].time) / (keys[i + 1].time - keys[i].time);
  return i;
}

glm::vec3 SampleVector(const std::vector<VectorKey>& keys, float t, uint32_t* cursor) {
  float f = 0.0f;
  const size_t i = Segment(keys, t, f, cursor);
  if (f <= 0.0f) return keys[i].value;
  return glm::mix(keys[i].value, keys[i + 1].value, f);
}

// glm::slerp(from, arc's second key, a), with what depends only on the
// two keys taken from the arc: the same operations on the same values, so
// the same bits.
glm::quat Slerp(const glm::quat& x, const RotationArc& arc, float a) {
  const glm::quat& z = arc.to;
  if (arc.nearlyStraight)
    return {glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a),
            glm::mix(x.z, z.z, a)};
  return (std::sin((1.0f - a) * arc.angle) * x + std::sin(a * arc.angle) * z) / arc.sinAngle;
}

glm::quat SampleRotation(const BoneTrack& track, float t, uint32_t* cursor) {
  const std::vector<RotationKey>& keys = track.rotations;
  float f = 0.0f;
  const size_t i = Segment(keys, t, f, cursor);
  if (f <= 0.0f) return keys[i].value;
  // glm::slerp takes the shorter way round.
  if (track.arcs.size() + 1 != keys.size()) return glm::slerp(keys[i].value, keys[i + 1].value, f);
  return Slerp(keys[i].value, track.arcs[i], f);
}

// The parts of glm::slerp(from, to, a) that do not depend on `a`.
RotationArc ArcBetween(const glm::quat& from, const glm::quat& to) {
  RotationArc arc;
  arc.to = to;
  float cosTheta = glm::dot(from, to);
  if (cosTheta < 0.0f) {
    arc.to = -to;
    cosTheta = -cosTheta;
  }
  arc.nearlyStraight = cosTheta > 1.0f - std::numeric_limits<float>::epsilon();
  if (!arc.nearlyStraight) {
    arc.angle = std::acos(cosTheta);
    arc.sinAngle = std::sin(arc.angle);
  }
  return arc;
}

}  // namespace

void AnimationClip::SampleTrack(size_t track, float seconds, BonePose& pose,
                                TrackCursor* cursor) const {
  if (track >= tracks.size()) return;
  const BoneTrack& b = tracks[track];
  const float t = std::clamp(seconds, 0.0f, length);
  if (!b.positions.empty())
    pose.position = SampleVector(b.positions, t, cursor ? &cursor->position : nullptr);
  if (!b.rotations.empty())
    pose.rotation = SampleRotation(b, t, cursor ? &cursor->rotation : nullptr);
  if (!b.scales.empty()) pose.scale = SampleVector(b.scales, t, cursor ? &cursor->scale : nullptr);
}

void AnimationClip::Prepare() {
  for (BoneTrack& track : tracks) {
    track.arcs.clear();
    for (size_t i = 0; i + 1 < track.rotations.size(); ++i)
      track.arcs.push_back(ArcBetween(track.rotations[i].value, track.rotations[i + 1].value));
  }
}

int AnimationClip::FindTrack(std::string_view bone) const {
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].bone == bone) return static_cast<int>(i);
  return -1;
}

}  // namespace sky
