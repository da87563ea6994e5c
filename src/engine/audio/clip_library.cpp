// The clip list of a content folder and the run-wide cache of rendered clips.
#include "engine/audio/clip_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/synth_clips.h"
#include "engine/audio/wav_file.h"
#include "platform/log.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// The WAV files of the content's sounds/ folder, sorted by name.
std::vector<fs::path> WavFiles(const std::string& contentDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "sounds", ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".wav")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The run-wide store of rendered clips. Rendering costs milliseconds a
// clip and a good part of a second for the music loop, so each is made
// once per run, off the main thread when a device will play them: the
// worker renders the short clips first and the music last, and a voice
// whose clip is not ready yet starts when it is.
class SynthCache {
 public:
  static SynthCache& Get() {
    static SynthCache cache;
    return cache;
  }
  ~SynthCache() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
  }

  // The samples, rendered here unless the worker is already on them.
  const PcmClip& Wait(int recipe) {
    std::unique_lock lock(mutex_);
    if (state_[Index(recipe)] == kNone) {
      state_[Index(recipe)] = kRendering;
      lock.unlock();
      Store(recipe, Render(recipe));
      return *clips_[Index(recipe)];
    }
    ready_.wait(lock, [&] { return state_[Index(recipe)] == kReady; });
    return *clips_[Index(recipe)];
  }

  const PcmClip* TryGet(int recipe) const {
    return state_[Index(recipe)].load(std::memory_order_acquire) == kReady
               ? clips_[Index(recipe)].get()
               : nullptr;
  }

  void RenderAllInBackground() {
#ifdef __EMSCRIPTEN__
    // A page has no threads: the clips render one at a time between the
    // browser's frames, short ones first, on its event loop.
    if (scheduled_) return;
    scheduled_ = true;
    emscripten_async_call(&SynthCache::RenderNextLater, this, 0);
#else
    std::lock_guard lock(mutex_);
    if (worker_.joinable()) return;
    worker_ = std::thread([this] { RenderAll(); });
#endif
  }

 private:
  enum : int { kNone, kRendering, kReady };

  SynthCache()
      : clips_(synth::Recipes().size()),
        state_(new std::atomic<int>[synth::Recipes().size()]) {
    for (size_t i = 0; i < clips_.size(); ++i) state_[i] = kNone;
  }
  static size_t Index(int recipe) { return static_cast<size_t>(recipe); }
  static std::unique_ptr<PcmClip> Render(int recipe) {
    return std::make_unique<PcmClip>(synth::Render(synth::Recipes()[Index(recipe)]));
  }
  void Store(int recipe, std::unique_ptr<PcmClip> pcm) {
    {
      std::lock_guard lock(mutex_);
      clips_[Index(recipe)] = std::move(pcm);
      state_[Index(recipe)].store(kReady, std::memory_order_release);
    }
    ready_.notify_all();
  }
  // Renders the shortest clip not rendered yet; false when none is left.
  bool RenderNext() {
    const auto& recipes = synth::Recipes();
    if (order_.empty()) {
      order_.resize(recipes.size());
      std::iota(order_.begin(), order_.end(), 0);
      std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return recipes[Index(a)].seconds < recipes[Index(b)].seconds;
      });
    }
    for (int recipe : order_) {
      {
        std::lock_guard lock(mutex_);
        if (state_[Index(recipe)] != kNone) continue;
        state_[Index(recipe)] = kRendering;
      }
      Store(recipe, Render(recipe));
      return true;
    }
    return false;
  }
  void RenderAll() {
    while (!stop_ && RenderNext()) {
    }
  }
#ifdef __EMSCRIPTEN__
  static void RenderNextLater(void* self) {
    auto* cache = static_cast<SynthCache*>(self);
    if (!cache->stop_ && cache->RenderNext()) emscripten_async_call(&SynthCache::RenderNextLater, self, 0);
  }
  bool scheduled_ = false;
#endif

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<PcmClip>> clips_;
  std::unique_ptr<std::atomic<int>[]> state_;
  std::atomic<bool> stop_{false};
  std::vector<int> order_;  // recipes, shortest first (the worker's alone once it runs)
  std::thread worker_;
};

float RecipeSeconds(const synth::Recipe& r) {
  const long frames = std::max(1l, std::lround(r.seconds * synth::kRate));
  return static_cast<float>(frames) / static_cast<float>(synth::kRate);
}

int RecipeIndex(std::string_view name) {
  const auto& recipes = synth::Recipes();
  for (size_t i = 0; i < recipes.size(); ++i)
    if (recipes[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

ClipLibrary::ClipLibrary(const std::string& contentDir) {
  const auto& recipes = synth::Recipes();
  for (size_t i = 0; i < recipes.size(); ++i) {
    Clip c;
    c.name = recipes[i].name;
    c.seconds = RecipeSeconds(recipes[i]);
    c.recipe = static_cast<int>(i);
    byName_.emplace(c.name, static_cast<int>(clips_.size()));
    clips_.push_back(std::move(c));
  }
  for (const fs::path& path : WavFiles(contentDir)) {
    const std::string name = path.stem().string();
    auto pcm = std::make_shared<PcmClip>();
    std::string error;
    const int existing = Find(name);
    if (!wav::Read(path.string(), *pcm, error)) {
      log::Error("{}{}", error,
                 existing >= 0 ? "; the synthesised clip of that name plays instead" : "");
      continue;
    }
    Clip c;
    c.name = name;
    c.seconds = pcm->Seconds();
    c.file = std::move(pcm);
    if (existing >= 0) {
      clips_[static_cast<size_t>(existing)] = std::move(c);
    } else {
      byName_.emplace(name, static_cast<int>(clips_.size()));
      clips_.push_back(std::move(c));
    }
  }
}

int ClipLibrary::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

const PcmClip& ClipLibrary::Samples(int index) const {
  const Clip& c = At(index);
  return c.file ? *c.file : SynthCache::Get().Wait(c.recipe);
}

const PcmClip* ClipLibrary::ReadySamples(int index) const {
  const Clip& c = At(index);
  return c.file ? c.file.get() : SynthCache::Get().TryGet(c.recipe);
}

void ClipLibrary::RenderInBackground() const { SynthCache::Get().RenderAllInBackground(); }

std::vector<std::string> ClipLibrary::Names(const std::string& contentDir) {
  std::vector<std::string> names;
  for (const synth::Recipe& r : synth::Recipes()) names.push_back(r.name);
  for (const fs::path& path : WavFiles(contentDir)) names.push_back(path.stem().string());
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool ClipLibrary::Exists(const std::string& contentDir, std::string_view name) {
  if (RecipeIndex(name) >= 0) return true;
  std::error_code ec;
  return !name.empty() &&
         fs::is_regular_file(fs::path(contentDir) / "sounds" / (std::string(name) + ".wav"), ec);
}

std::vector<std::string> ClipLibrary::CheckFiles(const std::string& contentDir) {
  std::vector<std::string> problems;
  for (const fs::path& path : WavFiles(contentDir)) {
    PcmClip pcm;
    std::string error;
    if (!wav::Read(path.string(), pcm, error)) problems.push_back(error);
  }
  return problems;
}

}  // namespace sky
