// Whether two floats have the same bits: cheaper than comparing them as
// numbers where a value is only checked for change (equal bits are equal
// values; 0 and -0, or two NaNs, only count as a change).
#pragma once

#include <cstdint>
#include <cstring>

namespace sky {

// Through memcpy rather than std::bit_cast, which the browser build's
// standard library does not have.
inline bool SameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace sky
