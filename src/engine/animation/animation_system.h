// The animation facility inside the frame: the clips read so far, the
// enabled animators sampled after OnLateFrame, and their clip events.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_library.h"
#include "platform/animation.h"
#include "platform/world.h"

namespace sky {

// Clips by name for one world, each file read once, failures included.
class AnimationLibrary {
 public:
  struct Entry {
    std::string path;
    std::shared_ptr<const AnimationClip> clip;  // nullptr when it failed
    std::vector<ContentError> errors;
    bool reported = false;  // the errors went to the log
  };

  // The entry of content/animations/<name>.json under `contentDir`.
  Entry& Load(const std::string& contentDir, std::string_view name);

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

// A clip event that came due, waiting to be called after sampling.
struct DueClipEvent {
  Ref<PartAnimator> animator;
  std::shared_ptr<const AnimationClip> clip;  // keeps `index` meaningful
  size_t index = 0;
};

class AnimationSystem : public WorldSystem {
 public:
  AnimationSystem();

  // Advances and samples every enabled animator, then makes the calls of
  // the events that came due (in that order, so a call sees the new pose).
  void LateFrame() override;
  // After the camera blend, before the effects, which may hang on bones.
  int Order() const override { return 20; }

  void Add(PartAnimator* animator);
  void Remove(PartAnimator* animator);

  void Queue(DueClipEvent event) { due_.push_back(std::move(event)); }
  AnimationLibrary& Library() { return library_; }

  // The current world's system, created on first use.
  static AnimationSystem& Get();

 private:
  void CallDueEvents();
  void CallEvent(PartAnimator& animator, const AnimationClip& clip, const ClipEvent& event);

  std::vector<PartAnimator*> animators_;
  std::vector<DueClipEvent> due_, calling_;
  AnimationLibrary library_;
};

}  // namespace sky
