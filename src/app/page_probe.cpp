// The page probe: the game's state as one JSON line for browser tests,
// which can otherwise see only pixels and the console.
#include "app/page_probe.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "bounce/player.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace sky::app {
namespace {

// Turns the running world into JSON text on each skyhoop_probe call: round buttons, character and
// active scene. The world pointer is borrowed, so SetProbedWorld(nullptr) must come before that
// world is destroyed.
World* g_world = nullptr;
// Counts answers given while a world is set, so the first reads 1; the "{}" answer leaves it
// unchanged.
int64_t g_probes = 0;

// The round control a button is wired to, "" for other buttons.
std::string_view RoundCall(const UIButton& button) {
  for (const WiredCall& call : button.OnClick.Wired()) {
    if (!call.method) continue;
    const std::string_view name = call.method->name;
    if (name == "StartRound" || name == "Next") return name;
  }
  return {};
}

std::string Probe() {
  if (!g_world) return "{}";
  std::string controls;
  for (const UIButtonView& view : ui::VisibleButtons()) {
    const UIButton* button = view.button.Get();
    if (!button) continue;
    const std::string_view call = RoundCall(*button);
    if (call.empty()) continue;
    if (!controls.empty()) controls += ',';
    // Doubled braces print as single ones. The call name needs no JSON escaping because RoundCall
    // returns only two fixed names or nothing.
    controls += fmt::format(R"({{"call":"{}","x":{:.4f},"y":{:.4f},"ready":{}}})", call, view.centre.x,
                            view.centre.y, view.finishedShowing && view.reachable);
  }
  std::string player = "null";
  if (const Player* p = g_world->FindInScenes<Player>()) {
    const glm::vec3 at = p->GetTransform().Position();
    player = fmt::format(R"({{"x":{:.3f},"y":{:.3f},"canMove":{},"isDead":{},"jumpingForward":{}}})", at.x, at.y,
                         p->canMove, p->isDead, static_cast<bool>(p->jumpingForwardEnumerator));
  }
  const Scene* scene = g_world->ActiveScene();
  // Scene -1 means no scene is active; player stays the bare word null when no character is found.
  return fmt::format(R"({{"probe":{},"scene":{},"controls":[{}],"player":{}}})", ++g_probes,
                     scene ? scene->BuildIndex() : -1, controls, player);
}

}  // namespace

void SetProbedWorld(World* world) { g_world = world; }

}  // namespace sky::app

extern "C" const char* skyhoop_probe() {
  // Static so the returned pointer outlives the call; the next call overwrites the text, so
  // callers must copy what they keep.
  static std::string text;
  text = sky::app::Probe();
  return text.c_str();
}
