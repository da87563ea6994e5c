// The synthesis building blocks: mix, envelopes, tones, noise and filter.
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace sky::synth {
namespace {

constexpr float kTwoPi = 6.28318530718f;
// The level an envelope has fallen to when it counts as silent (-50 dB).
constexpr float kSilentTimeConstants = 5.8f;
// Every sound ends with a short fade, so a cut tail never clicks.
constexpr float kEndFadeSeconds = 0.003f;

// One cycle of a sine, looked up with linear interpolation: a tone reads
// it once per partial and sample, far cheaper than the library sine.
class SineTable {
 public:
  SineTable() {
    for (int i = 0; i <= kSize; ++i) table_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
  }
  // `cycles` in [0, 1).
  float At(double cycles) const {
    const double x = cycles * kSize;
    const int i = static_cast<int>(x);
    const float frac = static_cast<float>(x - i);
    return table_[i] + (table_[i + 1] - table_[i]) * frac;
  }

 private:
  static constexpr int kSize = 4096;
  float table_[kSize + 1];
};

const SineTable& Sine() {
  static const SineTable table;
  return table;
}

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
int64_t LengthFrames(const Envelope& e) { return static_cast<int64_t>(std::ceil(e.Length() * kRate)); }

float EndFade(int64_t i, int64_t frames) {
  const int64_t fade = std::min<int64_t>(frames, std::lround(kEndFadeSeconds * kRate));
  const int64_t left = frames - i;
  return left < fade ? static_cast<float>(left) / static_cast<float>(fade) : 1.0f;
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

PcmClip Mix::ToPcm(float peak, int channels) const {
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
  const int64_t frames = LengthFrames(t.env);
  const PanGains pan = Pan(t.pan);
  const float glideStep = GlideStep(t.hz, t.hzEnd, std::lround(t.glide * kRate));
  const int64_t glideFrames = glideStep != 1.0f ? std::lround(t.glide * kRate) : 0;
  const float nyquistGuard = 0.45f * kRate;

  constexpr size_t kPartials = std::tuple_size_v<decltype(t.partials)>;
  std::array<double, kPartials> phase{};
  std::array<float, kPartials> ratio{}, amp{}, fall{};
  for (size_t k = 0; k < kPartials; ++k) {
    const float n = static_cast<float>(k + 1);
    ratio[k] = n * (1.0f + t.stretch * static_cast<float>(k));
    amp[k] = t.partials[k] * t.amp;
    fall[k] = std::exp(-t.damping * static_cast<float>(k) / kRate);
  }
  EnvelopeRun env(t.env);
  float hz = t.hz;
  double vibratoPhase = 0.0;
  const float vibratoDepth = t.vibratoCents * 0.000577623f;  // ln(2) / 1200
  for (int64_t i = 0; i < frames; ++i) {
    const float wobble = vibratoDepth != 0.0f ? 1.0f + vibratoDepth * Sine().At(vibratoPhase) : 1.0f;
    const float f = hz * wobble;
    float sum = 0.0f;
    for (size_t k = 0; k < kPartials; ++k) {
      if (amp[k] == 0.0f) continue;
      const float fk = f * ratio[k];
      if (fk < nyquistGuard) sum += amp[k] * Sine().At(phase[k]);
      phase[k] += fk / kRate;
      phase[k] -= std::floor(phase[k]);
      amp[k] *= fall[k];
    }
    const float v = sum * env.Next() * EndFade(i, frames);
    mix.Add(first + i, v * pan.left, v * pan.right);
    if (i < glideFrames) hz *= glideStep;
    vibratoPhase += t.vibratoHz / kRate;
    vibratoPhase -= std::floor(vibratoPhase);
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
    case FilterMode::LowPass: return v2;
    case FilterMode::BandPass: return v1;
    case FilterMode::HighPass: return in - damp_ * v1 - v2;
  }
  return v2;
}

void AddNoise(Mix& mix, const Noise& n) {
  const int64_t first = StartFrame(n.start);
  const int64_t frames = LengthFrames(n.env);
  const PanGains pan = Pan(n.pan);
  const float sweep = GlideStep(n.hz, n.hzEnd, frames);
  NoiseSource source(n.seed);
  Filter filter;
  EnvelopeRun env(n.env);
  float corner = n.hz;
  for (int64_t i = 0; i < frames; ++i) {
    // Moving the corner every few samples is smooth enough to hear as a sweep.
    if (i % 16 == 0) filter.Set(corner, n.resonance);
    const float v = filter.Run(source.Next(), n.mode) * n.amp * env.Next() * EndFade(i, frames);
    mix.Add(first + i, v * pan.left, v * pan.right);
    corner *= sweep;
  }
}

}  // namespace sky::synth
