// MusicManager: starts, pauses and resumes the music by the saved switch.
#include "feedback/music_manager.h"

#include "util/player_pref_keys.h"
#include "platform/store.h"

namespace sky {

// The saved switch is read once at begin and decides whether the speaker plays. Each toggle then
// flips isOn, pauses or restarts the speaker to match and writes the choice back as 1 or 0. The
// speaker and the image may each be unset: that part is skipped and the switch still works.
SKY_COMPONENT(MusicManager)

void MusicManager::Describe(Schema<MusicManager>& s) {
  s.Field("muteIMG", &MusicManager::muteIMG);
  s.Field("unmuteIMG", &MusicManager::unmuteIMG);
  s.Field("musicIMG", &MusicManager::musicIMG);
  s.Field("musicAudioSource", &MusicManager::musicAudioSource);
  s.Field("isOn", &MusicManager::isOn);
  s.Method("ToggleMusic", &MusicManager::ToggleMusic);
}

void MusicManager::OnBegin() {
  // With nothing saved the default of 1 turns music on; a stored value other than 1 counts as off.
  isOn = store::GetInt(PlayerPrefKeys::MusicState, 1) == 1;
  if (isOn) {
    if (Speaker* music = musicAudioSource.Get()) music->Play();
    ShowSprite(muteIMG);
  } else {
    ShowSprite(unmuteIMG);
  }
}

void MusicManager::ToggleMusic() {
  const bool wasOn = isOn;
  isOn = !isOn;
  Speaker* music = musicAudioSource.Get();
  if (wasOn) {
    ShowSprite(unmuteIMG);
    if (music) music->Pause();
  } else {
    ShowSprite(muteIMG);
    if (music && music->IsPlaying()) {
      music->Unpause();
    } else if (music) {
      music->Play();
    }
  }
  store::SetInt(PlayerPrefKeys::MusicState, isOn ? 1 : 0);
}

void MusicManager::ShowSprite(const std::string& sprite) {
  if (UIImage* image = musicIMG.Get()) image->SetSprite(sprite);
}

}  // namespace sky
