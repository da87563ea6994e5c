// Sound: speakers playing named clips through mixer groups, run-wide mute and focus pause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schema.h"

namespace sky {

// Where a speaker's output goes. Sfx and Music feed Master; None bypasses
// the groups (the program-wide mute and the focus pause still apply).
enum class SoundGroup : int32_t { None = 0, Master = 1, SFX = 2, Music = 3 };

// Plays one clip at a time. The state (playing, paused, position) runs on
// the world's unscaled clock whether or not a sound device exists, so game
// logic that asks IsPlaying behaves the same headless and on a real device.
// Setters apply at once while playing; direct field writes apply at the
// next frame.
class Speaker : public Component {
 public:
  // A clip name (see audio::ClipNames); empty plays nothing.
  std::string clip;
  // Linear gain, 0..1.
  float volume = 1.0f;
  // Playback rate: 1 unchanged, 2 an octave up and twice as fast; above 0.
  float pitch = 1.0f;
  SoundGroup group = SoundGroup::None;
  // Silences the output; the sound keeps running and IsPlaying stays true.
  bool mute = false;
  bool loop = false;

  // Setting another clip stops the current sound.
  void SetClip(const std::string& name);
  void SetVolume(float value);
  void SetPitch(float value);
  void SetGroup(SoundGroup value);
  void SetMute(bool value);
  void SetLoop(bool value);

  // Starts the clip from the beginning, cutting off what was playing. An
  // unknown clip name is an error line and plays nothing; a disabled
  // speaker refuses with a warning.
  void Play();
  void Stop();
  // Holds the position; IsPlaying stays true while paused.
  void Pause();
  void Unpause();
  // From Play until Stop, or until the clip's end when not looping.
  bool IsPlaying() const;
  bool IsPaused() const;
  // Seconds into the clip (wraps when looping).
  float Position() const;

  void OnWake() override;
  void OnDisabled() override;
  void OnDestroyed() override;

  static void Describe(Schema<Speaker>& s);

 private:
  friend class AudioSystem;
  int voice_ = -1;  // the audio system's slot for this speaker
};

namespace audio {

// Names of every clip: the synthesised set plus the WAV files of the
// content's sounds/ folder (a file replaces the synthesised clip of its
// name). Sorted.
std::vector<std::string> ClipNames();
// Whether a clip of this name exists for the current world's content.
bool HasClip(std::string_view name);
// Length in seconds at pitch 1; 0 for an unknown clip.
float ClipSeconds(std::string_view name);

// Group gain (0..1) and mute of the current world's mixer. A group's
// effective gain is its own times Master's; mutes multiply the same way.
void SetGroupVolume(SoundGroup group, float volume);
float GroupVolume(SoundGroup group);
void SetGroupMuted(SoundGroup group, bool muted);
bool GroupMuted(SoundGroup group);

// Silences all sound for the whole run (the --mute flag). Speakers keep
// their state; only the output is silent.
void SetGlobalMute(bool muted);
bool GlobalMute();

// No sound device at all for the worlds made from now on (--mute and
// --headless): nothing is opened, so no sound library or driver speaks.
void SetDeviceOff(bool off);
bool DeviceOff();

// The play loop calls these when the window loses and regains focus: all
// sound pauses where it is (positions included) and resumes from there.
void PauseForFocusLoss();
void ResumeAfterFocusLoss();
bool IsPausedForFocusLoss();

// Whether a sound device is open for the current world. Without one every
// speaker still keeps its state; there is just nothing to hear.
bool HasDevice();

// Problems with the WAV files in `contentDir`/sounds, one text each
// ("content/sounds/x.wav: expected 16-bit PCM, got 8-bit"), for the
// content checker.
std::vector<std::string> CheckSoundFiles(const std::string& contentDir);

}  // namespace audio
}  // namespace sky

SKY_ENUM(sky::SoundGroup, false, {{"None", 0}, {"Master", 1}, {"SFX", 2}, {"Music", 3}})
