// Clips by name: the synthesised set, replaced by good WAV files of the same name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/pcm_clip.h"

namespace sky {

class ClipLibrary {
 public:
  struct Clip {
    std::string name;
    float seconds = 0.0f;
    int recipe = -1;                      // a synthesised clip, rendered on first use
    std::shared_ptr<const PcmClip> file;  // or the samples of a WAV file
  };

  // Reads every WAV file of `contentDir`/sounds. A bad file is an error
  // line naming it, and the synthesised clip of its name stays in use.
  explicit ClipLibrary(const std::string& contentDir);

  // The clip's index, or -1.
  int Find(std::string_view name) const;
  const Clip& At(int index) const { return clips_[static_cast<size_t>(index)]; }
  int Count() const { return static_cast<int>(clips_.size()); }
  // The samples; a synthesised clip is rendered the first time any world
  // asks for it and kept for the rest of the run.
  const PcmClip& Samples(int index) const;
  // The samples if they are ready now, else nullptr: never waits.
  const PcmClip* ReadySamples(int index) const;
  // Starts rendering every synthesised clip on a worker thread (once per
  // run), so that a device's first plays find them made.
  void RenderInBackground() const;

  // Names without reading any file: the synthesised ones and the stems of
  // the WAV files in `contentDir`/sounds, sorted.
  static std::vector<std::string> Names(const std::string& contentDir);
  static bool Exists(const std::string& contentDir, std::string_view name);
  // The problems of each WAV file there, one text each.
  static std::vector<std::string> CheckFiles(const std::string& contentDir);

 private:
  std::vector<Clip> clips_;
  std::map<std::string, int, std::less<>> byName_;
};

}  // namespace sky
