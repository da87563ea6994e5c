// Device queries: memory, frame-rate target, screen size and safe area.
#pragma once

#include <glm/vec4.hpp>

namespace sky {
namespace device {

// Physical memory in megabytes (or the --memory-mb override).
int SystemMemoryMB();
void OverrideSystemMemoryMB(int megabytes);  // 0 or less: ask the OS again

// The frame rate the play loop caps at; -1 means the display's own rate.
int TargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);

// The screen (drawable) size in pixels.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

// The part of the screen not covered by notches, as x, y, width, height in
// pixels from the bottom left. Defaults to the whole screen.
glm::vec4 SafeArea();
void SetSafeArea(const glm::vec4& area);
void ClearSafeArea();

}  // namespace device
}  // namespace sky
