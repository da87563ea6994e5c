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
  std::string DeviceName() const { return output_.DeviceName(); }

 private:
  struct Voice {
    Speaker* speaker = nullptr;  // nullptr: a free slot
    uint32_t source = 0;         // 0 without a device
    int clip = -1;               // bound to the source
    float length = 0.0f;         // seconds of that clip
    double position = 0.0;       // seconds into it
    bool playing = false;
    bool paused = false;
    bool startedThisFrame = false;
    bool awaitingSamples = false;  // bound to a clip still being rendered
    int playingSlot = -1;    // index in playing_
    float sentGain = -1.0f;  // what the source was last told
    float sentPitch = -1.0f;
    int sentLoop = -1;
  };

  Voice* VoiceOf(const Speaker& speaker);
  const Voice* VoiceOf(const Speaker& speaker) const;
  void Bind(Voice& v, int clip);
  // Gives the clip's buffer to a voice that was waiting for its samples,
  // from where its clock has got to.
  void CatchUp(Voice& v);
  // The clip's buffer, made from its samples if they are ready; 0 if not.
  uint32_t BufferFor(int clip);
  // Makes the buffers of the clips whose samples have become ready, so
  // that a first play in the game binds a buffer that exists already.
  void BindReadyClips();
  void Finish(Voice& v);
  void Sync(Voice& v);
  float GroupGain(SoundGroup group) const;
  bool Running(const Voice& v) const;

  ClipLibrary clips_;
  AlOutput output_;
  std::vector<uint32_t> buffers_;  // per clip; 0 until its samples are ready
  std::vector<uint8_t> bufferTried_;  // per clip: the device was asked once
  bool allBound_ = false;
  std::vector<Voice> voices_;
  std::vector<int> freeVoices_;
  std::vector<int> playing_;  // voices playing or paused
  std::array<float, 4> groupVolume_{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<bool, 4> groupMuted_{false, false, false, false};
  bool shutDown_ = false;
  bool warnedNoSources_ = false;
};

}  // namespace sky
