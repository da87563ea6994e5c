// SDL's video side: the choice of driver, the window and its OpenGL
// context, presenting and the display's refresh rate.
#pragma once

#include <SDL2/SDL.h>

#include <glm/vec2.hpp>

#include <memory>
#include <string>

#include "platform/window.h"

namespace sky {

class SdlVideo {
 public:
  // Starts SDL's video, makes the window and a current GL context. False
  // with a message that names what failed.
  bool Open(const WindowSettings& settings, std::string& error);
  ~SdlVideo();

  SDL_Window* Window() const { return window_; }
  bool Offscreen() const { return offscreen_; }
  bool Gles() const { return gles_; }
  bool Vsync() const { return vsync_; }
  glm::ivec2 DrawableSize() const;
  int RefreshRate() const;
  void Swap() const;

 private:
  bool CreateWithContext(const WindowSettings& settings, bool gles, std::string& error);
  void Destroy();

  bool sdlStarted_ = false;
  bool offscreen_ = false;
  bool gles_ = false;
  bool vsync_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

}  // namespace sky
