// Moments of play found by the game's state, for pictures that must show
// the same thing however a level is retuned: `--shot-at dunk+20` saves
// the screenshot 20 frames after the dunk began, wherever in the level
// that falls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/world.h"

namespace sky::app {

enum class Moment {
  Start,       // the start screen has finished showing
  Streak,      // the streak has risen to x4
  Trampoline,  // a bounce off a trampoline
  Hazard,      // a hazard just ahead of the character ("hazard:Windmill":
               // one of the pieces of that name)
  Cash,        // a cash pick-up just ahead of the character
  Death,       // the character has died
  Dunk,        // the dunk has begun
  End,         // the end screen has finished showing
  Tutorial,    // the tutorial has frozen time for its prompt
};

struct ShotAt {
  Moment moment = Moment::Start;
  std::string kind;   // for a hazard: the name of its piece, or any
  int64_t after = 0;  // frames from the moment to the picture
};

// Reads "MOMENT[:KIND][+FRAMES]"; "" when it is one, else what is wrong.
std::string ParseShotAt(const std::string& text, ShotAt& out);

// Whether the moment holds in the world's state this frame.
bool MomentHolds(const ShotAt& at, World& world);

// Counts the frames once the moment has come: true on the frame the
// picture is due.
class MomentWatch {
 public:
  explicit MomentWatch(ShotAt at) : at_(at) {}
  bool Due(World& world);
  bool Came() const { return cameAt_ >= 0; }

 private:
  ShotAt at_;
  int64_t frame_ = 0;
  int64_t cameAt_ = -1;
};

}  // namespace sky::app
