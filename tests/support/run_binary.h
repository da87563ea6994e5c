// Running the skyhoop program from tests: its exit code, stdout and stderr.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <fmt/format.h>

#include "support/temp_dirs.h"

namespace sky::test_support {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The program under test: $SKYHOOP_BIN (CTest sets it) or the build's own.
inline std::string ProgramPath() {
  if (const char* bin = std::getenv("SKYHOOP_BIN"); bin && *bin) return bin;
  return "build/debug/skyhoop";
}

// Runs `skyhoop ARGS` through the shell from the repository root; `env`,
// when given, is put before it as the arguments of env(1) ("-u DISPLAY").
inline RunResult RunProgram(const std::string& args, const std::string& env = "") {
  static int counter = 0;
  const std::string errFile = (std::filesystem::temp_directory_path() /
                               fmt::format("skyhoop-run-{}-{}.err", getpid(), counter++))
                                  .string();
  const std::string command =
      fmt::format("{}{} {} 2>{}", env.empty() ? "" : "env " + env + " ", ProgramPath(), args, errFile);
  RunResult r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (std::FILE* f = std::fopen(errFile.c_str(), "r")) {
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) r.err.append(buffer.data(), n);
    std::fclose(f);
  }
  std::remove(errFile.c_str());
  return r;
}

// Whether the game logged an error line. Libraries the game loads may
// write their own complaints to stderr (a machine without a sound card);
// only lines the game's log starts with "error:" count.
inline bool HasErrorLine(const std::string& err) {
  return err.rfind("error:", 0) == 0 || err.find("\nerror:") != std::string::npos;
}

// A fresh, empty save directory for one test.
inline std::string FreshSaveDir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("skyhoop-save-{}-{}", name, getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  RemoveAtExit(dir);
  return dir.string();
}

}  // namespace sky::test_support
