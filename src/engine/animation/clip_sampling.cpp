// Sampling a clip's tracks: linear positions and scales, spherical rotations.
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "platform/animation.h"

namespace sky {
namespace {

// The index of the last key at or before `t` (0 before the first key) and
// the fraction of the way to the next one.
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t, float& fraction) {
  fraction = 0.0f;
  if (t <= keys.front().time) return 0;
  if (t >= keys.back().time) return keys.size() - 1;
  const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](float time, const Key& k) { return time < k.time; });
  const size_t i = static_cast<size_t>(next - keys.begin()) - 1;
  fraction = (t - keys[i].time) / (keys[i + 1].time - keys[i].time);
  return i;
}

glm::vec3 SampleVector(const std::vector<VectorKey>& keys, float t) {
  float f = 0.0f;
  const size_t i = Segment(keys, t, f);
  if (f <= 0.0f) return keys[i].value;
  return glm::mix(keys[i].value, keys[i + 1].value, f);
}

glm::quat SampleRotation(const std::vector<RotationKey>& keys, float t) {
  float f = 0.0f;
  const size_t i = Segment(keys, t, f);
  if (f <= 0.0f) return keys[i].value;
  // glm::slerp takes the shorter way round.
  return glm::slerp(keys[i].value, keys[i + 1].value, f);
}

}  // namespace

void AnimationClip::SampleTrack(size_t track, float seconds, BonePose& pose) const {
  if (track >= tracks.size()) return;
  const BoneTrack& b = tracks[track];
  const float t = std::clamp(seconds, 0.0f, length);
  if (!b.positions.empty()) pose.position = SampleVector(b.positions, t);
  if (!b.rotations.empty()) pose.rotation = SampleRotation(b.rotations, t);
  if (!b.scales.empty()) pose.scale = SampleVector(b.scales, t);
}

int AnimationClip::FindTrack(std::string_view bone) const {
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].bone == bone) return static_cast<int>(i);
  return -1;
}

}  // namespace sky
