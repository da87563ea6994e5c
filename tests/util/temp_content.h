// A throw-away content directory holding one scene, for tests that load
// components from JSON the way the game does.
#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sky::testing {

// Writes build.json, layers.json and scenes/fixture.json (scene index 0)
// under a fresh directory named after `name`; returns the directory.
inline std::string WriteFixtureContent(const std::string& name, const std::string& sceneJson) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_{}_{}", name, getpid());
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["fixture"]})";
  std::ofstream(dir / "layers.json") << R"({"layers": ["Default"]})";
  std::ofstream(dir / "scenes" / "fixture.json") << sceneJson;
  return dir.string();
}

}  // namespace sky::testing
