// The sound-effect manager: sound definitions played round-robin on a
// fixed pool of speakers, and the saved sound-effects switch.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class SFXManager : public Component {
 public:
  // A sound as the component that triggers it authors it: alternatives to
  // pick from and the ranges each play draws its volume and pitch from.
  struct SFXClip {
    std::vector<std::string> clips;
    glm::vec2 volume{1.0f, 1.0f};  // lowest, highest; 0..1
    glm::vec2 pitch{1.0f, 1.0f};   // lowest, highest; 1 unchanged
    SoundGroup audioMixer = SoundGroup::None;

    static void Describe(Schema<SFXClip>& s);
  };
  using SFXChangedEvent = Event<bool>;

  static inline Ref<SFXManager> Instance;

  // Used in turn; the (n + 1)-th sound in flight cuts off the oldest.
  std::vector<Ref<Speaker>> Sources;
  std::string muteSprite;    // the button while sound effects are muted
  std::string unmuteSprite;  // the button while they are on
  Ref<UIImage> sfxBtnIMG;
  // Detach from the parent and survive scene loads.
  bool dontDestroyOnLoad = false;
  // Raised with the new muted state after every change.
  SFXChangedEvent OnSFXStateChanged;
  int32_t curAS = 0;  // the source that plays the next sound
  bool muted = false;

  // Plays one of the definition's clips at a volume and pitch drawn from
  // its ranges. Nothing happens (and curAS stays) for an empty definition,
  // while muted, or without sources.
  void PlayClip(const SFXClip& sfxClip);
  // Plays one clip at a fixed volume, keeping the source's pitch and group
  // from the last definition played on it.
  void PlayClip(const std::string& clip, float volume = 1.0f);
  // The one-argument form that buttons and wired events call.
  void PlayNamedClip(const std::string& clip) { PlayClip(clip, 1.0f); }

  void SetMute(bool value);
  void ToggleSFX();
  bool IsMuted() const { return muted; }

  void OnWake() override;
  void OnBegin() override;

  static void Describe(Schema<SFXManager>& s);

 private:
  // The source for the next sound, or nullptr when there is none to use.
  Speaker* NextSource();
  void Advance();
};

}  // namespace sky
