// The analytics services: one JSON line per report, echoed to the debug log.
#include "platform/analytics.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/files.h"
#include "platform/log.h"

namespace sky::analytics {
namespace {

// Reports become single JSON lines that go to the debug log and to a file kept in one shared
// State. The event helpers only fill in a Report; Send passes it to the recorder, formats it and
// appends it. A failed write loses only the file copy, and the warned flag keeps further failures
// quiet until an append succeeds or OpenFile is called again.
struct State {
  files::LineFile file;
  bool warned = false;
};

State& S() {
  static State s;
  return s;
}

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<int>(c));
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds, so both parts describe one moment; 1700000000123 ms
  // leaves 123, and the format pads 7 to 007.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return fmt::format("{}.{:03d}Z", text, static_cast<int>(ms));
}

std::string Line(const Report& r) {
  // The object stays open here and the time entry closes it, so new fields belong in between.
  // Doubled braces are fmt's way to write one.
  std::string line = fmt::format(R"({{"service":"{}","event":"{}")", r.service, Escape(r.event));
  if (r.hasLevel) line += fmt::format(R"(,"level":{},"attempt":{})", r.level, r.attempt);
  line += fmt::format(R"(,"time":"{}"}})", UtcNow());
  return line;
}

void Append(const std::string& line) {
  State& s = S();
  std::string error;
  if (s.file.Append(line, error)) {
    s.warned = false;
  } else if (!s.warned) {
    // Said once until a report gets through again.
    s.warned = true;
    log::Warning("Cannot write analytics to {}; reports go to the log only", error);
  }
}

Report LevelReport(const char* event, int level, int attempt) {
  Report r{"level", event, level, attempt, true};
  return r;
}

}  // namespace

void Send(Report report) {
  Recorder::Deliver(report);
  const std::string line = Line(report);
  log::Debug("analytics {}", line);
  Append(line);
}

void GameStart() { Send({"level", "GameStart", 0, 0, false}); }
void LevelStart(int level, int attempt) { Send(LevelReport("LevelStart", level, attempt)); }
void LevelComplete(int level, int attempt) { Send(LevelReport("LevelComplete", level, attempt)); }
void LevelFail(int level, int attempt) { Send(LevelReport("LevelFail", level, attempt)); }
void DesignEvent(std::string_view name) { Send({"design", std::string(name), 0, 0, false}); }

void OpenFile(const std::string& path, std::uintmax_t rotateBytes) {
  State& s = S();
  s.warned = false;
  std::string error;
  if (!s.file.Open(path, rotateBytes)) {
    // Marks the failure as already told, so the appends that fail after it do not warn again.
    s.warned = true;
    log::Warning("Cannot write analytics to {}; reports go to the log only", path);
  }
}


}  // namespace sky::analytics
