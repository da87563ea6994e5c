// The renderer: sky, shadows, shapes and UI, in that order.
#include "engine/render/renderer.h"

#include "engine/render/gl_api.h"

#include <algorithm>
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
  return true;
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
