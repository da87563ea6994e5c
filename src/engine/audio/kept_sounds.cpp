// The kept clips' side in the program: the samples go to and come from the
// page's script (web/pre.js), which holds them in an IndexedDB database of
// their own, apart from the save folder, whose copies they would slow.
#include "engine/audio/kept_sounds.h"

#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/synth_clips.h"
#include "platform/log.h"

// Names what made the kept samples: a hash of the synthesis's sources and
// the compiler, written by the page's build. A kept clip of another is
// deleted.
#if __has_include(<skyhoop_synth_key.h>)
#include <skyhoop_synth_key.h>
#else
#define SKYHOOP_SYNTH_KEY "unversioned"
#endif

namespace sky::kept_sounds {

#ifdef __EMSCRIPTEN__
namespace {

struct State {
  OnClip onClip = nullptr;
  OnDone onDone = nullptr;
  // The clips being read back, each sized for its recipe before the page
  // fills it.
  std::vector<PcmClip> arriving;
};

State& S() {
  static State state;
  return state;
}

bool KnownRecipe(int recipe) {
  return recipe >= 0 && static_cast<size_t>(recipe) < synth::Recipes().size();
}

}  // namespace

void Load(OnClip clip, OnDone done) {
  State& s = S();
  s.onClip = clip;
  s.onDone = done;
  s.arriving.assign(synth::Recipes().size(), PcmClip{});
  std::string names;
  for (const synth::Recipe& r : synth::Recipes()) names += (names.empty() ? "" : ",") + r.name;
  EM_ASM({ Module.skyhoopSounds.load(UTF8ToString($0), UTF8ToString($1).split(',')); },
         SKYHOOP_SYNTH_KEY, names.c_str());
}

void Keep(int recipe, const PcmClip& pcm) {
  if (!KnownRecipe(recipe) || pcm.samples.empty()) return;
  EM_ASM({ Module.skyhoopSounds.keep(UTF8ToString($0), UTF8ToString($1), $2, $3, $4, $5, $6); },
         SKYHOOP_SYNTH_KEY, synth::Recipes()[static_cast<size_t>(recipe)].name.c_str(),
         pcm.samples.data(), pcm.samples.size(), pcm.channels, pcm.rate, synth::Checksum(pcm));
}

#else

void Load(OnClip, OnDone done) {
  if (done) done();
}

void Keep(int, const PcmClip&) {}

#endif

}  // namespace sky::kept_sounds

#ifdef __EMSCRIPTEN__
using sky::kept_sounds::S;

// Where the page writes a kept clip of `count` samples: null when that is
// not the size of the recipe's clip, which is then made again.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* skyhoop_kept_buffer(int recipe, int count, int channels,
                                                             int rate) {
  if (!sky::kept_sounds::KnownRecipe(recipe) || S().arriving.empty()) return nullptr;
  const sky::synth::Recipe& r = sky::synth::Recipes()[static_cast<size_t>(recipe)];
  const int expectedChannels = r.channels == 1 ? 1 : 2;
  if (count < 0 || static_cast<size_t>(count) != sky::synth::SampleCount(r) ||
      channels != expectedChannels || rate != sky::synth::kRate) {
    sky::log::Info("The kept copy of sound {} does not fit its clip: it is synthesised again",
                   r.name);
    return nullptr;
  }
  sky::PcmClip& pcm = S().arriving[static_cast<size_t>(recipe)];
  pcm.rate = rate;
  pcm.channels = channels;
  pcm.samples.assign(static_cast<size_t>(count), 0);
  return pcm.samples.data();
}

// The page has written the clip's samples: they are used if their checksum
// is the one kept with them.
extern "C" EMSCRIPTEN_KEEPALIVE void skyhoop_kept_filled(int recipe, uint32_t checksum) {
  if (!sky::kept_sounds::KnownRecipe(recipe) || S().arriving.empty()) return;
  sky::PcmClip pcm = std::move(S().arriving[static_cast<size_t>(recipe)]);
  const std::string& name = sky::synth::Recipes()[static_cast<size_t>(recipe)].name;
  if (pcm.samples.empty() || sky::synth::Checksum(pcm) != checksum) {
    sky::log::Info("The kept copy of sound {} is damaged: it is synthesised again", name);
    return;
  }
  sky::log::Debug("Sound {} read from the browser's storage", name);
  if (S().onClip) S().onClip(recipe, pcm);
}

extern "C" EMSCRIPTEN_KEEPALIVE void skyhoop_kept_done() {
  sky::kept_sounds::State& s = S();
  s.arriving.clear();
  if (sky::kept_sounds::OnDone done = s.onDone) {
    s.onDone = nullptr;
    done();
  }
}
#endif
