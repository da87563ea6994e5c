// The animation facility: clip files by name, the per-frame sampling of
// every enabled animator, and the calls of clip events.
#include "engine/animation/animation_system.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "engine/animation/animator_runtime.h"
#include "engine/animation/clip_file.h"
#include "platform/log.h"

namespace sky {
namespace {

// A clip name is a file name in animations/, never a way out of it.
bool PlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// Whether the event's argument is one the method can take.
bool ArgFits(const MethodDesc& method, const CallArg& arg) {
  if (method.arity == 0) return std::holds_alternative<std::monostate>(arg);
  switch (method.argKind) {
    case ValueKind::Bool:
      return std::holds_alternative<bool>(arg);
    case ValueKind::Int:
      return std::holds_alternative<int>(arg);
    case ValueKind::Float:
      return std::holds_alternative<float>(arg) || std::holds_alternative<int>(arg);
    case ValueKind::String:
      return std::holds_alternative<std::string>(arg);
    default:
      return false;
  }
}

}  // namespace

// Calls the method on every enabled component of the animator's object
// that has it; a call that reaches nobody is an error line (once).
void AnimationSystem::CallEvent(PartAnimator& animator, const AnimationClip& clip,
                                const ClipEvent& event) {
  SceneObject& object = animator.Object();
  bool called = false;
  // By index: a called method may add components to the object.
  for (size_t i = 0; i < object.Components().size(); ++i) {
    Component& c = *object.Components()[i];
    const MethodDesc* method = c.Type() ? c.Type()->FindMethod(event.method) : nullptr;
    if (!method || !c.IsActiveAndEnabled()) continue;
    if (!ArgFits(*method, event.arg)) {
      animator.Ensure().Report(
          fmt::format("PartAnimator on \"{}\": clip \"{}\" calls {}.{} at {} s with an argument it "
                      "does not take",
                      object.name, clip.name, c.TypeName(), event.method, event.time));
      continue;
    }
    method->invoke(c, event.arg);
    called = true;
  }
  if (!called) {
    animator.Ensure().Report(fmt::format(
        "PartAnimator on \"{}\": clip \"{}\" calls \"{}\" at {} s, but no enabled component of the "
        "object has that method",
        object.name, clip.name, event.method, event.time));
  }
}

AnimationLibrary::Entry& AnimationLibrary::Load(const std::string& contentDir,
                                                std::string_view name) {
  if (auto it = entries_.find(name); it != entries_.end()) return it->second;
  Entry entry;
  entry.path = fmt::format("{}/animations/{}.json", contentDir, name);
  if (PlainName(name)) {
    ClipLoad load = ReadClipFile(entry.path);
    entry.clip = std::move(load.clip);
    entry.errors = std::move(load.errors);
  } else {
    entry.errors.push_back({entry.path, "",
                            "expected a clip name: a file name in animations/, "
                            "without folders"});
  }
  return entries_.emplace(std::string(name), std::move(entry)).first->second;
}

AnimationSystem::AnimationSystem() {
  // Room for a busy frame's events, so a steady frame queues without
  // growing anything.
  due_.reserve(32);
  calling_.reserve(32);
}

AnimationSystem& AnimationSystem::Get() { return World::Current().GetSystem<AnimationSystem>(); }

void AnimationSystem::Add(PartAnimator* animator) {
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end())
    animators_.push_back(animator);
}

void AnimationSystem::Remove(PartAnimator* animator) { std::erase(animators_, animator); }

void AnimationSystem::LateFrame() {
  const Clock& clock = World::Current().GetClock();
  // Sampling calls no game code, so the list cannot change under it.
  for (PartAnimator* animator : animators_) {
    PartAnimator::Runtime& r = animator->Ensure();
    r.Advance(clock.frameDelta, clock.stepIndex);
    r.Apply();
  }
  CallDueEvents();
}

void AnimationSystem::CallDueEvents() {
  // Calls made now may queue more (a method that plays a state); those
  // wait for the next frame.
  std::swap(calling_, due_);
  for (const DueClipEvent& due : calling_) {
    PartAnimator* animator = due.animator.Get();
    if (!animator || !animator->IsActiveAndEnabled()) continue;
    CallEvent(*animator, *due.clip, due.clip->events[due.index]);
  }
  calling_.clear();
}

namespace animation {

std::shared_ptr<const AnimationClip> FindClip(std::string_view name) {
  World& world = World::Current();
  AnimationLibrary::Entry& entry =
      world.GetSystem<AnimationSystem>().Library().Load(world.Content().Dir(), name);
  if (!entry.clip && !entry.reported) {
    for (const ContentError& e : entry.errors) log::Error("{}", e.Text());
    entry.reported = true;
  }
  return entry.clip;
}

std::vector<std::string> CheckClipFiles(const std::string& contentDir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "animations", ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> problems;
  for (const fs::path& file : files)
    for (const ContentError& e : ReadClipFile(file.string()).errors) problems.push_back(e.Text());
  return problems;
}

}  // namespace animation
}  // namespace sky
