// The synthesis building blocks: mix, envelopes, tones, noise and filter.
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace sky::synth {
namespace {

// Time constants until an envelope counts as silent in a mix (-40 dB).
constexpr float kSilentTimeConstants = 4.6f;
// Every sound ends with a short fade, so a cut tail never clicks.
constexpr float kEndFadeSeconds = 0.003f;
constexpr float kOneShotFadeSeconds = 0.02f;

// One cycle of a sine, looked up with linear interpolation: a tone reads
// it once per partial and sample, far cheaper than the library sine.
class SineTable {
 public:
  SineTable() {
    for (int i = 0; i <= kSize; ++i) table_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
  }
  static constexpr int kSize = 4096;
  const float* Data() const { return table_; }

 private:
  float table_[kSize + 1];
};

const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// `cycles` in [0, 1).
inline float SineAt(const float* table, double cycles) {
  const double x = cycles * SineTable::kSize;
  const int i = static_cast<int>(x);
  return table[i] + (table[i + 1] - table[i]) * static_cast<float>(x - i);
}

inline double Wrap(double cycles) { return cycles >= 1.0 ? cycles - 1.0 : cycles; }

// Steps an Envelope sample by sample with multiplications only.
class EnvelopeRun {
 public:
  explicit EnvelopeRun(const Envelope& e)
      : attackFrames_(std::max<int64_t>(1, std::lround(e.attack * kRate))),
        holdEnd_(e.hold > 0.0f ? attackFrames_ + std::lround(e.hold * kRate) : -1),
        target_(e.hold > 0.0f ? e.sustain : 0.0f),
        decayStep_(std::exp(-1.0f / (std::max(e.decay, 1e-4f) * kRate))),
        releaseStep_(std::exp(-1.0f / (std::max(e.release, 1e-4f) * kRate))) {}

  float Next() {
    float level;
    if (frame_ < attackFrames_) {
      level = static_cast<float>(frame_) / static_cast<float>(attackFrames_);
    } else if (holdEnd_ < 0 || frame_ < holdEnd_) {
      level = target_ + offset_;
      offset_ *= decayStep_;
    } else {
      if (frame_ == holdEnd_) released_ = target_ + offset_;
      level = released_;
      released_ *= releaseStep_;
    }
    ++frame_;
    return level;
  }

 private:
  int64_t attackFrames_;
  int64_t holdEnd_;
  float target_;
  float decayStep_;
  float releaseStep_;
  float offset_ = 1.0f - target_;
  float released_ = 0.0f;
  int64_t frame_ = 0;
};

int64_t StartFrame(float seconds) { return std::lround(std::max(seconds, 0.0f) * kRate); }
int64_t LengthFrames(const Envelope& e) {
  return static_cast<int64_t>(std::ceil(e.Length() * kRate));
}

// Per-sample factor that takes a frequency from `from` to `to` in `frames`.
float GlideStep(float from, float to, int64_t frames) {
  if (to <= 0.0f || from <= 0.0f || frames <= 0) return 1.0f;
  return std::pow(to / from, 1.0f / static_cast<float>(frames));
}

}  // namespace

float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

Mix::Mix(float seconds, bool wrap)
    : left_(static_cast<size_t>(std::max<int64_t>(1, std::lround(seconds * kRate)))),
      right_(left_.size()),
      wrap_(wrap) {}

PcmClip Mix::ToPcm(float peak, int channels) {
  // A one-shot cut at its length fades out instead of clicking.
  if (!wrap_) {
    const size_t fade = std::min(left_.size(), static_cast<size_t>(kOneShotFadeSeconds * kRate));
    for (size_t i = 0; i < fade; ++i) {
      const float g = static_cast<float>(i) / static_cast<float>(fade);
      left_[left_.size() - 1 - i] *= g;
      right_[right_.size() - 1 - i] *= g;
    }
  }
  const float monoGain = std::sqrt(0.5f);
  float loudest = 0.0f;
  for (size_t i = 0; i < left_.size(); ++i) {
    if (channels == 1) {
      loudest = std::max(loudest, std::fabs((left_[i] + right_[i]) * monoGain));
    } else {
      loudest = std::max({loudest, std::fabs(left_[i]), std::fabs(right_[i])});
    }
  }
  const float scale = loudest > 0.0f ? peak * 32767.0f / loudest : 0.0f;
  auto convert = [scale](float v) {
    return static_cast<int16_t>(std::clamp(std::lround(v * scale), -32767l, 32767l));
  };
  PcmClip pcm;
  pcm.rate = kRate;
  pcm.channels = channels == 1 ? 1 : 2;
  pcm.samples.reserve(left_.size() * static_cast<size_t>(pcm.channels));
  for (size_t i = 0; i < left_.size(); ++i) {
    if (pcm.channels == 1) {
      pcm.samples.push_back(convert((left_[i] + right_[i]) * monoGain));
    } else {
      pcm.samples.push_back(convert(left_[i]));
      pcm.samples.push_back(convert(right_[i]));
    }
  }
  return pcm;
}

PanGains Pan(float pan) {
  const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
  return {std::cos(angle), std::sin(angle)};
}

float Envelope::Length() const {
  if (hold > 0.0f) return attack + hold + release * kSilentTimeConstants;
  return attack + decay * kSilentTimeConstants;
}

void AddTone(Mix& mix, const Tone& t) {
  const int64_t first = StartFrame(t.start);
  const int64_t frames = mix.Room(first, LengthFrames(t.env));
  if (frames <= 0) return;
  const int64_t glideFrames = t.hzEnd > 0.0f ? std::lround(t.glide * kRate) : 0;
  const float glideStep = GlideStep(t.hz, t.hzEnd, glideFrames);
  const float nyquistGuard = 0.45f * kRate;
  const float* sine = Sine().Data();

  // Only the partials that sound, each with its own phase.
  struct Partial {
    float ratio, amp, fall;
    double phase;
  };
  Partial parts[std::tuple_size_v<decltype(t.partials)>];
  int count = 0;
  for (size_t k = 0; k < t.partials.size(); ++k) {
    if (t.partials[k] == 0.0f) continue;
    const float n = static_cast<float>(k + 1);
    parts[count++] = {n * (1.0f + t.stretch * static_cast<float>(k)), t.partials[k] * t.amp,
                      std::exp(-t.damping * static_cast<float>(k) / kRate), 0.0};
  }
  EnvelopeRun env(t.env);
  MixWriter out(mix, first, Pan(t.pan));
  const int64_t fadeFrames = std::min<int64_t>(frames, std::lround(kEndFadeSeconds * kRate));
  float hz = t.hz;
  double vibratoPhase = 0.0;
  const float vibratoDepth = t.vibratoCents * 0.000577623f;  // ln(2) / 1200
  for (int64_t i = 0; i < frames; ++i) {
    float f = hz;
    if (vibratoDepth != 0.0f) {
      f *= 1.0f + vibratoDepth * SineAt(sine, vibratoPhase);
      vibratoPhase = Wrap(vibratoPhase + t.vibratoHz / kRate);
    }
    float sum = 0.0f;
    for (int k = 0; k < count; ++k) {
      Partial& p = parts[k];
      const float fk = f * p.ratio;
      // A partial above the guard would alias; it is silent until a glide
      // brings it back, which also keeps each phase step below one cycle.
      if (fk < nyquistGuard) {
        sum += p.amp * SineAt(sine, p.phase);
        p.phase = Wrap(p.phase + fk / kRate);
      }
      p.amp *= p.fall;
    }
    float v = sum * env.Next();
    if (frames - i < fadeFrames)
      v *= static_cast<float>(frames - i) / static_cast<float>(fadeFrames);
    out.Put(v);
    if (i < glideFrames) hz *= glideStep;
  }
}

void Filter::Set(float hz, float resonance) {
  const float corner = std::clamp(hz, 20.0f, 0.45f * kRate);
  const float g = std::tan(3.14159265f * corner / kRate);
  damp_ = 1.0f / std::max(resonance, 0.1f);
  a1_ = 1.0f / (1.0f + g * (g + damp_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

float Filter::Run(float in, FilterMode mode) {
  // Trapezoidal state-variable filter: stable for any corner and resonance.
  const float v3 = in - ic2_;
  const float v1 = a1_ * ic1_ + a2_ * v3;
  const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0f * v1 - ic1_;
  ic2_ = 2.0f * v2 - ic2_;
  switch (mode) {
    case FilterMode::LowPass:
      return v2;
    case FilterMode::BandPass:
      return v1;
    case FilterMode::HighPass:
      return in - damp_ * v1 - v2;
  }
  return v2;
}

void AddNoise(Mix& mix, const Noise& n) {
  const int64_t first = StartFrame(n.start);
  const int64_t length = LengthFrames(n.env);
  const int64_t frames = mix.Room(first, length);
  if (frames <= 0) return;
  const float sweep = GlideStep(n.hz, n.hzEnd, length);
  const int64_t fadeFrames = std::min<int64_t>(frames, std::lround(kEndFadeSeconds * kRate));
  NoiseSource source(n.seed);
  Filter filter;
  EnvelopeRun env(n.env);
  MixWriter out(mix, first, Pan(n.pan));
  float corner = n.hz;
  for (int64_t i = 0; i < frames; ++i) {
    // Moving the corner every few samples is smooth enough to hear as a sweep.
    if (i % 16 == 0) filter.Set(corner, n.resonance);
    float v = filter.Run(source.Next(), n.mode) * n.amp * env.Next();
    if (frames - i < fadeFrames)
      v *= static_cast<float>(frames - i) / static_cast<float>(fadeFrames);
    out.Put(v);
    corner *= sweep;
  }
}

}  // namespace sky::synth
