// Shared by the benchmarks: allocation counts and ratio comparisons.
#pragma once

#include <cstdint>

namespace sky::bench {

// Heap allocations made through operator new since the program started.
int64_t AllocationCount();

// Asks the report to print `measured` as a ratio of `baseline`: the
// fastest run of each benchmark (by function name), real time per
// iteration. Returns true so that it can initialise a static.
bool CompareTo(const char* measured, const char* baseline);

}  // namespace sky::bench
