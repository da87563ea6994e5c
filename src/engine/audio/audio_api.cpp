// The audio.h functions: clip names, the current world's mixer, run-wide mute and pause.
#include "engine/audio/audio_system.h"
#include "platform/audio.h"

namespace sky::audio {
namespace {

// These belong to the run, not to a world: the play loop sets them once
// and every world's audio follows them.
struct RunState {
  bool globalMute = false;
  bool focusPaused = false;
  bool deviceOff = false;
};

RunState& Run() {
  static RunState state;
  return state;
}

// With no current world this falls back to the default options' folder, so ClipNames and HasClip
// also work before a world is made.
std::string ContentDir() {
  const World* world = World::TryCurrent();
  return world ? world->Options().contentDir : WorldOptions{}.contentDir;
}

// Find rather than Get, so that changing a run-wide flag does not create an audio system and open
// a device. One made later reads the flags itself.
void ApplyRunState() {
  if (AudioSystem* system = AudioSystem::Find()) system->ApplyRunState();
}

}  // namespace

std::vector<std::string> ClipNames() { return ClipLibrary::Names(ContentDir()); }

bool HasClip(std::string_view name) { return ClipLibrary::Exists(ContentDir(), name); }

// 0 for an unknown name. Unlike HasClip, this makes the world's audio system if there is none yet.
float ClipSeconds(std::string_view name) {
  const ClipLibrary& clips = AudioSystem::Get().Clips();
  const int index = clips.Find(name);
  return index < 0 ? 0.0f : clips.At(index).seconds;
}

void SetGroupVolume(SoundGroup group, float volume) {
  AudioSystem::Get().SetGroupVolume(group, volume);
}
float GroupVolume(SoundGroup group) { return AudioSystem::Get().GroupVolume(group); }
void SetGroupMuted(SoundGroup group, bool muted) { AudioSystem::Get().SetGroupMuted(group, muted); }
bool GroupMuted(SoundGroup group) { return AudioSystem::Get().GroupMuted(group); }

void SetGlobalMute(bool muted) {
  // Stored before applying, because ApplyRunState reads the flag back through GlobalMute when it
  // works out each gain.
  Run().globalMute = muted;
  ApplyRunState();
}

bool GlobalMute() { return Run().globalMute; }

// The AudioSystem constructor reads this, so set it earlier; a change afterwards neither opens nor
// closes the device of a world already running.
void SetDeviceOff(bool off) { Run().deviceOff = off; }
bool DeviceOff() { return Run().deviceOff; }

void PauseForFocusLoss() {
  Run().focusPaused = true;
  ApplyRunState();
}

void ResumeAfterFocusLoss() {
  Run().focusPaused = false;
  ApplyRunState();
}

bool IsPausedForFocusLoss() { return Run().focusPaused; }

bool HasDevice() { return AudioSystem::Get().HasDevice(); }

std::vector<std::string> CheckSoundFiles(const std::string& contentDir) {
  return ClipLibrary::CheckFiles(contentDir);
}

}  // namespace sky::audio
