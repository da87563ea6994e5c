// The clip list of a content folder and the run-wide cache of rendered clips.
#include "engine/audio/clip_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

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

// Rendering costs a few milliseconds a clip, so each is made once per run
// and only when some world first plays it.
const PcmClip& Synthesised(int recipe) {
  static std::vector<std::unique_ptr<PcmClip>> cache(synth::Recipes().size());
  auto& slot = cache[static_cast<size_t>(recipe)];
  if (!slot)
    slot = std::make_unique<PcmClip>(synth::Render(synth::Recipes()[static_cast<size_t>(recipe)]));
  return *slot;
}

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
  return c.file ? *c.file : Synthesised(c.recipe);
}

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
