// Decoded sound: interleaved 16-bit samples with their rate and channels.
#pragma once

#include <cstdint>
#include <vector>

namespace sky {

struct PcmClip {
  int rate = 44100;  // frames per second
  int channels = 1;  // 1 mono, 2 stereo (interleaved left, right)
  std::vector<int16_t> samples;

  int64_t Frames() const {
    return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
  }
  float Seconds() const {
    return rate > 0 ? static_cast<float>(Frames()) / static_cast<float>(rate) : 0.0f;
  }
};

}  // namespace sky
