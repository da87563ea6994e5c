// Rendering cost on the software renderer: a 540x960 frame of a level-like
// scene (track, trampolines, hoop, character, ball, the round's UI) and of
// the first level itself in play, against an empty cleared frame and
// against the sky alone, with draw calls and heap allocations per frame
// as counters; the time from nothing to the first frame of a level; and a
// check that the picture itself stays as it was (bench/reference/).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench_support.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "platform/window.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr int kWarmFrames = 5;
constexpr int kFirstLevelScene = 2;
constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<GameWindow> OpenOffscreen(benchmark::State& state, int width = 540,
                                          int height = 960) {
  WindowSettings settings;
  settings.width = width;
  settings.height = height;
  settings.surface = SurfaceKind::Offscreen;
  settings.contentDir = SKYHOOP_SOURCE_DIR "/content";
  std::string error;
  auto window = GameWindow::Open(settings, error);
  if (!window) state.SkipWithError(("no offscreen window: " + error).c_str());
  return window;
}

WorldOptions ContentOptions() {
  WorldOptions options;
  options.contentDir = SKYHOOP_SOURCE_DIR "/content";
  return options;
}

ShapeModel* Part(World& world, SceneObject* parent, ShapeKind shape, glm::vec3 at, glm::vec3 size,
                 Colour colour, float gloss = 0.2f) {
  SceneObject* o = world.CreateObject("Part", parent);
  o->GetTransform().SetLocalPosition(at);
  auto* m = o->Add<ShapeModel>();
  m->shape = shape;
  m->size = size;
  m->colour = colour;
  m->glossiness = gloss;
  return m;
}

void AddTrack(World& world) {
  const Colour court{0.87f, 0.62f, 0.38f, 1.0f};
  const Colour paint{0.16f, 0.36f, 0.78f, 1.0f};
  for (int i = 0; i < 8; ++i) {
    const float x = static_cast<float>(i) * 7.0f;
    Part(world, nullptr, ShapeKind::Box, {x, -0.25f, 0}, {6.0f, 0.5f, 4.0f}, court);
    Part(world, nullptr, ShapeKind::Box, {x, 0.01f, 1.8f}, {6.0f, 0.02f, 0.2f}, paint);
    Part(world, nullptr, ShapeKind::Box, {x, 0.01f, -1.8f}, {6.0f, 0.02f, 0.2f}, paint);
    Part(world, nullptr, ShapeKind::Box, {x + 3.5f, 0.3f, 0}, {0.4f, 0.6f, 3.0f}, {0.95f, 0.25f, 0.2f, 1});
  }
  for (float x : {5.0f, 19.0f, 33.0f}) {
    Part(world, nullptr, ShapeKind::Cylinder, {x, 0.2f, 0}, {1.6f, 0.4f, 1.6f}, {0.15f, 0.18f, 0.3f, 1});
    Part(world, nullptr, ShapeKind::Cylinder, {x, 0.42f, 0}, {1.4f, 0.05f, 1.4f}, {0.2f, 0.75f, 0.95f, 1});
  }
  for (int i = 0; i < 10; ++i)
    Part(world, nullptr, ShapeKind::Torus, {2.0f + 2.3f * i, 1.6f, 0}, {0.5f, 0.12f, 0.5f},
         {1.0f, 0.82f, 0.2f, 1}, 0.7f)
        ->Object().GetTransform().SetLocalEulerAngles({90, 0, 0});
}

void AddHoop(World& world) {
  const glm::vec3 at{52.0f, 0.0f, 0.0f};
  Part(world, nullptr, ShapeKind::Cylinder, at + glm::vec3(1.2f, 2.0f, 0), {0.2f, 4.0f, 0.2f}, {0.5f, 0.5f, 0.55f, 1});
  Part(world, nullptr, ShapeKind::Box, at + glm::vec3(1.0f, 4.0f, 0), {0.1f, 1.2f, 1.8f}, {0.97f, 0.97f, 0.97f, 1});
  Part(world, nullptr, ShapeKind::Torus, at + glm::vec3(0.5f, 3.6f, 0), {0.9f, 0.08f, 0.9f}, {1.0f, 0.35f, 0.1f, 1}, 0.5f);
}

// A character of primitive parts, as the game's is.
void AddCharacter(World& world) {
  SceneObject* root = world.CreateObject("Character");
  root->GetTransform().SetLocalPosition({4.0f, 1.2f, 0.0f});
  const Colour jersey{0.55f, 0.2f, 0.85f, 1}, skin{0.86f, 0.62f, 0.45f, 1}, shorts{0.98f, 0.98f, 0.98f, 1};
  Part(world, root, ShapeKind::Capsule, {0, 0.55f, 0}, {0.55f, 0.9f, 0}, jersey);
  Part(world, root, ShapeKind::Sphere, {0, 1.25f, 0}, glm::vec3(0.42f), skin);
  Part(world, root, ShapeKind::Box, {0, 0.05f, 0}, {0.5f, 0.3f, 0.35f}, shorts);
  for (float side : {-1.0f, 1.0f}) {
    Part(world, root, ShapeKind::Capsule, {0, 0.6f, side * 0.38f}, {0.16f, 0.7f, 0}, skin);
    Part(world, root, ShapeKind::Capsule, {0, -0.45f, side * 0.14f}, {0.18f, 0.8f, 0}, skin);
    Part(world, root, ShapeKind::Box, {0.06f, -0.88f, side * 0.14f}, {0.3f, 0.12f, 0.16f}, {0.1f, 0.1f, 0.12f, 1});
  }
  Part(world, nullptr, ShapeKind::Sphere, {4.6f, 2.1f, 0.0f}, glm::vec3(0.5f), {1.0f, 0.5f, 0.1f, 1}, 0.6f);
}

void BuildScene(World& world) {
  world.CreateEmptyScene(0, "Bench");
  SceneObject* camera = world.CreateObject("Camera");
  camera->GetTransform().SetLocalPosition({-2.0f, 4.5f, 9.0f});
  camera->GetTransform().LookAt({6.0f, 1.2f, 0.0f});
  camera->Add<ViewCamera>()->fieldOfView = 55.0f;
  SceneObject* sun = world.CreateObject("Sun");
  sun->GetTransform().LookAt({0.35f, -0.85f, -0.4f});
  sun->Add<SunLight>();
  AddTrack(world);
  AddHoop(world);
  AddCharacter(world);
  // The round's start screen: the title, the hint and the play button.
  if (SceneObject* ui = world.CloneTemplate("RoundUI"))
    if (SceneObject* screen = ui->Find("StartScreen"))
      if (auto* group = screen->Get<UIElementGroup>()) group->ShowImmediate();
}

// The picture the pixel check compares: the bench scene under a camera
// that paints a ground and the sun's disc, and a UI of every kind of quad
// (sprites with shadows, icons, a radial fill, text) built here rather
// than taken from the content, so that a change to a template does not
// show up as a change of the renderer.
void BuildPixelCheckScene(World& world, glm::vec2 screen) {
  world.CreateEmptyScene(0, "PixelCheck");
  SceneObject* camera = world.CreateObject("Camera");
  camera->GetTransform().SetLocalPosition({-3.0f, 4.0f, -11.0f});
  camera->GetTransform().SetLocalEulerAngles({14.0f, 22.0f, 0.0f});
  auto* view = camera->Add<ViewCamera>();
  view->fieldOfView = 55.0f;
  view->minHorizontalFieldOfView = 32.0f;
  view->groundColour = {0.45f, 0.7f, 0.38f, 1.0f};
  view->groundHeight = -1.0f;
  view->sunDiscSize = 5.0f;
  SceneObject* sun = world.CreateObject("Sun");
  sun->GetTransform().SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
  sun->Add<SunLight>();
  AddTrack(world);
  AddHoop(world);
  AddCharacter(world);
  Part(world, nullptr, ShapeKind::Plane, {20.0f, -1.0f, 0.0f}, {200.0f, 1.0f, 16.0f}, {0.82f, 0.62f, 0.42f, 1}, 0.05f);
  for (int i = 0; i < 6; ++i)
    Part(world, nullptr, ShapeKind::Box, {-10.0f + 14.0f * i, 6.0f, 45.0f + 6.0f * (i % 2)}, {9.0f, 14.0f + 3.0f * (i % 3), 7.0f},
         {0.55f, 0.55f, 0.62f, 1}, 0.1f);
  Part(world, nullptr, ShapeKind::Box, {10.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {0.3f, 0.8f, 0.4f, 0.5f});

  SceneObject* canvas = world.CreateObject("Canvas");
  // Canvas units are the screen's pixels; everything sits in the middle
  // 500 by 500, which both shapes of screen show.
  canvas->Add<UICanvas>()->referenceSize = screen;
  const auto image = [&](glm::vec2 at, glm::vec2 size, const char* sprite, Colour colour) {
    SceneObject* o = world.CreateObject("Image", canvas);
    auto* rect = o->Add<UIRect>();
    rect->offset = at;
    rect->size = size;
    auto* img = o->Add<UIImage>();
    img->sprite = sprite;
    img->colour = colour;
    return img;
  };
  image({-130.0f, 220.0f}, {200.0f, 70.0f}, "panel", {0.1f, 0.2f, 0.4f, 0.8f});
  image({-195.0f, 220.0f}, {50.0f, 50.0f}, "coin", {1.0f, 0.8f, 0.2f, 1.0f});
  image({0.0f, -150.0f}, {260.0f, 90.0f}, "button", {0.2f, 0.8f, 0.3f, 1.0f});
  image({200.0f, 220.0f}, {64.0f, 64.0f}, "settings", {1.0f, 1.0f, 1.0f, 1.0f});
  image({120.0f, 220.0f}, {64.0f, 64.0f}, "music_off", {1.0f, 1.0f, 1.0f, 1.0f});
  image({0.0f, 40.0f}, {120.0f, 120.0f}, "badge", {0.9f, 0.3f, 0.2f, 1.0f});
  image({0.0f, -235.0f}, {400.0f, 16.0f}, "", {1.0f, 1.0f, 1.0f, 0.6f});
  UIImage* ring = image({-180.0f, 40.0f}, {100.0f, 100.0f}, "circle", {1.0f, 1.0f, 1.0f, 0.9f});
  ring->fillMethod = UIFillMethod::Radial;
  ring->SetFillAmount(0.7f);
  SceneObject* label = world.CreateObject("Label", canvas);
  auto* rect = label->Add<UIRect>();
  rect->offset = {0.0f, 140.0f};
  rect->size = {500.0f, 100.0f};
  auto* text = label->Add<UIText>();
  text->text = "x4  24M";
  text->fontSize = 72.0f;
  SceneObject* caption = world.CreateObject("Caption", canvas);
  auto* captionRect = caption->Add<UIRect>();
  captionRect->offset = {0.0f, -150.0f};
  captionRect->size = {260.0f, 90.0f};
  auto* captionText = caption->Add<UIText>();
  captionText->text = "PLAY";
  captionText->fontSize = 48.0f;
  captionText->colour = {0.1f, 0.15f, 0.2f, 1.0f};
}

// Of two pictures of one size: the share of pixels whose colour differs by
// more than `threshold` in some channel, and the mean difference.
struct PictureDifference {
  double shareOff = 1.0;
  double meanDifference = 255.0;
};

PictureDifference Compare(const Picture& a, const Picture& b, int threshold) {
  PictureDifference d;
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty()) return d;
  size_t off = 0;
  double sum = 0.0;
  const size_t pixels = a.rgba.size() / 4;
  for (size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int diff = std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c]));
      worst = std::max(worst, diff);
      sum += diff;
    }
    if (worst > threshold) ++off;
  }
  d.shareOff = static_cast<double>(off) / static_cast<double>(pixels);
  d.meanDifference = sum / static_cast<double>(pixels * 3);
  return d;
}

// Draws the pixel-check scene at a portrait and a landscape screen and
// compares each with its reference picture. SKYHOOP_WRITE_REFERENCE=1
// writes the references instead (after a change that is meant to show).
void BM_RenderPixelCheck(benchmark::State& state) {
  constexpr int kThreshold = 12;
  const bool write = std::getenv("SKYHOOP_WRITE_REFERENCE") != nullptr;
  double worstShare = 0.0, worstMean = 0.0;
  for (auto _ : state) {
    for (const glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(960, 540)}) {
      auto window = OpenOffscreen(state, size.x, size.y);
      if (!window) return;
      World world(ContentOptions());
      BuildPixelCheckScene(world, glm::vec2(size));
      world.Frames(3);
      Picture picture;
      for (int i = 0; i < 3; ++i) {
        window->Render(&world);
        window->Capture(picture);
        window->Present();
      }
      const std::string path = std::string(SKYHOOP_SOURCE_DIR "/bench/reference/render_") +
                               std::to_string(size.x) + "x" + std::to_string(size.y) + ".png";
      std::string error;
      if (write) {
        if (!SavePng(path, picture, error)) state.SkipWithError(error.c_str());
        continue;
      }
      Picture reference;
      if (!LoadPng(path, reference, error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      const PictureDifference d = Compare(picture, reference, kThreshold);
      worstShare = std::max(worstShare, d.shareOff);
      worstMean = std::max(worstMean, d.meanDifference);
      if (const char* keep = std::getenv("SKYHOOP_KEEP_PICTURES")) {
        std::string ignored;
        SavePng(std::string(keep) + "/render_" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png",
                picture, ignored);
      }
    }
  }
  state.counters["pixels_off_pct"] = worstShare * 100.0;
  state.counters["mean_difference"] = worstMean;
}
BENCHMARK(BM_RenderPixelCheck)->Unit(benchmark::kMillisecond)->Iterations(1);

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Renders, finishes and presents each iteration, so the GPU's work is in
// the time; the counters are per frame.
template <class DrawFn>
void RunFrames(benchmark::State& state, GameWindow& window, DrawFn draw) {
  for (int i = 0; i < kWarmFrames; ++i) draw();
  const int64_t allocationsBefore = bench::AllocationCount();
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    draw();
    window.Finish();
    window.Present();
  }
  const auto frames = static_cast<double>(state.iterations());
  // The rasteriser's threads included: steadier than the wall time on a
  // loaded machine, for comparing two builds.
  state.counters["process_cpu_ms"] = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / frames;
  state.counters["draw_calls"] = window.Stats().drawCalls;
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::AllocationCount() - allocationsBefore) / frames;
}

// The share of the screen the sky was drawn over (the rest is covered by
// opaque models from edge to edge).
double SkyShare(const GameWindow& window) {
  const glm::ivec2 size = window.DrawableSize();
  return static_cast<double>(window.Stats().skyPixels) / std::max(size.x * size.y, 1);
}

void BM_RenderClearedFrame(benchmark::State& state) {
  auto window = OpenOffscreen(state);
  if (!window) return;
  RunFrames(state, *window, [&] { window->RenderCleared(); });
}
BENCHMARK(BM_RenderClearedFrame)->Unit(benchmark::kMillisecond);

void BM_RenderSkyOnlyFrame(benchmark::State& state) {
  auto window = OpenOffscreen(state);
  if (!window) return;
  WorldOptions options;
  options.contentDir = SKYHOOP_SOURCE_DIR "/content";
  World world(options);
  world.CreateEmptyScene(0, "Sky");
  RunFrames(state, *window, [&] { window->Render(&world); });
}
BENCHMARK(BM_RenderSkyOnlyFrame)->Unit(benchmark::kMillisecond);

void BM_RenderSceneFrame(benchmark::State& state) {
  auto window = OpenOffscreen(state);
  if (!window) return;
  WorldOptions options;
  options.contentDir = SKYHOOP_SOURCE_DIR "/content";
  World world(options);
  BuildScene(world);
  world.Frames(3);
  RunFrames(state, *window, [&] { window->Render(&world); });
  state.counters["models"] = window->Stats().modelsDrawn;
  state.counters["ui_quads"] = window->Stats().uiQuads;
  state.counters["sky_share"] = SkyShare(*window);
}
BENCHMARK(BM_RenderSceneFrame)->Unit(benchmark::kMillisecond);

// Presses the start control once it shows, as a player would.
bool StartRound(World& world) {
  for (int frame = 0; frame < 600; ++frame) {
    for (const UIButtonView& view : ui::VisibleButtons()) {
      const UIButton* button = view.button.Get();
      if (!button || !view.finishedShowing || !view.reachable) continue;
      for (const WiredCall& call : button->OnClick.Wired())
        if (call.method && call.method->name == "StartRound") {
          world.GetInput().QueuePress(view.centre);
          world.Frame(kFrame);
          return true;
        }
    }
    world.Frame(kFrame);
  }
  return false;
}

// The first level a second into its round: the track, its hazards and
// pick-ups, the character bouncing and the round's HUD.
void BM_RenderLevelFrame(benchmark::State& state) {
  auto window = OpenOffscreen(state);
  if (!window) return;
  store::Close();
  World world(ContentOptions());
  std::string error;
  if (!world.LoadSceneNow(kFirstLevelScene, &error)) {
    state.SkipWithError(("the first level does not load: " + error).c_str());
    return;
  }
  if (!StartRound(world)) {
    state.SkipWithError("the first level shows no start control");
    return;
  }
  world.Frames(60);
  RunFrames(state, *window, [&] { window->Render(&world); });
  state.counters["models"] = window->Stats().modelsDrawn;
  state.counters["ui_quads"] = window->Stats().uiQuads;
  state.counters["sky_share"] = SkyShare(*window);
}
BENCHMARK(BM_RenderLevelFrame)->Unit(benchmark::kMillisecond);

// From nothing to the first frame of the first level on screen: the
// window and its GL context, the shaders and the font, the level's load
// and one frame drawn and finished.
void BM_StartUpToFirstLevelFrame(benchmark::State& state) {
  double fastest = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto window = OpenOffscreen(state);
    if (!window) return;
    store::Close();
    World world(ContentOptions());
    if (!world.LoadSceneNow(kFirstLevelScene)) {
      state.SkipWithError("the first level does not load");
      return;
    }
    world.Frame(kFrame);
    window->Render(&world);
    window->Finish();
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["fastest_ms"] = fastest * 1000.0;
}
BENCHMARK(BM_StartUpToFirstLevelFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

[[maybe_unused]] const bool kRatios = bench::CompareTo("BM_RenderSceneFrame", "BM_RenderClearedFrame") &&
                                      bench::CompareTo("BM_RenderSceneFrame", "BM_RenderSkyOnlyFrame") &&
                                      bench::CompareTo("BM_RenderSkyOnlyFrame", "BM_RenderClearedFrame") &&
                                      bench::CompareTo("BM_RenderLevelFrame", "BM_RenderClearedFrame", 3.0) &&
                                      bench::Goal("BM_StartUpToFirstLevelFrame", "fastest_ms",
                                                  "window start-up to the first level frame, ms", 100.0) &&
                                      bench::Goal("BM_RenderPixelCheck", "pixels_off_pct",
                                                  "pixels off their reference picture, %", 0.5);

}  // namespace
}  // namespace sky
