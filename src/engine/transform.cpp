// Transforms: local pose, cached world matrix, conversions.
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/scene.h"

namespace sky {
namespace {

// Euler angles in degrees applied X, then Y, then Z (about the fixed axes),
// so the rotation is Rz * Ry * Rx.
glm::quat FromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qz * qy * qx;
}

glm::vec3 ToEuler(const glm::quat& q) {
  // Inverse of FromEuler: R = Rz(c) Ry(b) Rx(a).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]
  const float sy = -m[0][2];
  float a, b, c;
  if (sy > 0.99999f || sy < -0.99999f) {
    b = sy > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    a = std::atan2(sy * m[1][0], m[1][1]);
    c = 0.0f;
  } else {
    b = std::asin(sy);
    a = std::atan2(m[1][2], m[2][2]);
    c = std::atan2(m[0][1], m[0][0]);
  }
  glm::vec3 deg = glm::degrees(glm::vec3(a, b, c));
  for (int i = 0; i < 3; ++i) {
    if (deg[i] < 0.0f) deg[i] += 360.0f;
    if (deg[i] >= 359.9995f) deg[i] = 0.0f;
  }
  return deg;
}

}  // namespace

void Transform::MarkDirty() {
  dirty_ = true;
  inverseDirty_ = true;
  ++version_;
  if (watch_ != kUnwatched) ++watchedMoves_[watch_ - 1];
  // A stale child heads a stale subtree (bringing a matrix up to date
  // brings its parents' first), and no version in it has been kept since
  // it went stale, so a change above it needs nothing more there: a moving
  // character's bones, which nothing reads headless, are passed over.
  for (auto& child : owner_->children_)
    if (!child->transform_.dirty_) child->transform_.MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}
glm::vec3 Transform::LocalEulerAngles() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(FromEuler(degrees)); }

glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

const glm::mat4& Transform::InverseWorldMatrix() const {
  if (inverseDirty_) {
    inverseWorld_ = glm::inverse(WorldMatrix());
    inverseDirty_ = false;
  }
  return inverseWorld_;
}

void Transform::UpdateWorld() const {
  const SceneObject* parent = owner_->Parent();
  world_ = parent ? parent->GetTransform().WorldMatrix() * LocalMatrix() : LocalMatrix();
  dirty_ = false;
}

glm::quat Transform::Rotation() const {
  // A transform whose matrix is up to date has ancestors that are too, and
  // a change to any of them marks it again, moving its version.
  if (!dirty_ && rotationVersion_ == version_) return rotation_;
  glm::quat q = localRotation_;
  for (const SceneObject* p = owner_->Parent(); p; p = p->Parent())
    q = p->GetTransform().localRotation_ * q;
  if (!dirty_) {
    rotation_ = q;
    rotationVersion_ = version_;
  }
  return q;
}

glm::vec3 Transform::EulerAngles() const { return ToEuler(Rotation()); }

glm::vec3 Transform::WorldScale() const {
  glm::vec3 s = localScale_;
  for (const SceneObject* p = owner_->Parent(); p; p = p->Parent()) s *= p->GetTransform().localScale_;
  return s;
}

void Transform::SetPosition(const glm::vec3& p) {
  const SceneObject* parent = owner_->Parent();
  if (!parent) {
    SetLocalPosition(p);
    return;
  }
  SetLocalPosition(glm::vec3(parent->GetTransform().InverseWorldMatrix() * glm::vec4(p, 1.0f)));
}

void Transform::SetRotation(const glm::quat& q) {
  const SceneObject* parent = owner_->Parent();
  if (!parent) {
    SetLocalRotation(q);
    return;
  }
  SetLocalRotation(glm::inverse(parent->GetTransform().Rotation()) * q);
}

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  // One change, so the children are marked once; neither half depends on
  // this transform's own pose.
  if (const SceneObject* parent = owner_->Parent()) {
    const Transform& above = parent->GetTransform();
    localPosition_ = glm::vec3(above.InverseWorldMatrix() * glm::vec4(p, 1.0f));
    localRotation_ = glm::normalize(glm::inverse(above.Rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

void Transform::Translate(const glm::vec3& worldDelta) { SetPosition(Position() + worldDelta); }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - Position();
  const float len = glm::length(dir);
  if (len < 1e-6f) return;
  dir /= len;
  glm::vec3 upAxis = up;
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) upAxis = glm::vec3(0, 0, 1);
  // quatLookAtLH makes +z face the direction.
  SetRotation(glm::quatLookAtLH(dir, upAxis));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(InverseWorldMatrix() * glm::vec4(world, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

}  // namespace sky
