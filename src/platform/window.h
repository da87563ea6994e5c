// The game's window (an offscreen surface when there is no display), the
// devices that feed the input through it, and the frames drawn into it.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sky {

class Input;
class World;

enum class SurfaceKind : uint8_t {
  // A window when there is a display, otherwise offscreen.
  Automatic,
  Window,
  // Nothing shown: rendering through SDL's offscreen video driver (EGL),
  // for screenshots and tests without an X server.
  Offscreen,
};

struct WindowSettings {
  // In screen units; on a high-DPI screen the drawable has more pixels.
  int width = 540;
  int height = 960;
  std::string title = "skyhoop";
  SurfaceKind surface = SurfaceKind::Automatic;
  // Present in step with the display, where the system lets us.
  bool vsync = true;
  // An OpenGL ES 3.0 context instead of OpenGL 3.3 core (the same shaders
  // run on both).
  bool openGles = false;
  // The UI font is read from this directory's fonts/.
  std::string contentDir = "content";
  // Draw every GPU program once, one a frame from the first, before its
  // first real use. A browser page always does: its WebGL builds a
  // program's code at its first draw, slowly on a software GPU.
  bool warmUpPrograms = false;
};

// What the window reported since the last poll, besides input.
struct WindowEvents {
  bool closeRequested = false;
  bool resized = false;
  // Part of the window was uncovered and needs drawing again.
  bool exposed = false;
  bool enteredBackground = false;
  bool enteredForeground = false;
};

// A frame read back from the GPU: RGBA bytes, rows top first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct FrameStats {
  int drawCalls = 0;
  int modelsDrawn = 0;
  int uiQuads = 0;
  int skyPixels = 0;  // of the part of the screen the sky was drawn over
};

class GameWindow {
 public:
  // Opens the window and its GL context and loads the renderer; on
  // failure returns nullptr with the reason in `error`. Sets the device's
  // screen size to the drawable's. Only one may be open at a time.
  static std::unique_ptr<GameWindow> Open(const WindowSettings& settings, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Takes the pending device events: presses (touch, left mouse button,
  // a gamepad's A button) and keys are queued on `input` for the coming
  // frame, the held state set; resizes update the device's screen size.
  WindowEvents Poll(Input& input);
  // Sleeps until an event arrives or `seconds` have passed.
  void WaitForEvents(double seconds);
  // The window lost the focus, was minimised or hidden, or the system sent
  // the app to the background.
  bool InBackground() const;
  bool IsOffscreen() const;
  // Pixels of the framebuffer (more than the window's size on high DPI).
  glm::ivec2 DrawableSize() const;
  // Presenting waits for the display's refresh, which then caps the rate.
  bool PresentWaitsForDisplay() const;
  // The display's refresh rate in Hz; 60 when the system does not say.
  int DisplayRefreshRate() const;

  // Step 7: draws the world's scenes and UI (nullptr: the sky alone).
  void Render(World* world);
  // A frame cleared to one colour with nothing drawn (benchmarks).
  void RenderCleared();
  // Reads the frame drawn since the last Present.
  void Capture(Picture& out) const;
  void Present();
  // Waits until the GPU has finished the frame.
  void Finish() const;
  FrameStats Stats() const;

  // True in a browser page, where the browser calls the frames: a loop of
  // our own would never let it draw or deliver an event.
  static bool FramesComeFromBrowser();
  // Hands the frames to the browser and returns: `frame` runs at every
  // animation frame with the seconds since the previous one, until it
  // returns false, and is destroyed then; it must own what it uses. While
  // the tab is hidden no frame runs; the store is flushed and the sound
  // paused when it hides. Outside a page it runs nothing.
  void RunBrowserFrames(std::function<bool(double seconds)> frame);

  struct State;

 private:
  explicit GameWindow(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Whether a window would appear on a screen: a display is set (X11 or
// Wayland) or a video driver is chosen by SDL_VIDEODRIVER. Without either
// the window is drawn offscreen, which nobody sees.
bool DisplayAvailable();

// Writes a picture as a PNG file; false with a message naming the file.
bool SavePng(const std::string& path, const Picture& picture, std::string& error);
// Reads a PNG file as RGBA, rows top first; false with a message naming
// the file and what is wrong with it.
bool LoadPng(const std::string& path, Picture& picture, std::string& error);

}  // namespace sky
