// Scratch directories of a test run, removed when the run ends so repeated
// runs do not fill the temporary directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace sky::test_support {

inline std::vector<std::filesystem::path>& ScratchDirs() {
  static std::vector<std::filesystem::path> dirs;
  // Registered after `dirs` exists, so it runs while the list is alive.
  static const bool registered = [] {
    std::atexit([] {
      for (const auto& d : ScratchDirs()) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
      }
    });
    return true;
  }();
  (void)registered;
  return dirs;
}

// Remembers `dir` for removal at the end of the run; returns it.
inline const std::filesystem::path& RemoveAtExit(const std::filesystem::path& dir) {
  auto& dirs = ScratchDirs();
  for (const auto& d : dirs)
    if (d == dir) return d;
  dirs.push_back(dir);
  return dirs.back();
}

}  // namespace sky::test_support
