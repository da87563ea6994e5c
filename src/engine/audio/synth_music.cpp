// The looping clips: the flight wind and four bars of background music.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/synth_clips.h"

namespace sky::synth {
namespace {

constexpr float kWindSeconds = 4.0f;
constexpr float kWindOverlap = 0.5f;

constexpr float kBeat = 60.0f / 112.0f;  // seconds per beat at 112 bpm
constexpr int kBars = 4;
constexpr float kBar = 4.0f * kBeat;
constexpr float kEighth = kBeat * 0.5f;

// One layer of wind: filtered noise whose corner and level drift in
// gusts that repeat exactly once per loop. It runs on past the loop's end
// and fades out there while its start fades in, so the seam is a
// constant-power crossfade of the same sound.
class WindLayer : public Voice {
 public:
  WindLayer(Mix& m, FilterMode mode, float hz, float depth, float resonance, float amp, float pan,
            uint32_t seed)
      : loop_(m.Frames()),
        overlap_(std::lround(kWindOverlap * kRate)),
        out_(m, 0, Pan(pan)),
        noise_(seed),
        mode_(mode),
        hz_(hz),
        depth_(depth),
        resonance_(resonance),
        amp_(amp) {}

  int64_t Write(int64_t frames) override {
    const int64_t begin = i_;
    const int64_t end = std::min(loop_ + overlap_, i_ + frames);
    for (; i_ < end; ++i_) {
      const float phase = static_cast<float>(i_ % loop_) / static_cast<float>(loop_);
      const float gust =
          0.6f + 0.25f * std::sin(kTwoPi * phase) + 0.15f * std::sin(kTwoPi * 3.0f * phase + 1.3f);
      if (i_ % 16 == 0) filter_.Set(hz_ * (1.0f + depth_ * (gust - 0.6f)), resonance_);
      float fade = 1.0f;
      if (i_ < overlap_) fade = std::sin(0.5f * 3.14159265f * static_cast<float>(i_) / overlap_);
      if (i_ >= loop_)
        fade = std::cos(0.5f * 3.14159265f * static_cast<float>(i_ - loop_) / overlap_);
      const float v = filter_.Run(noise_.Next(), mode_) * amp_ * gust * fade;
      out_.Put(v);
    }
    return end - begin;
  }

 private:
  int64_t loop_;
  int64_t overlap_;
  MixWriter out_;
  NoiseSource noise_;
  Filter filter_;
  FilterMode mode_;
  float hz_, depth_, resonance_, amp_;
  int64_t i_ = 0;
};

void AddWindLayer(Mix& m, FilterMode mode, float hz, float depth, float resonance, float amp,
                  float pan, uint32_t seed) {
  m.Add(std::make_unique<WindLayer>(m, mode, hz, depth, resonance, amp, pan, seed));
}

void Wind(Mix& m, int) {
  AddWindLayer(m, FilterMode::LowPass, 500.0f, 1.5f, 0.7f, 0.6f, -0.3f, 101);
  AddWindLayer(m, FilterMode::LowPass, 450.0f, 1.5f, 0.7f, 0.6f, 0.3f, 103);
  AddWindLayer(m, FilterMode::BandPass, 1300.0f, 1.2f, 6.0f, 0.12f, 0.1f, 107);
}

struct Chord {
  float bass;    // MIDI note of the bass root
  float pad[3];  // close voicing around middle C
  float arp[4];  // chord tones an octave up, for the arpeggio
};

// I - vi - IV - V in C major, voiced to move as little as possible.
const Chord kProgression[kBars] = {
    {48, {60, 64, 67}, {72, 76, 79, 84}},
    {45, {60, 64, 69}, {69, 72, 76, 81}},
    {41, {60, 65, 69}, {69, 72, 77, 81}},
    {43, {59, 62, 67}, {67, 71, 74, 79}},
};

void Pad(Mix& m, float start, const Chord& c) {
  for (int n = 0; n < 3; ++n) {
    // Spread across the stereo field, each note with a slow, slightly
    // different shimmer, so the chord breathes.
    Tone t;
    t.start = start;
    t.hz = NoteHz(c.pad[n]);
    t.amp = 0.07f;
    t.pan = 0.45f * static_cast<float>(n - 1);
    t.env.attack = 0.3f;
    t.env.decay = 0.8f;
    t.env.sustain = 0.75f;
    t.env.hold = kBar - 0.3f;
    t.env.release = 0.35f;
    t.partials = {1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
    t.vibratoHz = 4.5f + 0.7f * static_cast<float>(n);
    t.vibratoCents = 7.0f;
    AddTone(m, t);
  }
}

Tone Pluck(float start, float midi, float amp, float decay, float pan) {
  Tone t;
  t.start = start;
  t.hz = NoteHz(midi);
  t.amp = amp;
  t.pan = pan;
  t.env.attack = 0.003f;
  t.env.decay = decay;
  t.partials = {1.0f, 0.5f, 0.3f, 0.15f, 0.08f, 0.0f};
  t.damping = 6.0f;
  return t;
}

void Arpeggio(Mix& m, float start, const Chord& c) {
  static const int kPattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (int i = 0; i < 8; ++i) {
    const float pan = i % 2 ? 0.35f : -0.35f;
    AddTone(m,
            Pluck(start + kEighth * static_cast<float>(i), c.arp[kPattern[i]], 0.1f, 0.16f, pan));
  }
}

void Bass(Mix& m, float start, const Chord& c) {
  // On the beat, the "and" of two, and three: a light push forward.
  static const int kHits[4] = {0, 3, 4, 6};
  for (int hit : kHits) {
    Tone t = Pluck(start + kEighth * static_cast<float>(hit), c.bass, 0.28f, 0.22f, 0.0f);
    t.partials = {1.0f, 0.5f, 0.25f, 0.1f, 0.0f, 0.0f};
    t.damping = 4.0f;
    AddTone(m, t);
  }
}

void Drums(Mix& m, float start, uint32_t seed) {
  for (int beat = 0; beat < 4; ++beat) {
    const float at = start + kBeat * static_cast<float>(beat);
    if (beat % 2 == 0) {
      Tone kick;
      kick.start = at;
      kick.hz = 110.0f;
      kick.hzEnd = 45.0f;
      kick.glide = 0.08f;
      kick.amp = 0.45f;
      kick.env.attack = 0.001f;
      kick.env.decay = 0.11f;
      AddTone(m, kick);
    } else {
      Noise clap;
      clap.start = at;
      clap.amp = 0.35f;
      clap.env.attack = 0.001f;
      clap.env.decay = 0.08f;
      clap.hz = 1700.0f;
      clap.resonance = 0.8f;
      clap.seed = seed + static_cast<uint32_t>(beat);
      AddNoise(m, clap);
    }
    for (int half = 0; half < 2; ++half) {
      Noise hat;
      hat.start = at + kEighth * static_cast<float>(half);
      hat.amp = half ? 0.09f : 0.06f;
      hat.pan = 0.2f;
      hat.env.attack = 0.0005f;
      hat.env.decay = 0.018f;
      hat.mode = FilterMode::HighPass;
      hat.hz = 7500.0f;
      hat.seed = seed + 10u + static_cast<uint32_t>(beat * 2 + half);
      AddNoise(m, hat);
    }
  }
}

void Music(Mix& m, int) {
  for (int bar = 0; bar < kBars; ++bar) {
    const float start = kBar * static_cast<float>(bar);
    const Chord& c = kProgression[bar];
    Pad(m, start, c);
    Arpeggio(m, start, c);
    Bass(m, start, c);
    Drums(m, start, 200u + 20u * static_cast<uint32_t>(bar));
  }
}

Recipe Loop(const char* name, float seconds, float peak, void (*render)(Mix&, int)) {
  Recipe r;
  r.name = name;
  r.seconds = seconds;
  r.peak = peak;
  r.channels = 2;
  r.loops = true;
  r.render = render;
  return r;
}

}  // namespace

std::vector<Recipe> LoopRecipes() {
  return {Loop("wind", kWindSeconds, 0.55f, &Wind), Loop("music", kBar * kBars, 0.6f, &Music)};
}

}  // namespace sky::synth
