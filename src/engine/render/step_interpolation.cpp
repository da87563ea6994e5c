// Render interpolation of bodies and everything hung under them.
#include "engine/render/step_interpolation.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

// Works out where a physics-driven object is drawn between two physics steps. DrawnPosition takes
// the blend from StepBlend when there is a current world and hands it to DrawnWorldMatrix, which
// looks for the nearest simulated body, compares its transform with the latest pose and, if they
// agree, re-poses the object's matrix. The transforms themselves are only read, so simulation
// state is not touched.
constexpr float kSamePosition = 1e-4f;
constexpr float kSameRotation = 1e-5f;  // 1 - |dot| of the two quaternions

// The search starts at the object itself. A body that is not simulated does not stop it, so a
// simulated one higher up can still be found.
const Body* SimulatedBodyAbove(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (const Body* b = o->Get<Body>(); b && b->IsSimulated()) return b;
  return nullptr;
}

// The absolute value is needed because q and -q are the same rotation. A limit of 1e-5 on 1 -
// |dot| allows a turn of about half a degree.
bool StandsAt(const Transform& t, const BodyPose& pose) {
  return glm::distance(t.Position(), pose.position) < kSamePosition &&
         1.0f - std::abs(glm::dot(t.Rotation(), pose.rotation)) < kSameRotation;
}

}  // namespace

float StepBlend(const Clock& clock) {
  const double blend = clock.accumulator / kPhysicsStep;
  return static_cast<float>(std::clamp(blend, 0.0, 1.0));
}

glm::mat4 DrawnWorldMatrix(const SceneObject& object, float blend) {
  const glm::mat4& world = object.GetTransform().WorldMatrix();
  const Body* body = SimulatedBodyAbove(object);
  if (!body) return world;
  const BodyPose& from = body->PreviousPose();
  const BodyPose& to = body->LatestPose();
  const Transform& bodyTransform = body->GetTransform();
  if (!StandsAt(bodyTransform, to)) return world;
  const glm::vec3 position = glm::mix(from.position, to.position, blend);
  const glm::quat rotation = glm::slerp(from.rotation, to.rotation, blend);
  // Undo the latest pose, apply the blended one; scale and the parts'
  // offsets from the body stay as they are.
  const glm::mat4 back = glm::mat4_cast(glm::inverse(to.rotation)) * glm::translate(glm::mat4(1.0f), -to.position);
  // Matrices apply right to left: `back` brings the world matrix into the body's own frame and
  // `forth` places it at the blended pose. With body poses at x = 0 and x = 1 and a blend of 0.25,
  // a part at x = 3 is drawn at 3 - 1 + 0.25 = 2.25.
  const glm::mat4 forth = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  return forth * back * world;
}

glm::vec3 render::DrawnPosition(const SceneObject& object) {
  World* world = World::TryCurrent();
  // Without a world there is no clock to blend by, and 1 selects the latest pose.
  const float blend = world ? StepBlend(world->GetClock()) : 1.0f;
  return glm::vec3(DrawnWorldMatrix(object, blend)[3]);
}

}  // namespace sky
