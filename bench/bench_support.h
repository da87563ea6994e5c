// Shared by the benchmarks: allocation counts and ratio comparisons.
#pragma once

#include <cstdint>

namespace sky::bench {

// Heap allocations since the program started: malloc and its family, and
// operator new, from any library or thread.
int64_t AllocationCount();
// Between WatchAllocations(true) and (false), every allocation on any thread
// also calls `skyhoop_watched_allocation`: set a debugger's breakpoint there
// to see what allocates in the frames a benchmark counts.
void WatchAllocations(bool on);

// Asks the report to print `measured` as a ratio of `baseline`: the
// fastest run of each benchmark (by function name), real time per
// iteration. Returns true so that it can initialise a static.
bool CompareTo(const char* measured, const char* baseline);
// The same, with the goal the ratio must meet: at most `goal`.
bool CompareTo(const char* measured, const char* baseline, double goal);

// A counter of a benchmark (its fastest run's value) printed in the goal
// table: `counter` of `benchmark`, which must be at most `atMost` (or, with
// atLeast set, at least it).
bool Goal(const char* benchmark, const char* counter, const char* what, double limit,
          bool atLeast = false);

}  // namespace sky::bench
