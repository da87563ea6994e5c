// OrvelUtilities: shared wait objects by duration and linear remapping.
#pragma once

#include <unordered_map>

#include "platform/routine.h"

namespace sky {

class OrvelUtilities {
 public:
  OrvelUtilities() = delete;

  // One wait per distinct duration (exact float equality) requested so far;
  // filled on demand and kept for the whole run.
  static inline std::unordered_map<float, WaitSeconds> yieldersDictionary;

  // A wait of `seconds` of scaled time, shared by every routine that asks
  // for the same duration: `co_await OrvelUtilities::GetWaitForSeconds(0.5f);`
  // The reference stays valid for the whole run.
  static const WaitSeconds& GetWaitForSeconds(float seconds);

  // Maps `value` linearly from [from1, to1] onto [from2, to2], unclamped;
  // reversed ranges invert the mapping. An empty source range (from1 ==
  // to1) maps everything to from2.
  static float Remap(float value, float from1, float to1, float from2, float to2);
};

}  // namespace sky
