// SDL events to the game's input, and gamepads with their rumble.
#include "engine/window/sdl_input.h"

#include <glm/common.hpp>

#include <algorithm>

#include "platform/log.h"
#include "platform/vibration.h"

namespace sky {
namespace {

// Strong enough to feel on a pad, short of the motors' limit.
constexpr Uint16 kRumbleStrength = 0xA000;

glm::vec2 Clamp01(glm::vec2 v) { return glm::clamp(v, glm::vec2(0.0f), glm::vec2(1.0f)); }

}  // namespace

// The ranges are mapped by offset, so Key must keep its letters and its digits in unbroken runs:
// SDLK_c is two past SDLK_a and gives Key::A + 2.
Key KeyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + static_cast<int>(code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + static_cast<int>(code - SDLK_0));
  // SDL numbers the keypad's 0 after its 9, so it cannot share this offset and has its own case
  // below.
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + static_cast<int>(code - SDLK_KP_1));
  switch (code) {
    case SDLK_KP_0: return Key::Num0;
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_F1: return Key::F1;
    case SDLK_F12: return Key::F12;
    default: return Key::None;
  }
}

SdlInput::SdlInput(SDL_Window* window, bool gamepads) : window_(window), gamepads_(gamepads) {
  if (!gamepads_) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log::Warning("Gamepads are not available: {}", SDL_GetError());
    // From here on HandleGamepad ignores pad events, and the destructor does not stop a subsystem
    // that never started.
    gamepads_ = false;
  }
  // Pads already plugged in arrive as "added" events with the first poll.
}

SdlInput::~SdlInput() {
  // The motor holds a pointer to this object and must not outlive it. With no pads left,
  // CloseGamepad has already taken it away.
  if (!pads_.empty()) vibration::SetMotor(nullptr);
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  if (gamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::Handle(const SDL_Event& e, Input& input, WindowEvents& out) {
  switch (e.type) {
    case SDL_QUIT: out.closeRequested = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      // Tested before the flag is set, so the change is reported once: outside a browser, the
      // second event of the pair finds appAway_ true and stays silent.
      if (!InBackground()) out.enteredBackground = true;
      appAway_ = true;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      // Cleared before the test: an app that is back but still minimised has not returned to the
      // foreground yet.
      appAway_ = false;
      if (!InBackground()) out.enteredForeground = true;
      break;
    case SDL_WINDOWEVENT: HandleWindow(e.window, out); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouse(e, input); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: HandleFinger(e, input); break;
    case SDL_KEYDOWN:
      // A key held down repeats its event; only the first one counts as a press.
      if (!e.key.repeat)
        if (Key k = KeyFromSdl(e.key.keysym.sym); k != Key::None) input.QueueKeyboardKey(k);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: HandleGamepad(e, input); break;
    default: break;
  }
}

void SdlInput::HandleWindow(const SDL_WindowEvent& e, WindowEvents& out) {
  // The state before and after the event is compared, so only a real change is reported. Outside a
  // browser, a window that loses focus and is then minimised enters the background once, and comes
  // back only when both flags are clear.
  const bool wasAway = InBackground();
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: unfocused_ = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; break;
    case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
    case SDL_WINDOWEVENT_SHOWN: hidden_ = false; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: out.resized = true; break;
    case SDL_WINDOWEVENT_EXPOSED: out.exposed = true; break;
    case SDL_WINDOWEVENT_CLOSE: out.closeRequested = true; break;
    default: break;
  }
  const bool away = InBackground();
  if (away && !wasAway) out.enteredBackground = true;
  if (!away && wasAway) out.enteredForeground = true;
}

void SdlInput::HandleMouse(const SDL_Event& e, Input& input) {
  // Touches also arrive as mouse events; the finger events count them.
  if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
  mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
  if (mouseDown_) {
    // Mouse positions are in window units, not drawable pixels, so the window's size divides them:
    // x = 200 in a window 800 wide gives 0.25. A size of 0 counts as 1 to keep the division valid,
    // and a position outside the window lands on its edge.
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    input.QueuePress(Clamp01({static_cast<float>(e.button.x) / static_cast<float>(std::max(w, 1)),
                              static_cast<float>(e.button.y) / static_cast<float>(std::max(h, 1))}));
  }
  UpdateHeld(input);
}

// Finger positions arrive as fractions of the window already, so no size is needed.
void SdlInput::HandleFinger(const SDL_Event& e, Input& input) {
  if (e.type == SDL_FINGERDOWN) {
    // The first finger down is the primary press; others only hold.
    if (fingersDown_++ == 0) input.QueuePress(Clamp01({e.tfinger.x, e.tfinger.y}));
  } else {
    // Held at zero, since an extra "up" would otherwise leave the count at -1, and the next finger
    // down would not be taken for the first.
    fingersDown_ = std::max(fingersDown_ - 1, 0);
  }
  UpdateHeld(input);
}

void SdlInput::HandleGamepad(const SDL_Event& e, Input& input) {
  if (!gamepads_) return;
  switch (e.type) {
    // SDL's `which` is a device index when a pad is added but an instance id when one is removed,
    // hence the different parameter types.
    case SDL_CONTROLLERDEVICEADDED: OpenGamepad(e.cdevice.which); return;
    case SDL_CONTROLLERDEVICEREMOVED: CloseGamepad(e.cdevice.which); return;
    default: break;
  }
  // Only button events get this far; buttons other than A neither press nor hold.
  if (e.cbutton.button != SDL_CONTROLLER_BUTTON_A) return;
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    // A pad has no place on the screen: its tap lands in the middle.
    if (padButtonsDown_++ == 0) input.QueuePress({0.5f, 0.5f});
  } else {
    // The count is shared by all pads: while A is down on one, A on another adds to the hold but
    // queues no second press.
    padButtonsDown_ = std::max(padButtonsDown_ - 1, 0);
  }
  UpdateHeld(input);
}

void SdlInput::OpenGamepad(int deviceIndex) {
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    log::Warning("Gamepad {} cannot be opened: {}", deviceIndex, SDL_GetError());
    return;
  }
  for (SDL_GameController* open : pads_)
    if (open == pad) return;
  pads_.push_back(pad);
  log::Info("Gamepad connected: {}", SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?");
  // Only the first pad installs the motor. Rumble goes through pads_ at each call, so later pads
  // are included without setting it again.
  if (pads_.size() == 1) vibration::SetMotor([this](int64_t ms) { Rumble(ms); });
}

// An id that matches no open pad changes nothing.
void SdlInput::CloseGamepad(SDL_JoystickID id) {
  for (auto it = pads_.begin(); it != pads_.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
    SDL_GameControllerClose(*it);
    pads_.erase(it);
    if (pads_.empty()) vibration::SetMotor(nullptr);
    // The erase has made the iterator invalid, so the loop must not go on.
    return;
  }
}

void SdlInput::Rumble(int64_t milliseconds) {
  // Clamped before the cast, because a negative length would wrap to a huge unsigned one: -5
  // becomes 0, and 90000 becomes 60000.
  const auto length = static_cast<Uint32>(std::clamp<int64_t>(milliseconds, 0, 60000));
  for (SDL_GameController* pad : pads_) SDL_GameControllerRumble(pad, kRumbleStrength, kRumbleStrength, length);
}

// Called after each change to a button or finger count, so the hold lasts until the last source
// lets go: releasing the mouse with a finger still down keeps it.
void SdlInput::UpdateHeld(Input& input) const {
  input.SetPressHeld(mouseDown_ || fingersDown_ > 0 || padButtonsDown_ > 0);
}

}  // namespace sky
