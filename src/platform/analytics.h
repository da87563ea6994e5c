// The two analytics services: level progress and design events. Each report
// becomes one JSON line in analytics.ndjson in the save directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recorder.h"

namespace sky::analytics {

// Level-progress service.
void GameStart();
void LevelStart(int level, int attempt);
void LevelComplete(int level, int attempt);
void LevelFail(int level, int attempt);
// Design-event service: one named event.
void DesignEvent(std::string_view name);

// Appends reports to this file from now on ("" stops writing); past
// `rotateBytes` it becomes PATH.1 and a new file begins. A file that cannot
// be written gives one warning (until a report gets through again); the
// game goes on.
void OpenFile(const std::string& path, std::uintmax_t rotateBytes = 8u << 20);

struct Report {
  std::string service;  // "level" or "design"
  std::string event;    // "GameStart", "LevelStart", ... or the design name
  int level = 0;
  int attempt = 0;
  bool hasLevel = false;
};

// Captures every report while it lives (for tests).
class Recorder : public RecorderOf<Recorder, Report> {
 public:
  const std::vector<Report>& Reports() const { return Items(); }
};

void Send(Report report);

}  // namespace sky::analytics
