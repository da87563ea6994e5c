// The background music and its saved on/off switch.
#pragma once

#include <string>

#include "platform/audio.h"
#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class MusicManager : public Component {
 public:
  std::string muteIMG;    // the button while music is on
  std::string unmuteIMG;  // the button while music is off
  Ref<UIImage> musicIMG;
  // Its clip and looping are authored on the speaker.
  Ref<Speaker> musicAudioSource;
  bool isOn = true;

  // Off pauses the music where it is; on resumes it, or starts it when it
  // was never started (or has ended).
  void ToggleMusic();

  void OnBegin() override;

  static void Describe(Schema<MusicManager>& s);

 private:
  void ShowSprite(const std::string& sprite);
};

}  // namespace sky
