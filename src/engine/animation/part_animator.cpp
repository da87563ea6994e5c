// PartAnimator: its description for the content, and the operations the
// game calls (triggers, playing and scrubbing states, queries).
#include <fmt/format.h>

#include <algorithm>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator_runtime.h"

namespace sky {
namespace {

// A state's clip must be a file that loads; the scene reports it at the
// state, the clip file's own problem named in the message.
std::string CheckClip(const void* value) {
  // The check receives an untyped pointer; the cast holds because it is attached to State::clip, a
  // string field.
  const auto& name = *static_cast<const std::string*>(value);
  World* world = World::TryCurrent();
  // An empty name is allowed, being a state without motion. Without a current World there is no
  // content folder to load from, so the name goes unchecked.
  if (name.empty() || !world) return {};
  const AnimationLibrary::Entry& entry =
      world->GetSystem<AnimationSystem>().Library().Load(world->Content().Dir(), name);
  if (entry.clip) return {};
  if (entry.errors.empty())
    return fmt::format("expected the name of a clip that loads from {}", entry.path);
  // Only the first error is quoted and the others are counted: three errors end in "(and 2 more)".
  std::string text = "expected the name of a clip that loads; " + entry.errors.front().Text();
  if (entry.errors.size() > 1) text += fmt::format(" (and {} more)", entry.errors.size() - 1);
  return text;
}

bool HasState(const PartAnimator::Layer& layer, const std::string& name) {
  for (const auto& s : layer.states)
    if (s.name == name) return true;
  return false;
}

void ValidateLayer(const PartAnimator::Layer& layer,
                   const std::function<void(std::string, std::string)>& report) {
  // Comparing each state with the earlier ones only reports a pair once: walk, idle, walk gives a
  // single report, for states 0 and 2.
  for (size_t i = 0; i < layer.states.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (layer.states[i].name == layer.states[j].name)
        report("states",
               fmt::format("expected unique state names; states {} and {} are both \"{}\"", j, i,
                           layer.states[i].name));
  if (!layer.defaultState.empty() && !HasState(layer, layer.defaultState))
    report("defaultState",
           fmt::format("expected the name of one of this layer's states, got \"{}\"",
                       layer.defaultState));
  for (size_t i = 0; i < layer.transitions.size(); ++i) {
    const auto& t = layer.transitions[i];
    // An empty `from` means any state, so only a name that is given must exist in the layer.
    if (!t.from.empty() && !HasState(layer, t.from))
      report("transitions",
             fmt::format("expected transition {} to leave one of this layer's states, "
                         "got \"{}\"",
                         i, t.from));
    if (!HasState(layer, t.to))
      report("transitions",
             fmt::format("expected transition {} to go to one of this layer's states, "
                         "got \"{}\"",
                         i, t.to));
    // A transition without a trigger waits for its `from` state to end; with no such state either,
    // nothing could ever start it.
    if (t.from.empty() && t.trigger.empty())
      report("transitions",
             fmt::format("expected transition {} to name a trigger, or the state whose "
                         "end it waits for",
                         i));
  }
}

}  // namespace

void PartAnimator::State::Describe(Schema<State>& s) {
  s.Field("name", &State::name).Check([](const void* v) -> std::string {
    return static_cast<const std::string*>(v)->empty() ? "expected a state name" : "";
  });
  s.Field("clip", &State::clip).Check(&CheckClip);
  s.Field("speed", &State::speed);
  s.Field("loop", &State::loop);
}

void PartAnimator::Transition::Describe(Schema<Transition>& s) {
  s.Field("from", &Transition::from);
  s.Field("trigger", &Transition::trigger);
  s.Field("to", &Transition::to);
  s.Field("blend", &Transition::blend).NonNegative();
}

void PartAnimator::Layer::Describe(Schema<Layer>& s) {
  s.Field("name", &Layer::name);
  s.Field("weight", &Layer::weight).Range(0.0f, 1.0f);
  s.Field("defaultState", &Layer::defaultState);
  s.Field("states", &Layer::states).MinCount(1);
  s.Field("transitions", &Layer::transitions);
  s.Validate(&ValidateLayer);
}

void PartAnimator::Describe(Schema<PartAnimator>& s) {
  s.Field("layers", &PartAnimator::layers).MinCount(1);
  s.Field("speed", &PartAnimator::speed);
  s.Method("ArmTrigger", &PartAnimator::ArmTrigger);
  s.Method("ClearTrigger", &PartAnimator::ClearTrigger);
  s.Method("ClearAllTriggers", &PartAnimator::ClearAllTriggers);
  s.Method("PlayState", &PartAnimator::PlayState);
  s.Method("SetSpeed", &PartAnimator::SetSpeed);
}

SKY_COMPONENT(PartAnimator)

PartAnimator::PartAnimator() = default;
// Defined here, where Runtime is a complete type, as destroying it through a unique_ptr requires.
PartAnimator::~PartAnimator() = default;

// Builds the runtime on first use, so triggers, plays and queries work whichever comes first. It
// is const because queries call it too, and the const_cast gives Runtime the mutable owner it
// keeps. Once built, the runtime is not rebuilt here if the authored layers change.
PartAnimator::Runtime& PartAnimator::Ensure() const {
  if (!runtime_) {
    runtime_ = std::make_unique<Runtime>(const_cast<PartAnimator&>(*this));
    // Runs after runtime_ is set, so a call that comes back to Ensure during the build finds this
    // runtime instead of starting a second one.
    runtime_->Build();
  }
  return *runtime_;
}

void PartAnimator::OnEnabled() { AnimationSystem::Get().Add(this); }

void PartAnimator::OnDisabled() {
  // Both lookups may come back null, for instance when the world is going away; there is then no
  // system left to be removed from.
  World* world = World::TryCurrent();
  if (auto* system = world ? world->TryGetSystem<AnimationSystem>() : nullptr) system->Remove(this);
}

void PartAnimator::Rebind() { Ensure().Bind(); }

void PartAnimator::ArmTrigger(const std::string& name) {
  Runtime& r = Ensure();
  const int i = r.FindTrigger(name);
  if (i < 0) {
    r.Report(fmt::format("PartAnimator on \"{}\": no transition waits for the trigger \"{}\"",
                         r.OwnerName(), name));
    return;
  }
  // A flag, not a count: arming twice before a transition takes the trigger is the same as arming
  // once.
  r.armed[static_cast<size_t>(i)] = 1;
}

void PartAnimator::ClearTrigger(const std::string& name) {
  Runtime& r = Ensure();
  // An unknown name is passed over silently here, whereas ArmTrigger reports it.
  if (const int i = r.FindTrigger(name); i >= 0) r.armed[static_cast<size_t>(i)] = 0;
}

void PartAnimator::ClearAllTriggers() {
  Runtime& r = Ensure();
  // Clears the values but keeps the size, since `armed` must have one entry for each trigger.
  std::fill(r.armed.begin(), r.armed.end(), uint8_t{0});
}

bool PartAnimator::IsTriggerArmed(std::string_view name) const {
  const Runtime& r = Ensure();
  const int i = r.FindTrigger(name);
  return i >= 0 && r.armed[static_cast<size_t>(i)] != 0;
}

namespace {

// The layer and state a play or scrub call means, or false after an
// error line.
bool Resolve(PartAnimator::Runtime& r, const std::string& state, int& layer, int& index) {
  // -1 asks for the first layer that has the state. `layer` is a reference, so the caller goes on
  // with the layer found.
  if (layer == -1) layer = r.FirstLayerWith(state);
  // The layer number has not been checked yet, so this relies on FindState giving a negative index
  // for a layer that does not exist. Which message fits is worked out afterwards.
  index = r.FindState(layer, state);
  if (index >= 0) return true;
  // Still -1 means the search through the layers found nothing. Otherwise the caller named a
  // layer: with two layers, 1 gets the "has no state" message and 5 the "there is no layer" one.
  if (layer == -1) {
    r.Report(
        fmt::format("PartAnimator on \"{}\": no layer has the state \"{}\"", r.OwnerName(), state));
  } else if (r.ValidLayer(layer)) {
    r.Report(fmt::format("PartAnimator on \"{}\": layer {} has no state \"{}\"", r.OwnerName(),
                         layer, state));
  } else {
    r.Report(fmt::format("PartAnimator on \"{}\": there is no layer {}", r.OwnerName(), layer));
  }
  return false;
}

}  // namespace

void PartAnimator::PlayStateAt(const std::string& state, int layer, float normalizedTime) {
  Runtime& r = Ensure();
  int index = -1;
  // A blend of 0 switches at once, without fading from the state before.
  if (Resolve(r, state, layer, index)) r.Enter(layer, index, normalizedTime, 0.0f);
}

void PartAnimator::PlayState(const std::string& state) { PlayStateAt(state, -1, 0.0f); }

void PartAnimator::ScrubState(const std::string& state, int layer, float normalizedTime) {
  Runtime& r = Ensure();
  int index = -1;
  if (Resolve(r, state, layer, index))
    r.Scrub(layer, index, normalizedTime, World::Current().GetClock().stepIndex);
}

const std::string& PartAnimator::CurrentState(int layer) const {
  // Static because the function returns a reference, which must still be valid after the call when
  // there is no state to name.
  static const std::string none;
  const Runtime& r = Ensure();
  if (!r.ValidLayer(layer)) return none;
  const auto& run = r.layers[static_cast<size_t>(layer)];
  // The reference points into the runtime's own state list, so it lasts only as long as that list
  // is left alone.
  return run.current < 0 ? none : run.states[static_cast<size_t>(run.current)].name;
}

bool PartAnimator::IsInState(std::string_view state, int layer) const {
  const std::string& current = CurrentState(layer);
  // Without the empty test, asking for "" would be true on a layer that has no current state.
  return !current.empty() && current == state;
}

float PartAnimator::NormalizedTime(int layer) const {
  const Runtime& r = Ensure();
  // 0 also stands for a layer that does not exist, so it cannot be told apart from a state at its
  // start.
  return r.ValidLayer(layer) ? r.layers[static_cast<size_t>(layer)].time : 0.0f;
}

bool PartAnimator::IsScrubbed(int layer) const {
  const Runtime& r = Ensure();
  return r.ValidLayer(layer) && r.layers[static_cast<size_t>(layer)].scrubbed;
}

bool PartAnimator::IsBlending(int layer) const {
  const Runtime& r = Ensure();
  // `previous` holds a state index only while a fade lasts, and is -1 otherwise.
  return r.ValidLayer(layer) && r.layers[static_cast<size_t>(layer)].previous >= 0;
}

}  // namespace sky
