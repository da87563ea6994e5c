// Drawing things that move in physics steps between their last two poses,
// so that 50 Hz physics does not judder on a 60 Hz display.
#pragma once

#include <glm/mat4x4.hpp>

namespace sky {

class SceneObject;
struct Clock;

// How far the frame is between the last two physics steps: the unspent
// step time over the step length, 0 to 1.
float StepBlend(const Clock& clock);

// The world matrix to draw `object` with: its transform's, or, under a
// simulated body (on the object or an ancestor) whose object still stands
// where the latest step left it, the same matrix carried from the latest
// step's pose back to the pose `blend` of the way from the previous step's
// to the latest. A body moved by hand since the step is drawn where it is.
glm::mat4 DrawnWorldMatrix(const SceneObject& object, float blend);

}  // namespace sky
