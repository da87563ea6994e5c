// Speaker: a component that plays named clips through the audio system.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "platform/audio.h"
#include "platform/log.h"

namespace sky {

// Holds the settings of one sound source and leaves the playing to AudioSystem. The component
// attaches itself on waking and detaches when destroyed, and Play, Stop, Pause and Unpause pass it
// to the system. Most setters store the field first and then call Refresh with the changed
// component, while SetClip stops the old sound. Waking and Play use Get; the other calls use Find
// and do nothing, or answer false or 0, when there is no system.
SKY_COMPONENT(Speaker)

namespace {

std::string CheckClipName(const void* value) {
  // The schema hands over an untyped pointer, so this check fits only std::string fields.
  const auto& name = *static_cast<const std::string*>(value);
  // An empty name passes, because a speaker may have no clip; Play then returns without a message.
  if (name.empty() || audio::HasClip(name)) return "";
  return fmt::format("expected a synthesised clip or a WAV file of sounds/, got \"{}\"", name);
}

}  // namespace

void Speaker::Describe(Schema<Speaker>& s) {
  s.Field("clip", &Speaker::clip).Check(&CheckClipName);
  s.Field("volume", &Speaker::volume).Range(0.0f, 1.0f);
  s.Field("pitch", &Speaker::pitch).Positive();
  s.Field("group", &Speaker::group);
  s.Field("mute", &Speaker::mute);
  s.Field("loop", &Speaker::loop);
  s.Method("Play", &Speaker::Play);
  s.Method("Stop", &Speaker::Stop);
  s.Method("Pause", &Speaker::Pause);
  s.Method("Unpause", &Speaker::Unpause);
  s.Method("SetClip", &Speaker::SetClip);
  s.Method("SetVolume", &Speaker::SetVolume);
  s.Method("SetPitch", &Speaker::SetPitch);
  s.Method("SetMute", &Speaker::SetMute);
  s.Method("SetLoop", &Speaker::SetLoop);
}

void Speaker::OnWake() { AudioSystem::Get().Attach(*this); }

void Speaker::OnDisabled() { Stop(); }

void Speaker::OnDestroyed() {
  if (AudioSystem* system = AudioSystem::Find()) system->Detach(*this);
}

void Speaker::SetClip(const std::string& name) {
  // Setting the same name again leaves a running sound alone.
  if (name == clip) return;
  // Stops while `clip` still holds the old name. The new clip stays silent until Play is called.
  Stop();
  clip = name;
}

void Speaker::SetVolume(float value) {
  // NaN is caught first because std::clamp would return it unchanged; 1.7 becomes 1.
  volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  if (AudioSystem* system = AudioSystem::Find()) system->Refresh(*this);
}

void Speaker::SetPitch(float value) {
  pitch = value;
  if (AudioSystem* system = AudioSystem::Find()) system->Refresh(*this);
}

void Speaker::SetGroup(SoundGroup value) {
  group = value;
  if (AudioSystem* system = AudioSystem::Find()) system->Refresh(*this);
}

void Speaker::SetMute(bool value) {
  mute = value;
  if (AudioSystem* system = AudioSystem::Find()) system->Refresh(*this);
}

void Speaker::SetLoop(bool value) {
  loop = value;
  if (AudioSystem* system = AudioSystem::Find()) system->Refresh(*this);
}

void Speaker::Play() {
  if (clip.empty()) return;
  // A disabled speaker starts nothing, which matches OnDisabled stopping what was already playing.
  if (!IsActiveAndEnabled()) {
    log::Warning("Speaker on \"{}\" is disabled: \"{}\" not played", Object().name, clip);
    return;
  }
  AudioSystem::Get().Play(*this);
}

void Speaker::Stop() {
  if (AudioSystem* system = AudioSystem::Find()) system->Stop(*this);
}

void Speaker::Pause() {
  if (AudioSystem* system = AudioSystem::Find()) system->Pause(*this);
}

void Speaker::Unpause() {
  if (AudioSystem* system = AudioSystem::Find()) system->Unpause(*this);
}

bool Speaker::IsPlaying() const {
  const AudioSystem* system = AudioSystem::Find();
  return system && system->IsPlaying(*this);
}

bool Speaker::IsPaused() const {
  const AudioSystem* system = AudioSystem::Find();
  return system && system->IsPaused(*this);
}

float Speaker::Position() const {
  const AudioSystem* system = AudioSystem::Find();
  return system ? system->Position(*this) : 0.0f;
}

}  // namespace sky
