// OrvelUtilities: the wait cache and the remap.
#include "util/orvel_utilities.h"

namespace sky {

const WaitSeconds& OrvelUtilities::GetWaitForSeconds(float seconds) {
  auto it = yieldersDictionary.find(seconds);
  if (it == yieldersDictionary.end())
    it = yieldersDictionary.emplace(seconds, WaitSeconds{static_cast<double>(seconds)}).first;
  return it->second;
}

float OrvelUtilities::Remap(float value, float from1, float to1, float from2, float to2) {
  // A zero-width source range has no slope; its one point maps to the
  // start of the target range rather than to infinity.
  if (to1 == from1) return from2;
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

}  // namespace sky
