// Frames in a browser page: the browser's animation frames call the game,
// and a hidden tab pauses it as a window in the background does.
#include <utility>

#include "platform/window.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/store.h"
#endif

namespace sky {

#ifdef __EMSCRIPTEN__
namespace {

struct BrowserFrames {
  std::function<bool(double)> frame;
  double lastMs = 0.0;  // 0: the next frame starts the clock again
  bool away = false;
};

BrowserFrames g_frames;

constexpr double kFirstFrame = 1.0 / 60.0;

void RunOneFrame() {
  const double now = emscripten_get_now();
  const double seconds = g_frames.lastMs > 0.0 ? (now - g_frames.lastMs) / 1000.0 : kFirstFrame;
  g_frames.lastMs = now;
  if (g_frames.frame && g_frames.frame(seconds)) {
    // The page hides its loading screen on the first frame drawn.
    EM_ASM(if (Module.skyhoopFrame) Module.skyhoopFrame(););
    return;
  }
  emscripten_cancel_main_loop();
  // Outside the call: the frame function owns the run it ends.
  g_frames.frame = nullptr;
  EM_ASM(Module.skyhoopRunOver = true; if (Module.skyhoopOnRunOver) Module.skyhoopOnRunOver(););
}

// Called by the browser at once when the tab hides or shows: no frame may
// come before the page is closed, so this is where progress reaches the
// disk.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (event->hidden && !g_frames.away) {
    g_frames.away = true;
    log::Info("Paused: the window is in the background");
    store::Flush();
    audio::PauseForFocusLoss();
  } else if (!event->hidden && g_frames.away) {
    g_frames.away = false;
    audio::ResumeAfterFocusLoss();
    g_frames.lastMs = 0.0;  // the time away is not game time
    log::Info("Resumed: the window is back");
  }
  return EM_FALSE;
}

}  // namespace

bool GameWindow::FramesComeFromBrowser() { return true; }

void GameWindow::RunBrowserFrames(std::function<bool(double seconds)> frame) {
  g_frames.frame = std::move(frame);
  g_frames.lastMs = 0.0;
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
  // 0 frames per second: the browser's animation frames set the pace.
  // No simulated endless loop: it would unwind the caller's stack through
  // its destructors.
  emscripten_set_main_loop(RunOneFrame, 0, EM_FALSE);
  EM_ASM(Module.skyhoopRunning = true;);
}

#else

bool GameWindow::FramesComeFromBrowser() { return false; }

void GameWindow::RunBrowserFrames(std::function<bool(double seconds)> frame) { (void)std::move(frame); }

#endif

}  // namespace sky
