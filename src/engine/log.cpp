// The development log: stderr, an optional file, and recorders for tests.
#include "platform/log.h"

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace sky {

// Passes each message to the recorders, then to stderr and an optional file, each behind its own
// filters. All settings and the open file sit in one shared state, which the setters change and
// Write reads per message. The recorder queries search or count the lines a recorder has
// collected. Level names convert both ways for settings given as text.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
  static const std::pair<const char*, LogLevel> kNames[] = {
      {"debug", LogLevel::Debug}, {"info", LogLevel::Info},
      {"warning", LogLevel::Warning}, {"error", LogLevel::Error},
      {"off", LogLevel::Off}};
  for (auto& [name, level] : kNames) {
    if (text == name) {
      out = level;
      return true;
    }
  }
  return false;
}

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
  }
  return "info";
}

namespace log {
namespace {

struct State {
  LogLevel level = LogLevel::Info;
  // Applied on top of level, for stderr only; at Debug it holds nothing more back.
  LogLevel terminalLevel = LogLevel::Debug;
  bool quiet = false;
  files::LineFile file;
  bool fileFailed = false;  // said once; the log goes on to stderr
};

State& GetState() {
  static State state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    default: return "";
  }
}

}  // namespace

void SetLevel(LogLevel level) { GetState().level = level; }
LogLevel Level() { return GetState().level; }
void SetQuiet(bool quiet) { GetState().quiet = quiet; }
void SetTerminalLevel(LogLevel level) { GetState().terminalLevel = level; }

bool OpenFile(const std::string& path, std::uintmax_t rotateBytes) {
  State& s = GetState();
  // A newly opened file gets a fresh chance after an earlier one failed.
  s.fileFailed = false;
  return s.file.Open(path, rotateBytes);
}

void Write(LogLevel level, std::string_view text) {
  State& s = GetState();
  // Before the filters, so recorders also receive messages that level or quiet keeps from the
  // outputs.
  Recorder::Deliver({level, std::string(text)});
  if (level < s.level || level == LogLevel::Off) return;
  if (!s.quiet && level >= s.terminalLevel) {
    // The precision bounds the read, because a string_view need not end in a zero byte.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
  // After one failed append the file is left alone until OpenFile is called again, so the warning
  // below appears once, even when quiet.
  if (s.file.IsOpen() && !s.fileFailed) {
    std::string error;
    if (!s.file.Append(fmt::format("{}{}", Prefix(level), text), error)) {
      // Told on stderr only: the file is what refused.
      s.fileFailed = true;
      std::fprintf(stderr, "warning: Cannot write the log file %s; the log goes on here only\n", error.c_str());
    }
  }
}

bool Recorder::Contains(std::string_view text) const {
  for (auto& l : Lines())
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

bool Recorder::Contains(LogLevel level, std::string_view text) const {
  for (auto& l : Lines())
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

int Recorder::Count(LogLevel level) const {
  int n = 0;
  for (auto& l : Lines()) n += l.level == level;
  return n;
}

}  // namespace log
}  // namespace sky
