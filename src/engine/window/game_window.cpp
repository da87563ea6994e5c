// The game window: SDL's window and devices with the renderer behind it.
#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/renderer.h"
#include "engine/window/sdl_input.h"
#include "engine/window/sdl_video.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/window.h"

namespace sky {
namespace {

// The one UI font, shipped with the content.
constexpr const char* kUIFont = "fonts/DejaVuSans-Bold.ttf";

// Set only when Open succeeds and cleared by the destructor, so an Open that fails at any step can
// simply be tried again.
bool g_open = false;

}  // namespace

// Destroyed in reverse: the renderer's GL objects go while the context
// still exists, the context before SDL stops.
struct GameWindow::State {
  SdlVideo video;
  // Empty until the window exists. It stands after video so that the pads are closed before video
  // shuts SDL down.
  std::unique_ptr<SdlInput> input;
  Renderer renderer;
};

GameWindow::GameWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

GameWindow::~GameWindow() {
  // Torn down here rather than by the member's own destructor, so SDL has stopped before g_open
  // lets another window open.
  state_.reset();
  g_open = false;
}

std::unique_ptr<GameWindow> GameWindow::Open(const WindowSettings& settings, std::string& error) {
  if (g_open) {
    error = "a game window is open already";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  RendererSettings rs;
  rs.fontPath = (std::filesystem::path(settings.contentDir) / kUIFont).string();
  // Asked for before there is a window or a GL context; Init below gets the same path and size
  // through rs.
  state->renderer.BeginFontLoad(rs.fontPath, rs.fontBakeSize);
  // Leaving early destroys state, which undoes whatever video had set up; video has filled in the
  // error.
  if (!state->video.Open(settings, error)) return nullptr;
  state->input = std::make_unique<SdlInput>(state->video.Window(), !state->video.Offscreen());
  // Read from the video and not from the settings: Open may have fallen back to OpenGL ES although
  // desktop GL was asked for.
  rs.gles = state->video.Gles();
  rs.warmUpInFrames = settings.warmUpPrograms || FramesComeFromBrowser();
  if (!state->renderer.Init(rs, error)) {
    error = "the renderer cannot start: " + error;
    return nullptr;
  }
  // The size in pixels can differ from the one in the settings, on a high-density display or after
  // the window was shrunk to fit.
  const glm::ivec2 drawable = state->video.DrawableSize();
  device::SetScreenSize(drawable.x, drawable.y);
  g_open = true;
  return std::unique_ptr<GameWindow>(new GameWindow(std::move(state)));
}

WindowEvents GameWindow::Poll(Input& input) {
  WindowEvents events;
  SDL_Event e;
  while (SDL_PollEvent(&e)) state_->input->Handle(e, input, events);
  // The size is read once the queue is empty, so several size changes in one poll end with the
  // latest.
  if (events.resized) {
    const glm::ivec2 drawable = state_->video.DrawableSize();
    device::SetScreenSize(drawable.x, drawable.y);
  }
  return events;
}

void GameWindow::WaitForEvents(double seconds) {
  // With no event to fill, SDL leaves the one that ends the wait in the queue for Poll. 0.25 waits
  // up to 250 ms; a negative time returns at once.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max(seconds, 0.0) * 1000.0));
}

bool GameWindow::InBackground() const { return state_->input->InBackground(); }
bool GameWindow::IsOffscreen() const { return state_->video.Offscreen(); }
glm::ivec2 GameWindow::DrawableSize() const { return state_->video.DrawableSize(); }
bool GameWindow::PresentWaitsForDisplay() const { return state_->video.Vsync(); }
int GameWindow::DisplayRefreshRate() const { return state_->video.RefreshRate(); }

void GameWindow::Render(World* world) { state_->renderer.DrawFrame(world, DrawableSize()); }
void GameWindow::RenderCleared() { state_->renderer.DrawCleared(DrawableSize()); }

void GameWindow::Capture(Picture& out) const {
  const glm::ivec2 size = DrawableSize();
  out.width = size.x;
  out.height = size.y;
  state_->renderer.ReadPixels(size, out.rgba);
}

void GameWindow::Present() { state_->video.Swap(); }
void GameWindow::Finish() const { state_->renderer.Finish(); }

FrameStats GameWindow::Stats() const {
  const RenderStats& s = state_->renderer.Stats();
  // Filled by position, so the order here must follow the fields of FrameStats.
  return {s.drawCalls, s.modelsDrawn, s.uiQuads, s.skyPixels};
}

}  // namespace sky
