// Synthesis building blocks: a stereo mix, enveloped tones with partials, filtered noise.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/pcm_clip.h"

namespace sky::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 6.28318530718f;

// Frequency of a MIDI note number (69 is A above middle C, 440 Hz).
float NoteHz(float midi);

// A sound being written into a mix. Its writing can stop after any frame
// and go on later with the same samples, so that a long clip can be made
// in short slices on a thread that has other work (a page's only one).
class Voice {
 public:
  virtual ~Voice() = default;
  // Writes up to `frames` more frames; returns how many it wrote, fewer
  // only once it has written all of them.
  virtual int64_t Write(int64_t frames) = 0;
};

// A stereo float mix of a fixed length. In a wrapping mix whatever runs
// past the end lands at the start, so a loop's tails cross its seam.
// Sounds added are written later, in the order added, by Write: every
// sample sums its sounds in that order however the work is sliced, so the
// result is the same to the bit.
class Mix {
 public:
  explicit Mix(float seconds, bool wrap = false);
  Mix(const Mix&) = delete;
  Mix& operator=(const Mix&) = delete;

  int64_t Frames() const { return static_cast<int64_t>(left_.size()); }
  bool Wraps() const { return wrap_; }
  float* Left() { return left_.data(); }
  float* Right() { return right_.data(); }
  // Where a sound of `frames` frames starting at `first` may write: the
  // frames it has before the end (all of them in a wrapping mix).
  int64_t Room(int64_t first, int64_t frames) const {
    if (wrap_) return frames;
    return first >= Frames() ? 0 : std::min(frames, Frames() - first);
  }
  void Add(std::unique_ptr<Voice> voice) { voices_.push_back(std::move(voice)); }
  // Writes the sounds added for up to `frames` frames of work, one sound
  // after another; returns the frames written, fewer once all are done.
  int64_t Write(int64_t frames);
  // After Write: fades a one-shot's last moments, scales so that the
  // loudest sample reaches `peak` (0..1) and converts; one channel sums
  // left and right. Does up to `frames` frames of work a call and returns
  // true once `out` holds the samples.
  bool ToPcm(float peak, int channels, int64_t frames, PcmClip& out);

 private:
  enum class Stage { Fade, Scan, Convert, Done };

  std::vector<float> left_;
  std::vector<float> right_;
  bool wrap_;
  std::vector<std::unique_ptr<Voice>> voices_;
  size_t nextVoice_ = 0;
  Stage stage_ = Stage::Fade;
  size_t at_ = 0;  // the next frame of the scan or the conversion
  float loudest_ = 0.0f;
  float scale_ = 0.0f;
};

// Equal-power gains for a pan from -1 (left) to 1 (right).
struct PanGains {
  float left;
  float right;
};
PanGains Pan(float pan);

// Adds a sound's frames one after another from `first` on, wrapping in a
// wrapping mix. Callers keep within Mix::Room.
class MixWriter {
 public:
  MixWriter(Mix& mix, int64_t first, PanGains pan)
      : left_(mix.Left()),
        right_(mix.Right()),
        size_(mix.Frames()),
        at_(first % mix.Frames()),
        pan_(pan) {}
  void Put(float v) {
    left_[at_] += v * pan_.left;
    right_[at_] += v * pan_.right;
    if (++at_ == size_) at_ = 0;
  }

 private:
  float* left_;
  float* right_;
  int64_t size_;
  int64_t at_;
  PanGains pan_;
};

// Linear attack, then an exponential fall: to 0 for a hit (hold 0), or to
// `sustain` for `hold` seconds and then away with `release`.
struct Envelope {
  float attack = 0.005f;  // seconds
  float decay = 0.1f;     // time constant of the fall, seconds
  float sustain = 0.0f;   // level held, 0..1
  float hold = 0.0f;      // seconds after the attack before the release
  float release = 0.1f;   // time constant of the release, seconds

  // Seconds until the level has fallen below hearing in a mix (-40 dB).
  float Length() const;
};

struct Tone {
  float start = 0.0f;  // seconds into the mix
  float hz = 440.0f;
  float hzEnd = 0.0f;  // glide target; 0 keeps the pitch
  float glide = 0.1f;  // seconds to reach hzEnd
  float amp = 0.3f;
  float pan = 0.0f;
  Envelope env;
  // Amplitudes of the harmonics, the fundamental first.
  std::array<float, 6> partials{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Extra fall per second for each partial above the first: plucked and
  // struck sounds mellow as they ring.
  float damping = 0.0f;
  // Spreads the partials apart (partial k at hz * k * (1 + stretch * (k-1))),
  // which turns a string into a bell or a rim.
  float stretch = 0.0f;
  float vibratoHz = 0.0f;
  float vibratoCents = 0.0f;
};
// Adds the tone to the mix's sounds.
void AddTone(Mix& mix, const Tone& tone);

enum class FilterMode { LowPass, BandPass, HighPass };

struct Noise {
  float start = 0.0f;
  float amp = 0.2f;
  float pan = 0.0f;
  Envelope env;
  FilterMode mode = FilterMode::BandPass;
  // The filter's corner sweeps from `hz` to `hzEnd` over the envelope.
  float hz = 1000.0f;
  float hzEnd = 0.0f;  // 0 keeps it
  // 0.5 broad to 8 narrow and whistling.
  float resonance = 0.7f;
  uint32_t seed = 1;
};
// Adds the noise to the mix's sounds.
void AddNoise(Mix& mix, const Noise& noise);

// A resonant two-pole filter with low, band and high outputs.
class Filter {
 public:
  void Set(float hz, float resonance);
  float Run(float in, FilterMode mode);

 private:
  float damp_ = 1.0f;
  float a1_ = 1.0f;
  float a2_ = 0.0f;
  float a3_ = 0.0f;
  float ic1_ = 0.0f;
  float ic2_ = 0.0f;
};

// White noise from a seed: the same seed gives the same clip every run.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
  }

 private:
  uint32_t state_;
};

}  // namespace sky::synth
