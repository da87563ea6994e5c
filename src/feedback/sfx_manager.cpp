// SFXManager: the round-robin sound pool, the mute switch and its button.
#include "feedback/sfx_manager.h"

#include <fmt/format.h>

#include "util/player_pref_keys.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky {

// Plays sound effects through a pool of speakers, with one instance reachable by the other
// components. A play request stops early when muted or given nothing to play; otherwise it takes
// the speaker at curAS, sets it up, starts it and moves curAS on. Every mute change goes through
// SetMute, which brings the saved value, the speakers, the button and the listeners into line.
// OnWake must settle which instance stays before OnBegin applies the saved switch.
SKY_COMPONENT(SFXManager)

namespace {

// Stops at the first unknown name and reports its zero-based index; an empty result means the list
// passed. The cast is unchecked, so attach this only to fields that are a vector of strings.
std::string CheckClipNames(const void* value) {
  const auto& names = *static_cast<const std::vector<std::string>*>(value);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!audio::HasClip(names[i]))
      return fmt::format(
          "entry {}: expected a synthesised clip or a WAV file of sounds/, got \"{}\"", i,
          names[i]);
  }
  return "";
}

bool Within01(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

void SFXManager::SFXClip::Describe(Schema<SFXClip>& s) {
  s.Field("clips", &SFXClip::clips).Check(&CheckClipNames);
  s.Field("volume", &SFXClip::volume);
  s.Field("pitch", &SFXClip::pitch);
  s.Field("audioMixer", &SFXClip::audioMixer);
  s.Validate([](const SFXClip& c, const auto& report) {
    if (!Within01(c.volume.x) || !Within01(c.volume.y))
      report("volume", "expected the lowest and highest volume within 0 to 1");
    // Written as a negated comparison so that a NaN pitch is reported too.
    if (!(c.pitch.x > 0.0f) || !(c.pitch.y > 0.0f))
      report("pitch", "expected the lowest and highest pitch above 0");
  });
}

void SFXManager::Describe(Schema<SFXManager>& s) {
  s.Field("Sources", &SFXManager::Sources);
  s.Field("muteSprite", &SFXManager::muteSprite);
  s.Field("unmuteSprite", &SFXManager::unmuteSprite);
  s.Field("sfxBtnIMG", &SFXManager::sfxBtnIMG);
  s.Field("dontDestroyOnLoad", &SFXManager::dontDestroyOnLoad);
  s.Field("OnSFXStateChanged", &SFXManager::OnSFXStateChanged);
  s.Field("curAS", &SFXManager::curAS);
  s.Field("muted", &SFXManager::muted);
  s.Validate([](const SFXManager& m, const auto& report) {
    // The empty case comes first because size() - 1 is unsigned and would wrap in the range
    // message below.
    if (m.Sources.empty()) {
      report("Sources", "expected at least one speaker to play the sounds on");
    } else if (m.curAS < 0 || static_cast<size_t>(m.curAS) >= m.Sources.size()) {
      report("curAS", fmt::format("expected an index into Sources, 0 to {}", m.Sources.size() - 1));
    }
  });
  // PlayClip is overloaded and a default argument is lost through a member pointer, so the name is
  // bound to the one-argument form.
  s.Method("PlayClip", &SFXManager::PlayNamedClip);
  s.Method("SetMute", &SFXManager::SetMute);
  s.Method("ToggleSFX", &SFXManager::ToggleSFX);
}

void SFXManager::OnWake() {
  // The first manager to wake keeps Instance; a later one removes its whole object and leaves
  // Instance alone.
  if (Instance && Instance.Get() != this) {
    World::Current().Destroy(&Object());
    return;
  }
  Instance = this;
  if (dontDestroyOnLoad) {
    Object().SetParent(nullptr);
    World::Current().KeepAcrossLoads(&Object());
  }
}

void SFXManager::OnBegin() {
  // A copy turned away when it woke is only waiting for the end of the
  // frame to go: it must not touch the switch or raise its event.
  if (Instance.Get() != this) return;
  // The store holds 1 for sound on, the reverse of muted, so a missing value starts unmuted. This
  // call also writes the value back and raises the event once at start.
  SetMute(store::GetInt(PlayerPrefKeys::SFXState, 1) != 1);
}

void SFXManager::SetMute(bool value) {
  muted = value;
  store::SetInt(PlayerPrefKeys::SFXState, value ? 0 : 1);
  for (const Ref<Speaker>& source : Sources)
    if (Speaker* speaker = source.Get()) speaker->SetMute(value);
  if (UIImage* image = sfxBtnIMG.Get()) image->SetSprite(muted ? muteSprite : unmuteSprite);
  // Raised last, so listeners find the field, the store and the speakers already changed.
  OnSFXStateChanged.Raise(muted);
}

void SFXManager::ToggleSFX() { SetMute(!muted); }

Speaker* SFXManager::NextSource() {
  if (Sources.empty()) return nullptr;
  // Code may have shrunk the list since content was checked.
  if (curAS < 0 || static_cast<size_t>(curAS) >= Sources.size()) curAS = 0;
  Speaker* speaker = Sources[static_cast<size_t>(curAS)].Get();
  if (!speaker) log::Error("SFXManager on \"{}\": Sources[{}] is gone", Object().name, curAS);
  return speaker;
}

// Needs a non-empty Sources, or the modulo divides by zero; both callers get here only after
// NextSource returned a speaker. With three sources curAS runs 0, 1, 2, 0.
void SFXManager::Advance() {
  curAS = static_cast<int32_t>((static_cast<size_t>(curAS) + 1) % Sources.size());
}

void SFXManager::PlayClip(const SFXClip& sfxClip) {
  if (sfxClip.clips.empty() || muted) return;
  Speaker* source = NextSource();
  if (!source) return;
  // Drawn in this order: volume, pitch, then the clip.
  Random& random = Rand();
  source->SetVolume(random.Range(sfxClip.volume.x, sfxClip.volume.y));
  source->SetPitch(random.Range(sfxClip.pitch.x, sfxClip.pitch.y));
  source->SetGroup(sfxClip.audioMixer);
  const int count = static_cast<int>(sfxClip.clips.size());
  source->SetClip(sfxClip.clips[static_cast<size_t>(random.Range(0, count))]);
  source->Play();
  Advance();
}

void SFXManager::PlayClip(const std::string& clip, float volume) {
  if (clip.empty() || muted) return;
  Speaker* source = NextSource();
  if (!source) return;
  source->SetVolume(volume);
  source->SetClip(clip);
  source->Play();
  Advance();
}

}  // namespace sky
