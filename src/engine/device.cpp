// Device queries. Memory comes from the OS unless overridden for tests.
#include "platform/device.h"

#include <unistd.h>

namespace sky::device {
namespace {

// Answers questions about memory, frame rate and screen from one shared state that lives for the
// whole process. The setters write that state and the queries read it back; only the memory query
// goes to the system, and only while no positive override is set.
struct State {
  int memoryOverride = 0;
  int targetFrameRate = -1;
  int width = 540;
  int height = 960;
  bool hasSafeArea = false;
  glm::vec4 safeArea{0.0f};
};

State& GetState() {
  static State s;
  return s;
}

}  // namespace

int SystemMemoryMB() {
  if (GetState().memoryOverride > 0) return GetState().memoryOverride;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: 2097152 pages of 4096 bytes are 2^33 bytes, which gives 8192.
  return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

void OverrideSystemMemoryMB(int megabytes) { GetState().memoryOverride = megabytes; }

int TargetFrameRate() { return GetState().targetFrameRate; }
void SetTargetFrameRate(int fps) { GetState().targetFrameRate = fps; }

int ScreenWidth() { return GetState().width; }
int ScreenHeight() { return GetState().height; }
void SetScreenSize(int width, int height) {
  // Sizes below 1 become 1, so a width or height is never zero.
  GetState().width = width > 0 ? width : 1;
  GetState().height = height > 0 ? height : 1;
}

glm::vec4 SafeArea() {
  const State& s = GetState();
  if (s.hasSafeArea) return s.safeArea;
  // Without a set area the whole screen counts, and it follows later size changes.
  return {0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)};
}
void SetSafeArea(const glm::vec4& area) {
  GetState().hasSafeArea = true;
  GetState().safeArea = area;
}
void ClearSafeArea() { GetState().hasSafeArea = false; }

}  // namespace sky::device
