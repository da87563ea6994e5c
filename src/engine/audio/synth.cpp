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
// Length of the fade that ToPcm puts on the end of a whole one-shot mix, about 882 frames; the
// shorter fade above belongs to each voice.
constexpr float kOneShotFadeSeconds = 0.02f;

// One cycle of a sine, looked up with linear interpolation: a tone reads
// it once per partial and sample, far cheaper than the library sine.
class SineTable {
 public:
  SineTable() {
    // The loop fills one entry more than kSize, so interpolating from the last index, 4095, can
    // read entry 4096 without wrapping.
    for (int i = 0; i <= kSize; ++i) table_[i] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
  }
  static constexpr int kSize = 4096;
  const float* Data() const { return table_; }

 private:
  float table_[kSize + 1];
};

// The table is built on the first call and shared by all tones; initialising a local static is
// thread-safe.
const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// `cycles` in [0, 1).
inline float SineAt(const float* table, double cycles) {
  // A quarter cycle gives x = 1024 and a fraction of 0, so the result is entry 1024, the sine's
  // top. A value of 1 or more would read past the table.
  const double x = cycles * SineTable::kSize;
  const int i = static_cast<int>(x);
  return table[i] + (table[i + 1] - table[i]) * static_cast<float>(x - i);
}

// One subtraction is enough only while each step stays below one cycle: 0.9 + 0.3 wraps to 0.2.
inline double Wrap(double cycles) { return cycles >= 1.0 ? cycles - 1.0 : cycles; }

// Steps an Envelope sample by sample with multiplications only.
class EnvelopeRun {
 public:
  // The attack lasts at least one frame, so Next never divides by zero. A holdEnd_ of -1 marks a
  // hit, which decays towards 0 and has no release. Each step factor makes its part fall to 1/e in
  // its time constant: a decay of 0.1 s takes 4410 frames.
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
      // The offset is the distance still to fall. With a sustain of 0.4 it starts at 0.6, so the
      // level goes from 1 down towards 0.4.
      level = target_ + offset_;
      offset_ *= decayStep_;
    } else {
      // The release starts from the level actually reached, not from the sustain, so a hold
      // shorter than the decay causes no jump.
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
  // Reads target_, which must therefore be declared earlier. It makes the level exactly 1 when the
  // attack ends.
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
  // A factor of 1 keeps the frequency, which is how an end of 0 means no glide. Otherwise equal
  // times give equal ratios: from 440 to 880 Hz the halfway point is about 622 Hz.
  if (to <= 0.0f || from <= 0.0f || frames <= 0) return 1.0f;
  return std::pow(to / from, 1.0f / static_cast<float>(frames));
}

}  // namespace

// Twelve notes double the frequency: 57 gives 220 Hz and 81 gives 880 Hz.
float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

// At least one frame is allocated, since MixWriter takes its start modulo the length. right_ is
// sized from left_, which relies on left_ being declared first.
Mix::Mix(float seconds, bool wrap)
    : left_(static_cast<size_t>(std::max<int64_t>(1, std::lround(seconds * kRate)))),
      right_(left_.size()),
      wrap_(wrap) {}

int64_t Mix::Write(int64_t frames) {
  int64_t written = 0;
  while (written < frames && nextVoice_ < voices_.size()) {
    const int64_t asked = frames - written;
    const int64_t n = voices_[nextVoice_]->Write(asked);
    written += n;
    // A voice that wrote less than asked is finished, so it is freed and the next one gets the
    // rest of the budget. With voices of 100 and 50 frames, Write(100) returns 100 with the first
    // still in place; the next Write(100) gets 0 from it, frees it, and returns the second's 50.
    if (n < asked) voices_[nextVoice_++].reset();
  }
  return written;
}

// Works through the stages across calls, so the caller must pass the same `out` and `channels`
// until it returns true. The scan must finish before converting because the scale depends on the
// loudest sample. With 1000 frames and a budget of 600, two calls scan and two convert. Once done,
// further calls return true and leave `out` alone.
bool Mix::ToPcm(float peak, int channels, int64_t frames, PcmClip& out) {
  const size_t size = left_.size();
  // Keeps a centred sound at its level in mono: a 1.0 is panned to 0.707 on each side, and 1.414 *
  // 0.707 is 1 again.
  const float monoGain = std::sqrt(0.5f);
  const int outChannels = channels == 1 ? 1 : 2;
  // Where this call's work ends: `frames` further on, or at the end.
  auto budgetEnd = [&] {
    // Compares with what is left before adding, so a huge budget cannot overflow the sum.
    return static_cast<int64_t>(size - at_) <= frames ? size : at_ + static_cast<size_t>(frames);
  };
  if (stage_ == Stage::Fade) {
    // A one-shot cut at its length fades out instead of clicking.
    if (!wrap_) {
      // A wrapping mix skips this, as a fade would leave a dip at the loop's seam. The fade is
      // limited to the mix's size so that a very short mix is not indexed below 0.
      const size_t fade = std::min(size, static_cast<size_t>(kOneShotFadeSeconds * kRate));
      for (size_t i = 0; i < fade; ++i) {
        // Counts back from the end: the last frame gets 0, and the gain rises towards 1 going
        // backwards.
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        left_[size - 1 - i] *= g;
        right_[size - 1 - i] *= g;
      }
    }
    out = PcmClip{};
    out.rate = kRate;
    out.channels = outChannels;
    out.samples.reserve(size * static_cast<size_t>(outChannels));
    stage_ = Stage::Scan;
    at_ = 0;
  }
  if (stage_ == Stage::Scan) {
    const size_t end = budgetEnd();
    for (; at_ < end; ++at_) {
      if (outChannels == 1) {
        loudest_ = std::max(loudest_, std::fabs((left_[at_] + right_[at_]) * monoGain));
      } else {
        loudest_ = std::max({loudest_, std::fabs(left_[at_]), std::fabs(right_[at_])});
      }
    }
    if (at_ < size) return false;
    // A silent mix gets scale 0 instead of a division by zero. With a loudest sample of 2 and a
    // peak of 0.8 the scale is 13106.8, so that sample becomes 26214.
    scale_ = loudest_ > 0.0f ? peak * 32767.0f / loudest_ : 0.0f;
    stage_ = Stage::Convert;
    at_ = 0;
    // Converting starts with the next call, even if this one has budget left.
    return false;
  }
  if (stage_ == Stage::Convert) {
    const float scale = scale_;
    auto convert = [scale](float v) {
      // Clamping keeps a peak above 1 from overflowing 16 bits.
      return static_cast<int16_t>(std::clamp(std::lround(v * scale), -32767l, 32767l));
    };
    const size_t end = budgetEnd();
    for (; at_ < end; ++at_) {
      if (outChannels == 1) {
        out.samples.push_back(convert((left_[at_] + right_[at_]) * monoGain));
      } else {
        out.samples.push_back(convert(left_[at_]));
        out.samples.push_back(convert(right_[at_]));
      }
    }
    if (at_ < size) return false;
    stage_ = Stage::Done;
  }
  return true;
}

PanGains Pan(float pan) {
  // Maps -1..1 to an angle of 0 to 90 degrees. The squares of cosine and sine add up to 1, so the
  // power stays equal; the centre gives 0.707 on both sides.
  const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
  return {std::cos(angle), std::sin(angle)};
}

float Envelope::Length() const {
  // The decay adds no time here because it runs within the hold. A hit with an attack of 0.005 s
  // and a decay of 0.1 s lasts 0.465 s.
  if (hold > 0.0f) return attack + hold + release * kSilentTimeConstants;
  return attack + decay * kSilentTimeConstants;
}

namespace {

// A tone's partials, envelope, glide and vibrato, stepped sample by sample.
class ToneVoice : public Voice {
 public:
  ToneVoice(Mix& mix, const Tone& t, int64_t first, int64_t frames)
      : frames_(frames),
        glideFrames_(t.hzEnd > 0.0f ? std::lround(t.glide * kRate) : 0),
        glideStep_(GlideStep(t.hz, t.hzEnd, glideFrames_)),
        sine_(Sine().Data()),
        env_(t.env),
        out_(mix, first, Pan(t.pan)),
        fadeFrames_(std::min<int64_t>(frames, std::lround(kEndFadeSeconds * kRate))),
        hz_(t.hz),
        vibratoHz_(t.vibratoHz),
        vibratoDepth_(t.vibratoCents * 0.000577623f) {  // ln(2) / 1200
    // Only the partials that sound, each with its own phase.
    for (size_t k = 0; k < t.partials.size(); ++k) {
      // Silent partials are dropped, but the ratio still comes from k: amplitudes 1, 0, 0.5 leave
      // ratios 1 and 3 when there is no stretch.
      if (t.partials[k] == 0.0f) continue;
      const float n = static_cast<float>(k + 1);
      parts_[count_++] = {n * (1.0f + t.stretch * static_cast<float>(k)), t.partials[k] * t.amp,
                          std::exp(-t.damping * static_cast<float>(k) / kRate), 0.0};
    }
  }

  int64_t Write(int64_t frames) override {
    const float nyquistGuard = 0.45f * kRate;
    const int64_t begin = i_;
    // Once all frames are written this returns 0, which tells Mix::Write to move on. Phases,
    // envelope and pitch live in members, so the next slice continues exactly where this one
    // stopped.
    const int64_t end = std::min(frames_, i_ + frames);
    for (; i_ < end; ++i_) {
      float f = hz_;
      if (vibratoDepth_ != 0.0f) {
        // Linear approximation of a pitch shift in cents: 50 cents swing the frequency by about
        // 2.9 percent.
        f *= 1.0f + vibratoDepth_ * SineAt(sine_, vibratoPhase_);
        vibratoPhase_ = Wrap(vibratoPhase_ + vibratoHz_ / kRate);
      }
      float sum = 0.0f;
      for (int k = 0; k < count_; ++k) {
        Partial& p = parts_[k];
        const float fk = f * p.ratio;
        // A partial above the guard would alias; it is silent until a glide
        // brings it back, which also keeps each phase step below one cycle.
        if (fk < nyquistGuard) {
          sum += p.amp * SineAt(sine_, p.phase);
          p.phase = Wrap(p.phase + fk / kRate);
        }
        // Damping goes on while a partial is muted by the guard, so it comes back as quiet as its
        // age demands.
        p.amp *= p.fall;
      }
      float v = sum * env_.Next();
      // Counts the frames left, this one included, so a 132-frame fade ends on a gain of 1/132. It
      // also covers a voice that the mix's end cuts short.
      if (frames_ - i_ < fadeFrames_)
        v *= static_cast<float>(frames_ - i_) / static_cast<float>(fadeFrames_);
      out_.Put(v);
      if (i_ < glideFrames_) hz_ *= glideStep_;
    }
    return end - begin;
  }

 private:
  struct Partial {
    float ratio, amp, fall;
    double phase;
  };
  int64_t frames_;
  int64_t glideFrames_;
  float glideStep_;
  const float* sine_;
  // Sized from Tone's own array, so count_ cannot run past it.
  Partial parts_[std::tuple_size_v<decltype(Tone::partials)>];
  int count_ = 0;
  EnvelopeRun env_;
  MixWriter out_;
  int64_t fadeFrames_;
  float hz_;
  double vibratoPhase_ = 0.0;
  float vibratoHz_;
  float vibratoDepth_;
  int64_t i_ = 0;
};

// Filtered noise under an envelope, its corner sweeping.
class NoiseVoice : public Voice {
 public:
  // `length` is the whole envelope and `frames` the part that fits the mix. The sweep uses
  // `length`, so a noise cut by the mix's end sweeps at the same speed as an uncut one.
  NoiseVoice(Mix& mix, const Noise& n, int64_t first, int64_t length, int64_t frames)
      : frames_(frames),
        sweep_(GlideStep(n.hz, n.hzEnd, length)),
        fadeFrames_(std::min<int64_t>(frames, std::lround(kEndFadeSeconds * kRate))),
        source_(n.seed),
        env_(n.env),
        out_(mix, first, Pan(n.pan)),
        corner_(n.hz),
        resonance_(n.resonance),
        amp_(n.amp),
        mode_(n.mode) {}

  int64_t Write(int64_t frames) override {
    const int64_t begin = i_;
    const int64_t end = std::min(frames_, i_ + frames);
    for (; i_ < end; ++i_) {
      // Moving the corner every few samples is smooth enough to hear as a sweep.
      if (i_ % 16 == 0) filter_.Set(corner_, resonance_);
      float v = filter_.Run(source_.Next(), mode_) * amp_ * env_.Next();
      if (frames_ - i_ < fadeFrames_)
        v *= static_cast<float>(frames_ - i_) / static_cast<float>(fadeFrames_);
      out_.Put(v);
      // The corner moves every frame, though the filter takes it up only every 16th. Those are
      // counted from the voice's own start, so slicing the work does not change the sound.
      corner_ *= sweep_;
    }
    return end - begin;
  }

 private:
  int64_t frames_;
  float sweep_;
  int64_t fadeFrames_;
  NoiseSource source_;
  Filter filter_;
  EnvelopeRun env_;
  MixWriter out_;
  float corner_;
  float resonance_;
  float amp_;
  FilterMode mode_;
  int64_t i_ = 0;
};

}  // namespace

// Only queues the voice; its samples are computed in Mix::Write. A tone that starts at or after
// the end of a one-shot mix has no room and is dropped.
void AddTone(Mix& mix, const Tone& t) {
  const int64_t first = StartFrame(t.start);
  const int64_t frames = mix.Room(first, LengthFrames(t.env));
  if (frames <= 0) return;
  mix.Add(std::make_unique<ToneVoice>(mix, t, first, frames));
}

// Changes the coefficients but not the filter's memory, so it can be called in mid-sound. The
// corner stays below half the sample rate, where the tangent would run to infinity, and the floor
// on resonance avoids a division by zero.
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
  // These two values are the filter's memory between samples, so samples must be passed in order,
  // with one Filter for each sound.
  ic1_ = 2.0f * v1 - ic1_;
  ic2_ = 2.0f * v2 - ic2_;
  switch (mode) {
    case FilterMode::LowPass:
      return v2;
    case FilterMode::BandPass:
      return v1;
    case FilterMode::HighPass:
      // The high output is what remains of the input after the damped band and the low output are
      // taken away.
      return in - damp_ * v1 - v2;
  }
  return v2;
}

void AddNoise(Mix& mix, const Noise& n) {
  const int64_t first = StartFrame(n.start);
  const int64_t length = LengthFrames(n.env);
  const int64_t frames = mix.Room(first, length);
  if (frames <= 0) return;
  mix.Add(std::make_unique<NoiseVoice>(mix, n, first, length, frames));
}

}  // namespace sky::synth
