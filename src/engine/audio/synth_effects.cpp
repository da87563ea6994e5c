// The one-shot synthesised sounds of the game, built from tones and noise.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/synth_clips.h"

namespace sky::synth {
namespace {

Envelope Hit(float attack, float decay) {
  Envelope e;
  e.attack = attack;
  e.decay = decay;
  return e;
}

Envelope Held(float attack, float hold, float release, float sustain = 0.8f, float decay = 0.3f) {
  Envelope e;
  e.attack = attack;
  e.decay = decay;
  e.sustain = sustain;
  e.hold = hold;
  e.release = release;
  return e;
}

// A falling sine body: the weight of a ball or a body meeting the floor.
Tone Thump(float start, float hz, float hzEnd, float amp, float decay) {
  Tone t;
  t.start = start;
  t.hz = hz;
  t.hzEnd = hzEnd;
  t.glide = decay * 1.2f;
  t.amp = amp;
  t.env = Hit(0.002f, decay);
  t.partials = {1.0f, 0.35f, 0.12f, 0.0f, 0.0f, 0.0f};
  return t;
}

// A struck, glassy note whose upper partials die first.
Tone Bell(float start, float midi, float amp, float decay, float pan = 0.0f) {
  Tone t;
  t.start = start;
  t.hz = NoteHz(midi);
  t.amp = amp;
  t.pan = pan;
  t.env = Hit(0.0015f, decay);
  t.partials = {1.0f, 0.45f, 0.22f, 0.1f, 0.05f, 0.0f};
  t.damping = 9.0f;
  return t;
}

// A warm brass-like note for fanfares: rich at first, mellowing.
Tone Horn(float start, float midi, float amp, Envelope env, float pan = 0.0f) {
  Tone t;
  t.start = start;
  t.hz = NoteHz(midi);
  t.amp = amp;
  t.pan = pan;
  t.env = env;
  t.partials = {1.0f, 0.6f, 0.4f, 0.25f, 0.15f, 0.08f};
  t.damping = 2.5f;
  t.vibratoHz = 5.0f;
  t.vibratoCents = 6.0f;
  return t;
}

Noise Burst(float start, float amp, float attack, float decay, FilterMode mode, float hz,
            float hzEnd, uint32_t seed) {
  Noise n;
  n.start = start;
  n.amp = amp;
  n.env = Hit(attack, decay);
  n.mode = mode;
  n.hz = hz;
  n.hzEnd = hzEnd;
  n.seed = seed;
  return n;
}

void Bounce(Mix& m, int) {
  // The ball's hollow body, the ring of its shell and the slap of leather.
  AddTone(m, Thump(0.0f, 170.0f, 82.0f, 0.9f, 0.07f));
  Tone shell = Bell(0.0f, 78.0f, 0.12f, 0.03f);
  shell.stretch = 0.08f;
  AddTone(m, shell);
  AddNoise(m, Burst(0.0f, 0.5f, 0.0005f, 0.012f, FilterMode::BandPass, 1900.0f, 800.0f, 11));
}

void Slam(Mix& m, int step) {
  // Heavier than a bounce, topped by a chord that climbs the major
  // pentatonic scale and grows brighter with every step of the streak.
  static const float kRoots[kSlamSteps] = {72, 74, 76, 79, 81, 84, 86, 88};
  const int i = std::clamp(step, 1, kSlamSteps) - 1;
  const float shine = static_cast<float>(i) / (kSlamSteps - 1);
  AddTone(m, Thump(0.0f, 150.0f, 48.0f, 1.0f, 0.12f));
  AddNoise(m, Burst(0.0f, 0.6f, 0.001f, 0.05f, FilterMode::LowPass, 3200.0f, 350.0f, 23));
  const float chord[3] = {0.0f, 4.0f, 7.0f};
  const float pans[3] = {-0.35f, 0.0f, 0.35f};
  for (int n = 0; n < 3; ++n) {
    Tone t = Bell(0.01f, kRoots[i] + chord[n], 0.16f, 0.16f + 0.03f * shine, pans[n]);
    t.partials = {
        1.0f, 0.3f + 0.4f * shine, 0.15f + 0.3f * shine, 0.05f + 0.2f * shine, 0.12f * shine, 0.0f};
    t.damping = 7.0f - 3.0f * shine;
    AddTone(m, t);
  }
  if (i >= kSlamSteps / 2) AddTone(m, Bell(0.04f, kRoots[i] + 12.0f, 0.08f * shine, 0.25f));
}

void Cash(Mix& m, int) {
  // Two quick notes a fourth apart, the second left ringing.
  AddTone(m, Bell(0.0f, 83.0f, 0.35f, 0.07f, -0.1f));
  AddTone(m, Bell(0.075f, 88.0f, 0.4f, 0.2f, 0.1f));
  AddTone(m, Bell(0.075f, 100.0f, 0.06f, 0.12f, 0.1f));
}

void Coins(Mix& m, int) {
  // A shower of coins running up the scale into the wallet.
  const float run[5] = {84, 88, 91, 93, 96};
  for (int i = 0; i < 5; ++i) {
    const float decay = i == 4 ? 0.22f : 0.08f;
    AddTone(m, Bell(0.045f * static_cast<float>(i), run[i], 0.26f, decay, i % 2 ? 0.4f : -0.4f));
  }
  AddNoise(m, Burst(0.0f, 0.05f, 0.01f, 0.12f, FilterMode::HighPass, 7000.0f, 0.0f, 31));
}

void Death(Mix& m, int) {
  // A hit, then a sad falling line with a minor third beneath it.
  AddTone(m, Thump(0.0f, 130.0f, 40.0f, 0.8f, 0.12f));
  AddNoise(m, Burst(0.0f, 0.4f, 0.001f, 0.06f, FilterMode::LowPass, 2500.0f, 300.0f, 41));
  const float line[4] = {67, 66, 65, 64};
  for (int i = 0; i < 4; ++i) {
    const bool last = i == 3;
    const float start = 0.12f + 0.2f * static_cast<float>(i);
    Tone t =
        Horn(start, line[i], 0.22f, Held(0.01f, last ? 0.45f : 0.14f, last ? 0.15f : 0.04f, 0.7f));
    t.partials = {1.0f, 0.0f, 0.33f, 0.0f, 0.18f, 0.0f};
    if (last) {
      t.hzEnd = NoteHz(58.0f);
      t.glide = 0.6f;
      t.vibratoCents = 25.0f;
    }
    AddTone(m, t);
    Tone under = t;
    under.hz = NoteHz(line[i] - 3.0f);
    under.hzEnd = last ? NoteHz(55.0f) : 0.0f;
    under.amp = 0.1f;
    AddTone(m, under);
  }
}

void Trampoline(Mix& m, int) {
  // The spring: a wobbling rise with a fifth riding above it.
  AddTone(m, Thump(0.0f, 120.0f, 60.0f, 0.5f, 0.06f));
  Tone boing;
  boing.hz = 170.0f;
  boing.hzEnd = 520.0f;
  boing.glide = 0.28f;
  boing.amp = 0.55f;
  boing.env = Hit(0.004f, 0.16f);
  boing.partials = {1.0f, 0.3f, 0.1f, 0.0f, 0.0f, 0.0f};
  boing.vibratoHz = 13.0f;
  boing.vibratoCents = 70.0f;
  AddTone(m, boing);
  Tone fifth = boing;
  fifth.hz *= 1.5f;
  fifth.hzEnd *= 1.5f;
  fifth.amp = 0.18f;
  AddTone(m, fifth);
}

void Dunk(Mix& m, int) {
  // The rim, the slam of the ball and the swish of the net.
  AddTone(m, Thump(0.0f, 140.0f, 45.0f, 0.9f, 0.1f));
  Tone rim = Bell(0.0f, 62.0f, 0.25f, 0.25f);
  rim.stretch = 0.13f;
  rim.damping = 4.0f;
  AddTone(m, rim);
  AddNoise(m, Burst(0.08f, 0.7f, 0.04f, 0.12f, FilterMode::BandPass, 3200.0f, 1100.0f, 53));
  Noise net = Burst(0.14f, 0.35f, 0.02f, 0.1f, FilterMode::BandPass, 5500.0f, 4000.0f, 59);
  net.pan = 0.3f;
  AddNoise(m, net);
}

void Win(Mix& m, int) {
  // A rising fanfare to a held chord over the root, and sparkles on top.
  const float rise[3] = {72, 76, 79};
  for (int i = 0; i < 3; ++i)
    AddTone(m,
            Horn(0.13f * static_cast<float>(i), rise[i], 0.25f, Hit(0.01f, 0.2f), (i - 1) * 0.3f));
  const float chord[4] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i)
    AddTone(m, Horn(0.42f, chord[i], 0.18f, Held(0.02f, 0.75f, 0.3f), (i - 1.5f) * 0.25f));
  Tone bass = Horn(0.42f, 48.0f, 0.3f, Held(0.02f, 0.75f, 0.3f));
  bass.vibratoCents = 0.0f;
  AddTone(m, bass);
  const float sparkle[4] = {91, 96, 100, 103};
  for (int i = 0; i < 4; ++i)
    AddTone(m, Bell(0.5f + 0.09f * static_cast<float>(i), sparkle[i], 0.08f, 0.15f,
                    i % 2 ? 0.5f : -0.5f));
}

void Click(Mix& m, int) {
  Tone tick;
  tick.hz = 1800.0f;
  tick.hzEnd = 1200.0f;
  tick.glide = 0.02f;
  tick.amp = 0.5f;
  tick.env = Hit(0.0005f, 0.012f);
  tick.partials = {1.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f};
  AddTone(m, tick);
  AddNoise(m, Burst(0.0f, 0.2f, 0.0002f, 0.004f, FilterMode::HighPass, 4000.0f, 0.0f, 61));
}

void Upgrade(Mix& m, int) {
  // A quick sweep up into a chime of root, fifth and octave.
  Noise sweep = Burst(0.0f, 0.25f, 0.1f, 0.05f, FilterMode::BandPass, 600.0f, 5000.0f, 71);
  sweep.resonance = 3.0f;
  AddNoise(m, sweep);
  const float chime[3] = {79, 86, 91};
  for (int i = 0; i < 3; ++i)
    AddTone(m, Bell(0.08f + 0.07f * static_cast<float>(i), chime[i], 0.3f, i == 2 ? 0.3f : 0.1f,
                    (i - 1) * 0.3f));
}

Recipe Effect(std::string name, float seconds, float peak, void (*render)(Mix&, int),
              int variant = 0) {
  Recipe r;
  r.name = std::move(name);
  r.seconds = seconds;
  r.peak = peak;
  r.render = render;
  r.variant = variant;
  return r;
}

}  // namespace

std::vector<Recipe> EffectRecipes() {
  std::vector<Recipe> list = {
      Effect("bounce", 0.35f, 0.8f, &Bounce),
      Effect("cash", 0.75f, 0.7f, &Cash),
      Effect("coins", 0.6f, 0.65f, &Coins),
      Effect("death", 1.75f, 0.85f, &Death),
      Effect("trampoline", 0.6f, 0.8f, &Trampoline),
      Effect("dunk", 0.9f, 0.9f, &Dunk),
      Effect("win", 2.1f, 0.85f, &Win),
      Effect("click", 0.08f, 0.45f, &Click),
      Effect("upgrade", 0.75f, 0.75f, &Upgrade),
  };
  for (int step = 1; step <= kSlamSteps; ++step)
    list.push_back(Effect("slam_" + std::to_string(step), 0.75f, 0.9f, &Slam, step));
  return list;
}

const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> all = [] {
    std::vector<Recipe> list = EffectRecipes();
    for (Recipe& r : LoopRecipes()) list.push_back(std::move(r));
    return list;
  }();
  return all;
}

ClipRender::ClipRender(const Recipe& recipe) : recipe_(recipe), mix_(recipe.seconds, recipe.loops) {
  recipe.render(mix_, recipe.variant);
}

bool ClipRender::Step(int64_t frames) {
  const int64_t written = mix_.Write(frames);
  return written < frames && mix_.ToPcm(recipe_.peak, recipe_.channels, frames - written, pcm_);
}

PcmClip Render(const Recipe& recipe) {
  ClipRender render(recipe);
  while (!render.Step(INT64_MAX)) {
  }
  return render.Take();
}

size_t SampleCount(const Recipe& recipe) {
  const long frames = std::max(1l, std::lround(recipe.seconds * kRate));
  return static_cast<size_t>(frames) * static_cast<size_t>(recipe.channels == 1 ? 1 : 2);
}

uint32_t Checksum(const PcmClip& pcm) {
  uint32_t hash = 2166136261u;
  for (int16_t sample : pcm.samples) {
    const auto bits = static_cast<uint16_t>(sample);
    hash = (hash ^ (bits & 0xFFu)) * 16777619u;
    hash = (hash ^ (bits >> 8)) * 16777619u;
  }
  return hash;
}

}  // namespace sky::synth
