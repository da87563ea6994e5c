// The SDL window and its OpenGL 3.3 core (or ES 3.0) context.
#include "engine/window/sdl_video.h"

#include "engine/render/gl_api.h"
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"

namespace sky {
namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Picks the video driver before SDL starts: offscreen asked for is
// offscreen whatever the environment says; otherwise SDL_VIDEODRIVER wins,
// and without it and without a display the offscreen driver is used.
void ChooseDriver(SurfaceKind surface) {
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
#ifdef __EMSCRIPTEN__
  // The page's canvas is the display; there is no other driver.
  (void)surface;
  return;
#endif
  if (surface == SurfaceKind::Offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    return;
  }
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (surface == SurfaceKind::Automatic && !(chosen && *chosen) && !HasDisplay())
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

#ifndef __EMSCRIPTEN__
// Shrinks a window that would not fit the usable part of the display,
// keeping its shape.
glm::ivec2 FitToDisplay(glm::ivec2 size) {
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return size;
  const float fit = std::min({1.0f, static_cast<float>(bounds.w) / static_cast<float>(size.x),
                              static_cast<float>(bounds.h) / static_cast<float>(size.y)});
  if (fit >= 1.0f) return size;
  const glm::ivec2 fitted(std::max(1, static_cast<int>(static_cast<float>(size.x) * fit)),
                          std::max(1, static_cast<int>(static_cast<float>(size.y) * fit)));
  log::Info("The display is smaller than {}x{}: the window opens at {}x{}", size.x, size.y, fitted.x,
            fitted.y);
  return fitted;
}
#endif

#ifdef __EMSCRIPTEN__
// A page's context is WebGL2 (OpenGL ES 3.0) or none at all: SDL fails to
// create it where the browser lacks WebGL2.
int GlVersion() { return 30; }
bool IsDesktopGl() { return false; }
#else
int GlVersion() { return epoxy_gl_version(); }
bool IsDesktopGl() { return epoxy_is_desktop_gl(); }
#endif

bool ContextIsUsable(bool gles, std::string& error) {
  const int version = GlVersion();
  const bool desktop = IsDesktopGl();
  if (gles ? (!desktop && version >= 30) : (desktop && version >= 33)) return true;
  const char* name = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  error = fmt::format("the GL context is \"{}\", but {} is needed", name ? name : "unknown",
                      gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
  return false;
}

}  // namespace

bool SdlVideo::Open(const WindowSettings& settings, std::string& error) {
  // The save store flushes on SIGINT and SIGTERM through its own handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that focuses the window is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  ChooseDriver(settings.surface);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = fmt::format("SDL video does not start: {}", SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
  if (driver && std::strcmp(driver, "dummy") == 0) {
    error = "SDL's dummy video driver cannot draw; use SDL_VIDEODRIVER=offscreen to render without a display";
    return false;
  }
  if (settings.surface == SurfaceKind::Window && offscreen_) {
    error = "a window was asked for, but SDL runs its offscreen driver";
    return false;
  }
#ifdef __EMSCRIPTEN__
  // A page has WebGL2, which is OpenGL ES 3.0, and nothing else.
  const bool gles = true;
#else
  const bool gles = settings.openGles;
#endif
  if (!CreateWithContext(settings, gles, error)) {
    // Some EGL systems offer OpenGL ES only; the shaders run there too.
    if (gles) return false;
    std::string esError;
    Destroy();
    if (!CreateWithContext(settings, true, esError)) {
      error = fmt::format("{}; an OpenGL ES 3.0 context failed too: {}", error, esError);
      return false;
    }
    log::Info("Rendering with OpenGL ES 3.0 ({})", error);
  }
  vsync_ = false;
  if (settings.vsync && !offscreen_)
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  log::Info("Video: driver {}, {} on {}, drawable {}x{}{}", driver ? driver : "?",
            reinterpret_cast<const char*>(glGetString(GL_VERSION)),
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), DrawableSize().x, DrawableSize().y,
            vsync_ ? ", vsync" : "");
  return true;
}

bool SdlVideo::CreateWithContext(const WindowSettings& settings, bool gles, std::string& error) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  glm::ivec2 size(std::max(settings.width, 1), std::max(settings.height, 1));
#ifndef __EMSCRIPTEN__
  // A page's canvas is sized by the page itself.
  if (!offscreen_) size = FitToDisplay(size);
#endif
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!offscreen_) flags |= SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.x, size.y, flags);
  if (!window_) {
    error = fmt::format("the window cannot be made: {}", SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = fmt::format("no {} context: {}", gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    error = fmt::format("the GL context cannot be made current: {}", SDL_GetError());
    return false;
  }
  gles_ = gles;
  return ContextIsUsable(gles, error);
}

void SdlVideo::Destroy() {
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

SdlVideo::~SdlVideo() {
  Destroy();
  if (sdlStarted_) SDL_Quit();
}

glm::ivec2 SdlVideo::DrawableSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

int SdlVideo::RefreshRate() const {
  SDL_DisplayMode mode;
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

void SdlVideo::Swap() const { SDL_GL_SwapWindow(window_); }

bool DisplayAvailable() {
#ifdef __EMSCRIPTEN__
  // A page always has its canvas to draw on, whatever the environment says.
  return true;
#else
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  return (chosen && *chosen) || HasDisplay();
#endif
}

}  // namespace sky
