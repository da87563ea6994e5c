// The development log: plain info, warning and error lines.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recorder.h"

namespace sky {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Parses "debug", "info", "warning", "error" or "off"; false when unknown.
bool ParseLogLevel(std::string_view text, LogLevel& out);
const char* LogLevelName(LogLevel level);

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
};

namespace log {

// Lines below this level are dropped before they reach any sink.
void SetLevel(LogLevel level);
LogLevel Level();

// Writes one line at the given level to stderr (and the log file, if open).
void Write(LogLevel level, std::string_view text);

// Also append every line to this file (the save directory's skyhoop.log),
// which becomes PATH.1 past `rotateBytes`. An empty path closes it. Returns
// false when the file cannot be opened; a later refused write is said once
// on stderr and the log goes on there.
bool OpenFile(const std::string& path, std::uintmax_t rotateBytes = 8u << 20);

// Lines below this level stay off stderr; the file still receives every
// line from SetLevel's level up. The game keeps its running commentary
// (analytics echoes, dunks) in the file and shows the terminal only
// warnings and errors unless a level was asked for.
void SetTerminalLevel(LogLevel level);

// Silences stderr output; the file and recorders still receive lines.
void SetQuiet(bool quiet);

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
  Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
  Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}

// Captures every line written while it lives (whatever the level filter),
// for tests and for tools that read the log.
class Recorder : public RecorderOf<Recorder, LogLine> {
 public:
  const std::vector<LogLine>& Lines() const { return Items(); }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(LogLevel level) const;
};

}  // namespace log
}  // namespace sky
