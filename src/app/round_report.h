// The program's round line: one JSON line on stdout per round left through
// the next control, and the --rounds limit.
#pragma once

#include <cstdio>
#include <optional>

#include "platform/world.h"

namespace sky::app {

class RoundReport {
 public:
  RoundReport(World& world, std::optional<int> roundLimit, std::FILE* out = stdout);
  ~RoundReport();
  RoundReport(const RoundReport&) = delete;
  RoundReport& operator=(const RoundReport&) = delete;

  int RoundsLeft() const { return rounds_; }

 private:
  World& world_;
  std::optional<int> limit_;
  std::FILE* out_;
  int rounds_ = 0;
};

}  // namespace sky::app
