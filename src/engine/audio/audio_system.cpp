// The audio system: speaker voices, their clock, the mixer groups and the device.
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/time.h"

namespace sky {
namespace {

// The lower limit stays above zero so that a voice's clock keeps moving and its clip can end, at
// worst after 64 times its length.
constexpr float kMinPitch = 1.0f / 64.0f;
constexpr float kMaxPitch = 8.0f;

// A value beyond the four slots falls back to slot 0, which keeps the array access in range.
// Callers deal with None before they get here.
size_t GroupIndex(SoundGroup g) {
  const auto i = static_cast<size_t>(g);
  return i < 4 ? i : 0;
}

// NaN needs its own test: its comparisons are all false, so std::clamp would hand it straight
// through to the device.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

float SafePitch(float p) { return std::isnan(p) ? 1.0f : std::clamp(p, kMinPitch, kMaxPitch); }

}  // namespace

AudioSystem::AudioSystem() : clips_(World::Current().Options().contentDir) {
  outputs_.resize(static_cast<size_t>(clips_.Count()));
  if (audio::DeviceOff()) {
    // Muted or headless: nothing to hear, so no device and no rendering.
  } else if (!output_.Open()) {
    log::Info("No sound device: the game runs silent");
  } else {
    clips_.RenderInBackground();
    const int clipCount = std::max(clips_.Count(), 1);
    // An even share of the sources per clip, rounded down but at least one: 256 sources over 40
    // clips give 6 lanes each.
    mostLanesPerClip_ = static_cast<size_t>(std::max(output_.SourceLimit() / clipCount, 1));
    for (ClipOutput& out : outputs_) out.lanes.reserve(mostLanesPerClip_);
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
    // The speakers may outlive the system. With voice_ at -1 their later calls find no voice here
    // and do nothing.
    if (v.speaker) v.speaker->voice_ = -1;
    v = Voice{};
  }
  playing_.clear();
  outputs_.clear();
  output_.Close();
  // From here on Attach and Play refuse, so nothing indexes the emptied outputs_.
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
  // Taken only after emplace_back, which may move the whole vector. For the same reason speakers,
  // lanes and playing_ refer to voices by index.
  Voice& v = voices_[static_cast<size_t>(index)];
  v = Voice{};
  v.speaker = &s;
  s.voice_ = index;
  ++attached_;
  GrowLanes();
}

void AudioSystem::Detach(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v) return;
  // Must come before the slot is wiped: Finish needs the voice's lane and playingSlot to free the
  // source and leave playing_.
  Finish(*v);
  *v = Voice{};
  freeVoices_.push_back(s.voice_);
  s.voice_ = -1;
  --attached_;
}

// Adds lanes in rounds, one to every clip per round, and lanesPerClip_ counts the finished rounds.
// With 3 clips, 2 speakers attached and a share of 4, two rounds run and take 6 sources. Detaching
// removes no lanes.
void AudioSystem::GrowLanes() {
  if (!output_.IsOpen()) return;
  const size_t wanted = std::min(static_cast<size_t>(attached_), mostLanesPerClip_);
  while (lanesPerClip_ < wanted) {
    for (ClipOutput& out : outputs_) {
      if (out.lanes.size() > lanesPerClip_) continue;
      const uint32_t source = output_.CreateSource();
      if (!source) {
        if (!warnedNoSources_)
          log::Warning("The sound device has no more sources: a clip sounds at most {} at once",
                       std::max<size_t>(lanesPerClip_, 1));
        warnedNoSources_ = true;
        // Lowers the ceiling to the rounds completed, so later attaches do not ask the exhausted
        // device again.
        mostLanesPerClip_ = lanesPerClip_;
        return;
      }
      // Speakers can attach after the clip's buffer was made, so a new lane must be bound here;
      // otherwise BufferFor binds it later.
      if (out.buffer) output_.SetBuffer(source, out.buffer);
      out.lanes.push_back(Lane{source});
    }
    ++lanesPerClip_;
  }
  RehearsePlays();
}

// Checks the link from both ends: the index must be in range and the slot must still name this
// speaker, so an outdated index cannot reach another speaker's voice.
AudioSystem::Voice* AudioSystem::VoiceOf(const Speaker& s) {
  if (s.voice_ < 0 || static_cast<size_t>(s.voice_) >= voices_.size()) return nullptr;
  Voice& v = voices_[static_cast<size_t>(s.voice_)];
  return v.speaker == &s ? &v : nullptr;
}

const AudioSystem::Voice* AudioSystem::VoiceOf(const Speaker& s) const {
  return const_cast<AudioSystem*>(this)->VoiceOf(s);
}

AudioSystem::Lane* AudioSystem::LaneOf(const Voice& v) {
  if (v.lane < 0 || v.clip < 0) return nullptr;
  return &outputs_[static_cast<size_t>(v.clip)].lanes[static_cast<size_t>(v.lane)];
}

// Needs v.clip set and no lane held, or the old lane would go on naming this voice. The scan
// remembers the oldest play so far and stops at the first free lane: with all three busy and
// startedAt at 7, 4 and 9, the second is taken.
void AudioSystem::TakeLane(Voice& v, int index) {
  std::vector<Lane>& lanes = outputs_[static_cast<size_t>(v.clip)].lanes;
  if (lanes.empty()) return;  // no device: the voice keeps its clock unheard
  size_t pick = 0;
  for (size_t i = 0; i < lanes.size(); ++i) {
    if (lanes[i].voice < 0) {
      pick = i;
      break;
    }
    if (lanes[i].startedAt < lanes[pick].startedAt) pick = i;
  }
  Lane& lane = lanes[pick];
  if (lane.voice >= 0) {
    // Every lane of the clip is sounding: the newest play wins, and the
    // oldest goes on unheard until its clock runs out.
    Voice& older = voices_[static_cast<size_t>(lane.voice)];
    // The older voice stays in playing_ and only loses its lane. It no longer waits for samples,
    // as it has no source to start them on.
    older.lane = -1;
    older.awaitingSamples = false;
    output_.Stop(lane.source);
  }
  lane.voice = index;
  // A running count rather than a time, so two plays in the same frame still have an order.
  lane.startedAt = ++plays_;
  v.lane = static_cast<int>(pick);
}

// A voice whose lane was taken over has lane -1, so finishing it cannot silence the newer play
// there.
void AudioSystem::ReleaseLane(Voice& v) {
  if (Lane* lane = LaneOf(v)) {
    output_.Stop(lane->source);
    lane->voice = -1;
  }
  v.lane = -1;
}

uint32_t AudioSystem::BufferFor(int clip) {
  ClipOutput& out = outputs_[static_cast<size_t>(clip)];
  // A clip the device refused is not offered again (its error was logged).
  if (!out.buffer && !out.tried && output_.IsOpen())
    if (const PcmClip* pcm = clips_.ReadySamples(clip)) {
      // Set before the outcome is known, so a refusal also counts as tried and the device is asked
      // once per clip.
      out.tried = true;
      out.buffer = output_.CreateBuffer(*pcm, clips_.At(clip).name);
      if (out.buffer)
        for (const Lane& lane : out.lanes) {
          // OpenAL rejects a new buffer on a source that is playing or paused.
          output_.Stop(lane.source);
          output_.SetBuffer(lane.source, out.buffer);
        }
    }
  return out.buffer;
}

// Runs every frame until each clip has been tried. Refused clips count as done, so one bad clip
// does not keep the scan going for ever.
void AudioSystem::BindReadyClips() {
  if (allBound_ || !output_.IsOpen()) return;
  bool all = true;
  for (int clip = 0; clip < clips_.Count(); ++clip)
    if (!outputs_[static_cast<size_t>(clip)].tried) {
      BufferFor(clip);
      all = all && outputs_[static_cast<size_t>(clip)].tried;
    }
  allBound_ = all;
  RehearsePlays();
}

void AudioSystem::RehearsePlays() {
  // Two spare: a play may start while the one it follows is still held.
  const size_t wanted = static_cast<size_t>(attached_) + 2;
  // Waits until all clips are tried, since sources need buffers to rehearse, and runs again only
  // when more speakers attach: 3 speakers ask for 5 plays, a fourth raises it to 6.
  if (!allBound_ || !output_.IsOpen() || rehearsed_ >= wanted) return;
  rehearsal_.clear();
  for (ClipOutput& out : outputs_) {
    if (!out.buffer) continue;
    for (Lane& lane : out.lanes) {
      // Lanes in use are passed over, because a rehearsal would silence and stop the voice
      // sounding there.
      if (lane.voice >= 0 || rehearsal_.size() >= wanted) continue;
      rehearsal_.push_back(lane.source);
      lane.sentGain = -1.0f;  // told 0 here: the next play sends its own
    }
  }
  output_.Rehearse(rehearsal_);
  rehearsed_ = wanted;
}

void AudioSystem::CatchUp(Voice& v) {
  Lane* lane = LaneOf(v);
  if (!lane) {
    v.awaitingSamples = false;
    return;
  }
  if (!BufferFor(v.clip)) {
    // Refused by the device: it stays silent, as a first play would.
    if (outputs_[static_cast<size_t>(v.clip)].tried) v.awaitingSamples = false;
    // Samples not rendered yet: the flag stays set, and LateFrame tries again next frame.
    return;
  }
  v.awaitingSamples = false;
  output_.Stop(lane->source);
  // The clock ran while the samples were being made: if they arrive 0.3 s into a play at pitch 1,
  // the sound joins in at 0.3 s. A paused voice gets its offset too and starts from it when
  // unpaused.
  output_.SetOffset(lane->source, static_cast<float>(v.position));
  if (Running(v)) output_.Play(lane->source);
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
  if (v->clip != clip) {
    // Released while v->clip still names the old clip, because LaneOf looks the lane up in that
    // clip's list.
    ReleaseLane(*v);
    v->clip = clip;
    v->length = clips_.At(clip).seconds;
  }
  // Again from the start: on the lane it sounds on, or on one of its clip's.
  if (Lane* lane = LaneOf(*v)) {
    // Without the stop, a paused source would resume where it was instead of starting over.
    output_.Stop(lane->source);
    lane->startedAt = ++plays_;
  } else {
    TakeLane(*v, s.voice_);
  }
  // 0 when there is no device, the device refused the clip or its samples are not rendered. Only
  // the last case can be worth waiting for.
  const uint32_t buffer = BufferFor(clip);
  // Its clock runs meanwhile, so the game hears the same lengths either way.
  v->awaitingSamples = !buffer && v->lane >= 0 && clips_.ReadySamples(clip) == nullptr;
  v->position = 0.0;
  v->playing = true;
  v->paused = false;
  v->startedThisFrame = true;
  // A replayed voice is already listed and keeps its slot; a second entry would advance its clock
  // twice a frame.
  if (v->playingSlot < 0) {
    v->playingSlot = static_cast<int>(playing_.size());
    playing_.push_back(s.voice_);
  }
  // Before the source starts, since the lane may still carry the levels of the voice that used it
  // last.
  Sync(*v);
  if (Lane* lane = LaneOf(*v); lane && buffer) {
    output_.Play(lane->source);
    // Played, then paused at once, so the source stands ready at its start and ApplyRunState can
    // set it going when focus returns.
    if (audio::IsPausedForFocusLoss()) output_.Pause(lane->source);
  }
}

void AudioSystem::Finish(Voice& v) {
  ReleaseLane(v);
  v.playing = false;
  v.paused = false;
  v.position = 0.0;
  v.awaitingSamples = false;
  if (v.playingSlot < 0) return;
  // Swap the last playing voice into the freed slot.
  const int last = playing_.back();
  // With playing_ at 5, 2, 8, finishing voice 5 leaves 8, 2.
  playing_[static_cast<size_t>(v.playingSlot)] = last;
  voices_[static_cast<size_t>(last)].playingSlot = v.playingSlot;
  playing_.pop_back();
  // Last, because a voice that is itself the final entry has just had its old slot written back to
  // it.
  v.playingSlot = -1;
}

void AudioSystem::Stop(Speaker& s) {
  if (Voice* v = VoiceOf(s)) Finish(*v);
}

void AudioSystem::Pause(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v || !v->playing || v->paused) return;
  v->paused = true;
  if (Lane* lane = LaneOf(*v)) output_.Pause(lane->source);
}

void AudioSystem::Unpause(Speaker& s) {
  Voice* v = VoiceOf(s);
  if (!v || !v->playing || !v->paused) return;
  v->paused = false;
  // While samples are awaited CatchUp starts the source, and during a focus pause ApplyRunState
  // does, so here only the flag changes.
  if (Lane* lane = LaneOf(*v); lane && !v->awaitingSamples && !audio::IsPausedForFocusLoss())
    output_.Play(lane->source);
}

uint32_t AudioSystem::SourceOf(const Speaker& s) const {
  const Voice* v = VoiceOf(s);
  const Lane* lane = v ? const_cast<AudioSystem*>(this)->LaneOf(*v) : nullptr;
  return lane ? lane->source : 0;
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

// The speaker's own pause and the focus pause are kept apart, so regaining focus does not start
// sounds the game had paused.
bool AudioSystem::Running(const Voice& v) const {
  return v.playing && !v.paused && !audio::IsPausedForFocusLoss();
}

void AudioSystem::LateFrame() {
  // First, so that a voice waiting for samples can catch up in the same frame they become ready.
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
    // Pitch scales the clock as it does the sound: 0.02 s at pitch 2 moves 0.04 s through the
    // clip. Voices without a lane advance too.
    v.position += delta * SafePitch(v.speaker->pitch);
    if (v.position < v.length) continue;
    if (v.speaker->loop && v.length > 0.0f) {
      // Keeps the overshoot, so loops do not drift: 2.53 s into a 2.5 s clip becomes 0.03 s. This
      // also copes with a frame longer than the clip.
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
  Lane* lane = LaneOf(v);
  if (!lane) return;
  const Speaker& s = *v.speaker;
  const float gain = OutputGain(s);
  const float pitch = SafePitch(s.pitch);
  const int loop = s.loop ? 1 : 0;
  // Only changes reach the device. The sent values live on the lane because the source keeps them
  // when another voice takes it over; they start at -1, which no gain, pitch or loop flag equals.
  if (gain != lane->sentGain) output_.SetGain(lane->source, gain);
  if (pitch != lane->sentPitch) output_.SetPitch(lane->source, pitch);
  if (loop != lane->sentLoop) output_.SetLooping(lane->source, s.loop);
  lane->sentGain = gain;
  lane->sentPitch = pitch;
  lane->sentLoop = loop;
}

// A group at 0.5 under a Master at 0.8 gives 0.4. Master itself is not multiplied twice, and None
// bypasses the mixer, even a muted Master.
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
  // Idle voices need no update: Play syncs them before they sound.
  for (int index : playing_) Sync(voices_[static_cast<size_t>(index)]);
}

float AudioSystem::GroupVolume(SoundGroup group) const {
  return group == SoundGroup::None ? 1.0f : groupVolume_[GroupIndex(group)];
}

void AudioSystem::SetGroupMuted(SoundGroup group, bool muted) {
  if (group == SoundGroup::None) return;
  // The volume is left as it was, so unmuting brings back the former level.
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
    Lane* lane = LaneOf(v);
    // Voices the game paused stay paused, and those awaiting samples are left to CatchUp, which
    // checks the focus pause itself.
    if (v.paused || !lane || v.awaitingSamples) continue;
    if (focusPaused) {
      output_.Pause(lane->source);
    } else {
      output_.Play(lane->source);
    }
  }
}

}  // namespace sky
