// SDL's events turned into the game's input: the primary press from touch
// or the left mouse button, keys, a gamepad's A button and its rumble, and
// the window's comings and goings (focus, minimise, background).
#pragma once

#include <SDL2/SDL.h>

#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace sky {

class SdlInput {
 public:
  // `gamepads`: open game controllers (and route vibration to their
  // rumble); offscreen runs leave them alone so that they replay exactly.
  SdlInput(SDL_Window* window, bool gamepads);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  void Handle(const SDL_Event& event, Input& input, WindowEvents& out);
#ifdef __EMSCRIPTEN__
  // A page plays on while another window has the focus; a hidden tab is
  // away (and gets no frames from the browser).
  bool InBackground() const { return hidden_; }
#else
  bool InBackground() const { return hidden_ || minimised_ || unfocused_ || appAway_; }
#endif

 private:
  void HandleWindow(const SDL_WindowEvent& e, WindowEvents& out);
  void HandleMouse(const SDL_Event& e, Input& input);
  void HandleFinger(const SDL_Event& e, Input& input);
  void HandleGamepad(const SDL_Event& e, Input& input);
  void OpenGamepad(int deviceIndex);
  void CloseGamepad(SDL_JoystickID id);
  void Rumble(int64_t milliseconds);
  void UpdateHeld(Input& input) const;

  SDL_Window* window_;
  bool gamepads_;
  std::vector<SDL_GameController*> pads_;
  int fingersDown_ = 0;
  bool mouseDown_ = false;
  int padButtonsDown_ = 0;
  bool hidden_ = false;
  bool minimised_ = false;
  bool unfocused_ = false;
  bool appAway_ = false;
};

// The game's key for an SDL key code; Key::None for keys it does not use.
Key KeyFromSdl(SDL_Keycode code);

}  // namespace sky
