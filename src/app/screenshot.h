// Screenshots of the frame just drawn: the F12 key's numbered files in the
// save directory, and the last frame of a --screenshot run.
#pragma once

#include <string>

#include "platform/window.h"

namespace sky::app {

// The first free "screenshots/skyhoop_NNN.png" in the save directory (the
// folder is made when missing); "" with an error line when it cannot be.
std::string NextScreenshotPath(const std::string& saveDir);

// Reads the frame drawn since the last present and writes it as PNG; logs
// where it went, or why it did not.
bool WriteScreenshot(const GameWindow& window, const std::string& path);

}  // namespace sky::app
