// The clip list of a content folder and the run-wide cache of rendered clips.
#include "engine/audio/clip_library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/audio/kept_sounds.h"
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
    if (state_[Index(recipe)] == kRendering && slicing_ && slicingRecipe_ == recipe) {
      // Its slices run on this thread: waiting would never end.
      lock.unlock();
      while (!slicing_->Step(INT64_MAX)) {
      }
      Store(recipe, std::make_unique<PcmClip>(slicing_->Take()));
      slicing_.reset();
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
    // A page has no threads: the clips render on its event loop between
    // the browser's frames, short ones first, in slices of a few
    // milliseconds, so that no frame waits long for the music.
    // The clips kept from an earlier visit come first: the slices begin
    // once the page has offered them.
    if (scheduled_) return;
    scheduled_ = true;
    kept_sounds::Load([](int recipe, PcmClip& pcm) { Get().Adopt(recipe, pcm); },
                      [] { emscripten_async_call(&SynthCache::RenderSliceLater, &Get(), 0); });
#else
    std::lock_guard lock(mutex_);
    if (worker_.joinable()) return;
    worker_ = std::thread([this] { RenderAll(); });
#endif
  }

  // Takes samples made elsewhere for a clip nobody has started on.
  void Adopt(int recipe, PcmClip& pcm) {
    {
      std::lock_guard lock(mutex_);
      if (state_[Index(recipe)] != kNone) return;
      state_[Index(recipe)] = kRendering;
    }
    Store(recipe, std::make_unique<PcmClip>(std::move(pcm)));
    ++adopted_;
  }

  // Renders on the calling thread for about `budgetMs`, clip after clip,
  // each in steps of a small, fixed amount of work; returns false once
  // every clip is made. A step starts only if one as long as the last
  // still fits the budget.
  bool RenderSlice(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto sliceStart = Clock::now();
    auto msSince = [](Clock::time_point t) {
      return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    double stepMs = 0.0;
    bool more = true;
    do {
      const auto stepStart = Clock::now();
      bool finished = false;
      if (!slicing_) {
        slicingRecipe_ = Claim();
        if (slicingRecipe_ < 0) {
          more = false;
          break;
        }
        slicing_ = std::make_unique<synth::ClipRender>(synth::Recipes()[Index(slicingRecipe_)]);
        slicingMs_ = 0.0;
      } else {
        finished = slicing_->Step(kStepFrames);
      }
      stepMs = msSince(stepStart);
      slicingMs_ += stepMs;
      if (finished) {
        Store(slicingRecipe_, std::make_unique<PcmClip>(slicing_->Take()));
        slicing_.reset();
        log::Debug("Sound {} synthesised in {:.1f} ms of steps",
                   synth::Recipes()[Index(slicingRecipe_)].name, slicingMs_);
        kept_sounds::Keep(slicingRecipe_, *clips_[Index(slicingRecipe_)]);
      }
    } while (msSince(sliceStart) + stepMs <= budgetMs);
    const double sliceMs = msSince(sliceStart);
    slices_.count++;
    slices_.totalMs += sliceMs;
    slices_.longestMs = std::max(slices_.longestMs, sliceMs);
    if (!more)
      log::Info(
          "Sounds ready: {} clips, {} kept from an earlier visit; synthesised in {:.0f} ms over {} "
          "slices, the longest {:.1f} ms",
          clips_.size(), adopted_, slices_.totalMs, slices_.count, slices_.longestMs);
    return more;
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
  // Marks the shortest clip not rendered yet as being rendered and returns
  // it, or -1 when none is left.
  int Claim() {
    const auto& recipes = synth::Recipes();
    if (order_.empty()) {
      order_.resize(recipes.size());
      std::iota(order_.begin(), order_.end(), 0);
      std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return recipes[Index(a)].seconds < recipes[Index(b)].seconds;
      });
    }
    std::lock_guard lock(mutex_);
    for (int recipe : order_) {
      if (state_[Index(recipe)] != kNone) continue;
      state_[Index(recipe)] = kRendering;
      return recipe;
    }
    return -1;
  }
  void RenderAll() {
    for (int recipe; !stop_ && (recipe = Claim()) >= 0;) Store(recipe, Render(recipe));
  }
#ifdef __EMSCRIPTEN__
  static void RenderSliceLater(void* self) {
    auto* cache = static_cast<SynthCache*>(self);
    if (!cache->stop_ && cache->RenderSlice(kSliceBudgetMs))
      emscripten_async_call(&SynthCache::RenderSliceLater, self, 0);
  }
  bool scheduled_ = false;
#endif

  // A step's work: about a tenth of a millisecond of synthesis on a desktop.
  static constexpr int64_t kStepFrames = 2048;
  static constexpr double kSliceBudgetMs = 4.0;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<PcmClip>> clips_;
  std::unique_ptr<std::atomic<int>[]> state_;
  std::atomic<bool> stop_{false};
  std::vector<int> order_;  // recipes, shortest first (the worker's alone once it runs)
  std::thread worker_;
  // The clip being made in slices, and what the slices took.
  std::unique_ptr<synth::ClipRender> slicing_;
  int slicingRecipe_ = -1;
  double slicingMs_ = 0.0;  // its steps' time so far
  int adopted_ = 0;         // clips kept from an earlier visit
  struct {
    int count = 0;
    double totalMs = 0.0;
    double longestMs = 0.0;
  } slices_;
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
