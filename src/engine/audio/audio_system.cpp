// The audio system: speaker voices, their clock, the mixer groups and the device.
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/time.h"

namespace sky {
namespace {

constexpr float kMinPitch = 1.0f / 64.0f;
constexpr float kMaxPitch = 8.0f;

size_t GroupIndex(SoundGroup g) {
  const auto i = static_cast<size_t>(g);
  return i < 4 ? i : 0;
}

float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

float SafePitch(float p) { return std::isnan(p) ? 1.0f : std::clamp(p, kMinPitch, kMaxPitch); }

}  // namespace

AudioSystem::AudioSystem() : clips_(World::Current().Options().contentDir) {
  buffers_.assign(static_cast<size_t>(clips_.Count()), 0);
  bufferTried_.assign(static_cast<size_t>(clips_.Count()), 0);
  if (audio::DeviceOff()) {
    // Muted or headless: nothing to hear, so no device and no rendering.
  } else if (!output_.Open()) {
    log::Info("No sound device: the game runs silent");
  } else {
    clips_.RenderInBackground();
  }
  voices_.reserve(32);
  freeVoices_.reserve(32);
  playing_.reserve(32);
}

AudioSystem& AudioSystem::Get() { return World::Current().GetSystem<AudioSystem>(); }

AudioSystem* AudioSystem::Find() {
  World* w = World::TryCurrent();
  return w ? w->TryGetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::Shutdown() {
  for (Voice& v : voices_) {
    if (v.speaker) v.speaker->voice_ = -1;
    v = Voice{};
  }
  playing_.clear();
  output_.Close();
  shutDown_ = true;
}

// ------------------------------------------------------------- voices

void AudioSystem::Attach(Speaker& s) {
  if (shutDown_ || s.voice_ >= 0) return;
  int index;
  if (!freeVoices_.empty()) {
    index = freeVoices_.back();
    freeVoices_.pop_back();
  } else {
    index = static_cast<int>(voices_.size());
    voices_.emplace_back();
  }
  Voice& v = voices_[static_cast<size_t>(index)];
  v = Voice{};
  v.speaker = &s;
  v.source = output_.CreateSource();
  if (output_.IsOpen() && !v.source && !warnedNoSources_) {
    log::Warning("The sound device has no more sources: further speakers are silent");
    warnedNoSources_ = true;
  }
  s.voice_ = index;
}

void AudioSystem::Detach(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v) return;
  Finish(*v);
  output_.DeleteSource(v->source);
  *v = Voice{};
  freeVoices_.push_back(s.voice_);
  s.voice_ = -1;
}

AudioSystem::Voice* AudioSystem::VoiceOf(const Speaker& s) {
  if (s.voice_ < 0 || static_cast<size_t>(s.voice_) >= voices_.size()) return nullptr;
  Voice& v = voices_[static_cast<size_t>(s.voice_)];
  return v.speaker == &s ? &v : nullptr;
}

const AudioSystem::Voice* AudioSystem::VoiceOf(const Speaker& s) const {
  return const_cast<AudioSystem*>(this)->VoiceOf(s);
}

uint32_t AudioSystem::BufferFor(int clip) {
  auto& buffer = buffers_[static_cast<size_t>(clip)];
  auto& tried = bufferTried_[static_cast<size_t>(clip)];
  // A clip the device refused is not offered again (its error was logged).
  if (!buffer && !tried && output_.IsOpen())
    if (const PcmClip* pcm = clips_.ReadySamples(clip)) {
      tried = 1;
      buffer = output_.CreateBuffer(*pcm, clips_.At(clip).name);
    }
  return buffer;
}

void AudioSystem::BindReadyClips() {
  if (allBound_ || !output_.IsOpen()) return;
  bool all = true;
  for (int clip = 0; clip < clips_.Count(); ++clip)
    if (!bufferTried_[static_cast<size_t>(clip)]) {
      BufferFor(clip);
      all = all && bufferTried_[static_cast<size_t>(clip)];
    }
  allBound_ = all;
}

void AudioSystem::Bind(Voice& v, int clip) {
  if (v.clip == clip) return;
  const uint32_t buffer = BufferFor(clip);
  output_.Stop(v.source);
  output_.SetBuffer(v.source, buffer);
  v.clip = clip;
  v.length = clips_.At(clip).seconds;
  // Its clock runs meanwhile, so the game hears the same lengths either way.
  v.awaitingSamples = !buffer && v.source && clips_.ReadySamples(clip) == nullptr;
}

void AudioSystem::CatchUp(Voice& v) {
  const uint32_t buffer = BufferFor(v.clip);
  if (!buffer) {
    // Refused by the device: it stays silent, as a first play would.
    if (bufferTried_[static_cast<size_t>(v.clip)]) v.awaitingSamples = false;
    return;
  }
  v.awaitingSamples = false;
  output_.Stop(v.source);
  output_.SetBuffer(v.source, buffer);
  output_.SetOffset(v.source, static_cast<float>(v.position));
  if (Running(v)) output_.Play(v.source);
}

void AudioSystem::Play(Speaker& s) {
  if (shutDown_) return;
  const int clip = clips_.Find(s.clip);
  if (clip < 0) {
    log::Error("Speaker on \"{}\": no sound clip named \"{}\"", s.Object().name, s.clip);
    return;
  }
  Attach(s);
  Voice* v = VoiceOf(s);
  if (!v) return;
  output_.Stop(v->source);
  Bind(*v, clip);
  v->position = 0.0;
  v->playing = true;
  v->paused = false;
  v->startedThisFrame = true;
  if (v->playingSlot < 0) {
    v->playingSlot = static_cast<int>(playing_.size());
    playing_.push_back(s.voice_);
  }
  Sync(*v);
  output_.Play(v->source);
  if (audio::IsPausedForFocusLoss()) output_.Pause(v->source);
}

void AudioSystem::Finish(Voice& v) {
  output_.Stop(v.source);
  v.playing = false;
  v.paused = false;
  v.position = 0.0;
  if (v.playingSlot < 0) return;
  // Swap the last playing voice into the freed slot.
  const int last = playing_.back();
  playing_[static_cast<size_t>(v.playingSlot)] = last;
  voices_[static_cast<size_t>(last)].playingSlot = v.playingSlot;
  playing_.pop_back();
  v.playingSlot = -1;
}

void AudioSystem::Stop(Speaker& s) {
  if (Voice* v = VoiceOf(s)) Finish(*v);
}

void AudioSystem::Pause(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v || !v->playing || v->paused) return;
  v->paused = true;
  output_.Pause(v->source);
}

void AudioSystem::Unpause(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v || !v->playing || !v->paused) return;
  v->paused = false;
  if (!audio::IsPausedForFocusLoss()) output_.Play(v->source);
}

bool AudioSystem::IsPlaying(const Speaker& s) const {
  const Voice* v = VoiceOf(s);
  return v && v->playing;
}

bool AudioSystem::IsPaused(const Speaker& s) const {
  const Voice* v = VoiceOf(s);
  return v && v->playing && v->paused;
}

float AudioSystem::Position(const Speaker& s) const {
  const Voice* v = VoiceOf(s);
  return v && v->playing ? static_cast<float>(v->position) : 0.0f;
}

bool AudioSystem::Running(const Voice& v) const {
  return v.playing && !v.paused && !audio::IsPausedForFocusLoss();
}

void AudioSystem::LateFrame() {
  BindReadyClips();
  const double delta = Clock::Current().realFrameDelta;
  // Backwards: finishing a voice swaps the last one into its slot.
  for (size_t i = playing_.size(); i-- > 0;) {
    Voice& v = voices_[static_cast<size_t>(playing_[i])];
    Sync(v);
    if (v.awaitingSamples) CatchUp(v);
    if (!Running(v)) continue;
    // A sound started during this frame has not played any of it yet.
    if (v.startedThisFrame) {
      v.startedThisFrame = false;
      continue;
    }
    v.position += delta * SafePitch(v.speaker->pitch);
    if (v.position < v.length) continue;
    if (v.speaker->loop && v.length > 0.0f) {
      v.position = std::fmod(v.position, static_cast<double>(v.length));
    } else {
      Finish(v);
    }
  }
}

// ------------------------------------------------------------- levels

void AudioSystem::Refresh(Speaker& s) {
  if (Voice* v = VoiceOf(s)) Sync(*v);
}

void AudioSystem::Sync(Voice& v) {
  const Speaker& s = *v.speaker;
  const float gain = OutputGain(s);
  const float pitch = SafePitch(s.pitch);
  const int loop = s.loop ? 1 : 0;
  if (gain != v.sentGain) output_.SetGain(v.source, gain);
  if (pitch != v.sentPitch) output_.SetPitch(v.source, pitch);
  if (loop != v.sentLoop) output_.SetLooping(v.source, s.loop);
  v.sentGain = gain;
  v.sentPitch = pitch;
  v.sentLoop = loop;
}

float AudioSystem::GroupGain(SoundGroup group) const {
  auto own = [this](SoundGroup g) {
    const size_t i = GroupIndex(g);
    return groupMuted_[i] ? 0.0f : groupVolume_[i];
  };
  if (group == SoundGroup::None) return 1.0f;
  if (group == SoundGroup::Master) return own(SoundGroup::Master);
  return own(group) * own(SoundGroup::Master);
}

float AudioSystem::OutputGain(const Speaker& s) const {
  if (s.mute || audio::GlobalMute()) return 0.0f;
  return Clamp01(s.volume) * GroupGain(s.group);
}

void AudioSystem::SetGroupVolume(SoundGroup group, float volume) {
  if (group == SoundGroup::None) return;
  groupVolume_[GroupIndex(group)] = Clamp01(volume);
  for (int index : playing_) Sync(voices_[static_cast<size_t>(index)]);
}

float AudioSystem::GroupVolume(SoundGroup group) const {
  return group == SoundGroup::None ? 1.0f : groupVolume_[GroupIndex(group)];
}

void AudioSystem::SetGroupMuted(SoundGroup group, bool muted) {
  if (group == SoundGroup::None) return;
  groupMuted_[GroupIndex(group)] = muted;
  for (int index : playing_) Sync(voices_[static_cast<size_t>(index)]);
}

bool AudioSystem::GroupMuted(SoundGroup group) const {
  return group != SoundGroup::None && groupMuted_[GroupIndex(group)];
}

void AudioSystem::ApplyRunState() {
  const bool focusPaused = audio::IsPausedForFocusLoss();
  for (int index : playing_) {
    Voice& v = voices_[static_cast<size_t>(index)];
    Sync(v);
    if (v.paused) continue;
    if (focusPaused) {
      output_.Pause(v.source);
    } else {
      output_.Play(v.source);
    }
  }
}

}  // namespace sky
