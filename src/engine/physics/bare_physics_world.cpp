// The bare Bullet world of the benchmarks: Bullet's defaults, no filter,
// no syncing, no trigger pass.
#include "engine/physics/bare_physics_world.h"

#include <vector>

#include "engine/physics/collider_shape.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {

// Holds a self-contained Bullet world and fills it with static, sensor and dynamic objects made
// from plain shape descriptions. Add turns one description into a shape and an object, and
// MirrorScenes feeds Add from the live colliders. Bullet keeps raw pointers from objects to shapes
// and from the world to objects, so this struct owns them all, and its destructor takes the
// objects out of the world before they are freed.
struct BarePhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  // Declared before objects, so destruction in reverse order frees the objects while the shapes
  // they point at still exist.
  std::vector<std::unique_ptr<btConvexInternalShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  Impl() { dynamics.setGravity(btVector3(0.0f, -9.81f, 0.0f)); }
  ~Impl() {
    for (auto& o : objects) {
      if (btRigidBody* body = btRigidBody::upcast(o.get())) {
        dynamics.removeRigidBody(body);
      } else {
        dynamics.removeCollisionObject(o.get());
      }
    }
  }
};

BarePhysicsWorld::BarePhysicsWorld() : impl_(std::make_unique<Impl>()) {}
BarePhysicsWorld::~BarePhysicsWorld() = default;

void BarePhysicsWorld::Add(const BareShape& b) {
  auto& s = impl_->shapes.emplace_back(MakeShape(b.shape));
  SizeShape(*s, b.shape, b.size, b.scale);
  const btTransform pose(ToBt(b.rotation), ToBt(b.position));
  if (b.mass > 0.0f) {
    btVector3 inertia;
    // The inertia depends on the final dimensions, so SizeShape has to run first.
    s->calculateLocalInertia(b.mass, inertia);
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(b.mass, nullptr, s.get(), inertia));
    body->setWorldTransform(pose);
    impl_->dynamics.addRigidBody(body.get());
    impl_->objects.push_back(std::move(body));
    return;
  }
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(s.get());
  object->setWorldTransform(pose);
  if (b.sensor)
    object->setCollisionFlags(object->getCollisionFlags() |
                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
  impl_->dynamics.addCollisionObject(object.get());
  impl_->objects.push_back(std::move(object));
}

void BarePhysicsWorld::MirrorScenes() {
  for (const Collider* c : World::Current().FindAllInScenes<Collider>()) {
    if (!c->IsActiveAndEnabled()) continue;
    const Transform& t = c->GetTransform();
    const Body* body = c->AttachedBody();
    BareShape b;
    b.shape = c->shape;
    b.size = c->size;
    b.scale = t.WorldScale();
    b.position = t.TransformPoint(c->centre);
    b.rotation = t.Rotation();
    // A collider without a body, or on a kinematic one, gets mass 0 and so takes the static branch
    // of Add.
    b.mass = body && !body->isKinematic ? body->mass : 0.0f;
    b.sensor = c->isTrigger;
    Add(b);
  }
}

// With 0 substeps Bullet advances by the whole given time in one step, instead of saving up time
// and interpolating.
void BarePhysicsWorld::Step() { impl_->dynamics.stepSimulation(kPhysicsStep, 0); }

int BarePhysicsWorld::ObjectCount() const { return impl_->dynamics.getNumCollisionObjects(); }

}  // namespace sky
