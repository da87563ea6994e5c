// Screenshot files: numbering, capture and the PNG write.
#include "app/screenshot.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/log.h"

namespace sky::app {

// Chooses a numbered file name, then captures the window's frame and saves it there.
// NextScreenshotPath logs its own failures and returns an empty path, which WriteScreenshot turns
// into false without a second error line.
std::string NextScreenshotPath(const std::string& saveDir) {
  const std::filesystem::path dir = std::filesystem::path(saveDir) / "screenshots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    log::Error("Cannot make the screenshot folder {}: {}", dir.string(), ec.message());
    return {};
  }
  // The lowest free number wins: with 001 and 003 present, the next is 002. Padding is a minimum,
  // so 1000 prints with four digits.
  for (int n = 1; n < 100000; ++n) {
    const std::filesystem::path path = dir / fmt::format("skyhoop_{:03}.png", n);
    if (!std::filesystem::exists(path, ec)) return path.string();
  }
  log::Error("The screenshot folder {} is full", dir.string());
  return {};
}

bool WriteScreenshot(const GameWindow& window, const std::string& path) {
  if (path.empty()) return false;
  Picture picture;
  window.Capture(picture);
  std::string error;
  if (!SavePng(path, picture, error)) {
    log::Error("Screenshot not saved: {}", error);
    return false;
  }
  log::Info("Saved a {}x{} screenshot to {}", picture.width, picture.height, path);
  return true;
}

}  // namespace sky::app
