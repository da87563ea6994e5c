// The renderer: sky, shadows, shapes and UI, in that order.
#include "engine/render/renderer.h"

#include "engine/render/gl_api.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/particles/effects_system.h"
#include "engine/render/render_registry.h"
#include "engine/render/step_interpolation.h"
#include "engine/ui/ui_system.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

const std::vector<ShapeModel*>& NoModels() {
  static const std::vector<ShapeModel*> none;
  return none;
}

const std::vector<UICanvas*>& NoCanvases() {
  static const std::vector<UICanvas*> none;
  return none;
}

}  // namespace

Renderer::~Renderer() {
  if (fontLoad_.valid()) fontLoad_.wait();
}

void Renderer::BeginFontLoad(const std::string& fontPath, float bakeSize) {
#ifndef __EMSCRIPTEN__
  // A page without threads bakes it in Init instead.
  fontLoad_ = std::async(std::launch::async, [this, fontPath, bakeSize] {
    std::string fontError;
    font_.Load(fontPath, bakeSize, fontError);
    return fontError;
  });
#else
  (void)fontPath;
  (void)bakeSize;
#endif
}

bool Renderer::Init(const RendererSettings& settings, std::string& error) {
  defaults_ = std::make_unique<SceneDefaults>();
  std::string fontError;
  if (fontLoad_.valid()) {
    fontError = fontLoad_.get();
  } else {
    font_.Load(settings.fontPath, settings.fontBakeSize, fontError);
  }
  if (!font_.Loaded()) log::Error("No text will be drawn: {}", fontError);
  if (!scene_.Init(settings.gles, error)) return false;
  if (!effects_.Init(settings.gles, error)) return false;
  if (!ui_.Init(settings.gles, font_.Loaded() ? &font_ : nullptr, error)) return false;
  warmUpStep_ = settings.warmUpInFrames ? 0 : -1;
  return true;
}

// A driver may build a program's code at its first draw, for the state it
// draws in, rather than at its link: a browser's WebGL on a software GPU
// takes 20 to 70 ms a program there, and the first frame of a level, the
// first to draw with most of them, held the page for a third of a second.
// So each program is drawn once ahead, into the lower left pixel, which
// the frame's clear then covers: first what a level's first frame draws
// with (the loading screen before it draws only texts and flat panels),
// the see-through models' programs (rare) last. None in the first frame,
// which the page waits for under its own "Starting…": the GPU builds the
// programs of what it draws and nothing more. Then two a frame up to the
// level's needs, for the loading screen's frames are few on a busy
// machine (its wait is in seconds), and one a frame after.
void Renderer::WarmUp(const SceneView& view, glm::ivec2 drawable) {
  if (!WarmingUp() || framesDrawn_ == 0) return;
  WarmUpNext(view, drawable);
  if (WarmingUp() && warmUpStep_ < kWarmUpsTwoAFrame) WarmUpNext(view, drawable);
}

bool Renderer::DrawNextWarmUp(glm::ivec2 drawable) {
  if (!WarmingUp()) return false;
  const float aspect = static_cast<float>(drawable.x) / static_cast<float>(std::max(drawable.y, 1));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.x, drawable.y);
  WarmUpNext(MakeSceneView(nullptr, nullptr, *defaults_, aspect, ScenePass::kShadowMapSize), drawable);
  return true;
}

void Renderer::WarmUpNext(const SceneView& view, glm::ivec2 drawable) {
  // The lit programs by their LitProgram bits, the most common first;
  // the opaque ones first of all, the see-through ones (rare) last. What
  // a level's first frame needs is the first kWarmUpsTwoAFrame steps.
  enum class Kind { Lit, Shadows, Sky, UI, Effects, SeeThrough };
  struct Step {
    Kind kind;
    int what = 0;  // the lit program's bits, or the UI program
  };
  static constexpr int kLitOrder[ScenePass::kLitProgramCount] = {5, 7, 1, 6, 4, 0, 3, 2};
  static constexpr auto kSteps = [] {
    std::array<Step, 2 * ScenePass::kLitProgramCount + 7> steps{};
    size_t n = 0;
    for (int bits : kLitOrder) steps[n++] = {Kind::Lit, bits};
    steps[n++] = {Kind::Shadows};
    steps[n++] = {Kind::Sky};
    steps[n++] = {Kind::UI, static_cast<int>(UIProgram::Shapes)};
    steps[n++] = {Kind::UI, static_cast<int>(UIProgram::Icons)};
    steps[n++] = {Kind::Effects};
    steps[n++] = {Kind::UI, static_cast<int>(UIProgram::Flat)};
    steps[n++] = {Kind::UI, static_cast<int>(UIProgram::Text)};
    for (int bits : kLitOrder) steps[n++] = {Kind::SeeThrough, bits};
    return steps;
  }();
  const Step step = kSteps[static_cast<size_t>(warmUpStep_++)];
  if (static_cast<size_t>(warmUpStep_) == kSteps.size()) warmUpStep_ = -1;
  switch (step.kind) {
    case Kind::Lit: return scene_.WarmUpLit(step.what, false, view);
    case Kind::Shadows: return scene_.WarmUpShadows(view);
    case Kind::Sky: return scene_.WarmUpSky(view, drawable);
    case Kind::UI: return ui_.WarmUp(static_cast<UIProgram>(step.what), drawable);
    case Kind::Effects: return effects_.WarmUp(view);
    case Kind::SeeThrough: return scene_.WarmUpLit(step.what, true, view);
  }
}

void Renderer::DrawFrame(World* world, glm::ivec2 drawable) {
  stats_ = {};
  drawable = glm::max(drawable, glm::ivec2(1));
  RenderRegistry* registry = world ? world->TryGetSystem<RenderRegistry>() : nullptr;
  const float aspect = static_cast<float>(drawable.x) / static_cast<float>(drawable.y);
  const SceneView view =
      MakeSceneView(registry ? registry->ActiveCamera() : nullptr,
                    registry ? registry->ActiveSun() : nullptr, *defaults_, aspect, ScenePass::kShadowMapSize);
  const float blend = world ? StepBlend(world->GetClock()) : 0.0f;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.x, drawable.y);
  // Before the shadow pass, which draws again the map a warm-up of its
  // program has touched, and before the clear, which covers the pixel the
  // others draw into.
  WarmUp(view, drawable);
  ++framesDrawn_;
  scene_.Prepare(view, registry ? registry->Models() : NoModels(), blend, drawable, stats_);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.x, drawable.y);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene_.Draw(view, drawable, stats_);
  effectsBatch_.Build(world ? world->TryGetSystem<EffectsSystem>() : nullptr, view, blend);
  effects_.Draw(effectsBatch_, view, stats_);
  scene_.DrawSeeThrough(stats_);

  UISystem* ui = world ? world->TryGetSystem<UISystem>() : nullptr;
  batch_.Build(ui ? ui->CanvasesTopFirst() : NoCanvases(), font_.Loaded() ? &font_ : nullptr);
  ui_.Draw(batch_, drawable, stats_);
}

void Renderer::DrawCleared(glm::ivec2 drawable) {
  stats_ = {};
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.x, drawable.y);
  glDepthMask(GL_TRUE);
  glClearColor(0.3f, 0.58f, 0.97f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::ReadPixels(glm::ivec2 drawable, std::vector<uint8_t>& rgba) const {
  const size_t w = static_cast<size_t>(std::max(drawable.x, 1));
  const size_t h = static_cast<size_t>(std::max(drawable.y, 1));
  const size_t row = w * 4;
  rgba.resize(row * h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  std::vector<uint8_t> swap(row);
  for (size_t y = 0; y < h / 2; ++y) {
    uint8_t* top = rgba.data() + y * row;
    uint8_t* bottom = rgba.data() + (h - 1 - y) * row;
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  // The screen is opaque; what blending left in alpha is not part of it.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

void Renderer::Finish() const { glFinish(); }

}  // namespace sky
