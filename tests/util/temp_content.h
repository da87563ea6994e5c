// A throw-away content directory holding one scene, for loading tests.
#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/temp_dirs.h"

namespace sky::test_support {

// Writes build.json, layers.json and scenes/fixture.json (scene index 0)
// under a fresh directory named after `name`; returns the directory. The
// persistent root the game clones before its first scene is a bare object
// here, so fixtures load without the managers.
inline std::string WriteFixtureContent(const std::string& name, const std::string& sceneJson) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_{}_{}", name, getpid());
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "scenes");
  RemoveAtExit(dir);
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "build.json") << R"({"scenes": ["fixture"]})";
  std::ofstream(dir / "layers.json") << R"({"layers": ["Default"]})";
  std::ofstream(dir / "templates" / "GlobalManager.json")
      << R"({"id": "globalManager", "name": "GlobalManager"})";
  std::ofstream(dir / "scenes" / "fixture.json") << sceneJson;
  return dir.string();
}

// The same directory, removed again when this goes out of scope.
struct FixtureContent {
  std::string dir;

  FixtureContent(const std::string& name, const std::string& sceneJson)
      : dir(WriteFixtureContent(name, sceneJson)) {}
  ~FixtureContent() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  FixtureContent(const FixtureContent&) = delete;
  FixtureContent& operator=(const FixtureContent&) = delete;
};

}  // namespace sky::test_support
