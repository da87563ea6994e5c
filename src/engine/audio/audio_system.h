// The audio facility inside the frame: voices on the unscaled clock, mixer and device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/al_output.h"
#include "engine/audio/clip_library.h"
#include "platform/audio.h"
#include "platform/world.h"

namespace sky {

class AudioSystem : public WorldSystem {
 public:
  // Reads the current world's clips and opens the device; without one it
  // warns once and every voice runs silently.
  AudioSystem();

  // Moves every playing voice on by the frame's unscaled time and ends the
  // ones whose clip has run out.
  void LateFrame() override;
  void Shutdown() override;
  int Order() const override { return 100; }

  // The current world's audio, made on first use.
  static AudioSystem& Get();
  static AudioSystem* Find();

  // --- speakers
  void Attach(Speaker& speaker);
  void Detach(Speaker& speaker);
  void Play(Speaker& speaker);
  void Stop(Speaker& speaker);
  void Pause(Speaker& speaker);
  void Unpause(Speaker& speaker);
  bool IsPlaying(const Speaker& speaker) const;
  bool IsPaused(const Speaker& speaker) const;
  float Position(const Speaker& speaker) const;
  // Sends the speaker's volume, pitch and loop to its source.
  void Refresh(Speaker& speaker);
  // The gain its source is given: its volume through its group and Master,
  // 0 when any of them, the speaker or the whole run is muted.
  float OutputGain(const Speaker& speaker) const;

  // --- mixer
  void SetGroupVolume(SoundGroup group, float volume);
  float GroupVolume(SoundGroup group) const;
  void SetGroupMuted(SoundGroup group, bool muted);
  bool GroupMuted(SoundGroup group) const;
  // Applies the run-wide mute and focus pause (audio.h) to every voice.
  void ApplyRunState();

  const ClipLibrary& Clips() const { return clips_; }
  bool HasDevice() const { return output_.IsOpen(); }
  // Every clip's buffer made (or refused) and bound to its lanes: from
  // then on no play asks the sound library for memory.
  bool AllBound() const { return allBound_ || !output_.IsOpen(); }
  // How many plays of one clip can sound at once.
  size_t LanesPerClip() const { return lanesPerClip_; }
  // The device source the speaker sounds on; 0 when it is not heard (no
  // device, not playing, or a newer play of its clip took its lane).
  uint32_t SourceOf(const Speaker& speaker) const;
  std::string DeviceName() const { return output_.DeviceName(); }

 private:
  // A speaker's sound: its clock runs whether or not it is heard, so the
  // game sees the same lengths with a device, without one, or when another
  // play of its clip has taken the lane it sounded on.
  struct Voice {
    Speaker* speaker = nullptr;  // nullptr: a free slot
    int clip = -1;               // what it plays
    int lane = -1;               // where it sounds, in its clip's lanes; -1: unheard
    float length = 0.0f;         // seconds of that clip
    double position = 0.0;       // seconds into it
    bool playing = false;
    bool paused = false;
    bool startedThisFrame = false;
    bool awaitingSamples = false;  // its lane has no buffer yet
    int playingSlot = -1;          // index in playing_
  };
  // A device source bound to one clip's buffer for good: changing a
  // source's buffer makes the sound library allocate, so a play borrows a
  // lane of its clip instead.
  struct Lane {
    uint32_t source = 0;
    int voice = -1;          // the voice sounding on it, or -1
    uint64_t startedAt = 0;  // the play that took it, to let the newest win
    float sentGain = -1.0f;  // what the source was last told
    float sentPitch = -1.0f;
    int sentLoop = -1;
  };
  struct ClipOutput {
    uint32_t buffer = 0;  // 0 until its samples are ready
    bool tried = false;   // the device was asked once
    std::vector<Lane> lanes;
  };

  Voice* VoiceOf(const Speaker& speaker);
  const Voice* VoiceOf(const Speaker& speaker) const;
  Lane* LaneOf(const Voice& v);
  // Gives the voice a lane of its clip: a free one, else the one whose play
  // started longest ago.
  void TakeLane(Voice& v, int index);
  void ReleaseLane(Voice& v);
  // Lanes enough for every speaker to play one clip at once, within the
  // device's sources; made at load, as speakers attach.
  void GrowLanes();
  // Gives the clip's buffer to a voice that was waiting for its samples,
  // from where its clock has got to.
  void CatchUp(Voice& v);
  // The clip's buffer, made from its samples and bound to its lanes if the
  // samples are ready; 0 if not.
  uint32_t BufferFor(int clip);
  // Makes the buffers of the clips whose samples have become ready, so
  // that a first play in the game finds its lanes bound already.
  void BindReadyClips();
  // Has the sound library make, at load, what a play takes from it (see
  // AlOutput::Rehearse), for every attached speaker playing at once.
  void RehearsePlays();
  void Finish(Voice& v);
  void Sync(Voice& v);
  float GroupGain(SoundGroup group) const;
  bool Running(const Voice& v) const;

  ClipLibrary clips_;
  AlOutput output_;
  std::vector<ClipOutput> outputs_;  // per clip
  bool allBound_ = false;
  int attached_ = 0;       // speakers with a voice
  size_t lanesPerClip_ = 0;
  size_t mostLanesPerClip_ = 0;  // the device's share for each clip
  uint64_t plays_ = 0;
  size_t rehearsed_ = 0;  // plays at once the sound library is ready for
  std::vector<uint32_t> rehearsal_;
  std::vector<Voice> voices_;
  std::vector<int> freeVoices_;
  std::vector<int> playing_;  // voices playing or paused
  std::array<float, 4> groupVolume_{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<bool, 4> groupMuted_{false, false, false, false};
  bool shutDown_ = false;
  bool warnedNoSources_ = false;
};

}  // namespace sky
