/*
 * Runs a Bullet world for a tree of scene objects and tells their behaviours when two solids start
 * touching or a collider enters a trigger volume. add() turns the tree into bodies, static
 * colliders and a trigger list; remove() has to undo that while the objects still exist. step()
 * advances Bullet, copies body transforms back to the objects, and only then compares the current
 * pairs with the last step's to find new ones. Triggers never enter Bullet; overlaps() tests them.
 */
#include "engine/Physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Widgets.h"

namespace hilo::engine {

namespace {

btVector3 bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 vec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Quat quat(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
btTransform bt(const Pose& p) {
  return btTransform(bt(p.rotation), bt(p.position));
}

// The pose of `o` in the frame of its ancestor `root`.
Pose relativePose(const GameObject& o, const GameObject& root) {
  // The root's own localPose is left out, which puts the result in the root's frame. The climb
  // stops only at root, so o must lie in its subtree.
  if (&o == &root) return {};
  return relativePose(*o.parent(), root) * o.localPose;
}

// The centre is an offset in the object's frame, so it turns with the object: at (1, 0, 0), turned
// 90 degrees about z, a centre of (0, 2, 0) lands at (-1, 0, 0).
WorldBox worldBox(const BoxCollider& c) {
  const Pose p = c.object().worldPose();
  return {p.position + p.rotation.rotate(c.center), p.rotation, c.halfExtents};
}

void notify(GameObject& target, GameObject& other, bool trigger) {
  const Contact contact{&other, other.tag()};
  for (auto& comp : target.components()) {
    auto* b = dynamic_cast<Behaviour*>(comp.get());
    if (!b || !b->awoken() || !target.activeInHierarchy()) continue;
    if (trigger)
      b->onTriggerEnter(contact);
    else
      b->onCollisionEnter(contact);
  }
}

// Scales the whole vector, so the axis of spin is kept: (0, 30, 40) has length 50 and with a limit
// of 25 becomes (0, 15, 20).
void capSpin(btRigidBody& body, float max) {
  const btVector3 w = body.getAngularVelocity();
  const btScalar len = w.length();
  if (len > max && len > 0) body.setAngularVelocity(w * (max / len));
}

}  // namespace

// Separating-axis test of two oriented boxes.
bool overlaps(const WorldBox& a, const WorldBox& b) {
  const Vec3 ax[3] = {a.rotation.rotate({1, 0, 0}), a.rotation.rotate({0, 1, 0}),
                      a.rotation.rotate({0, 0, 1})};
  const Vec3 bx[3] = {b.rotation.rotate({1, 0, 0}), b.rotation.rotate({0, 1, 0}),
                      b.rotation.rotate({0, 0, 1})};
  const float ah[3] = {a.half.x, a.half.y, a.half.z};
  const float bh[3] = {b.half.x, b.half.y, b.half.z};
  const Vec3 d = b.center - a.center;
  // The axis need not be unit length, as both sides of the comparison grow with it. The test is
  // strict, so boxes that just touch overlap: half sizes of 1 with centres 2 apart compare 2 > 2,
  // which is not separated.
  auto separated = [&](Vec3 axis) {
    if (axis.dot(axis) < 1e-10f) return false;  // parallel edges: covered by the face axes
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += ah[i] * std::fabs(ax[i].dot(axis));
      rb += bh[i] * std::fabs(bx[i].dot(axis));
    }
    return std::fabs(d.dot(axis)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (separated(ax[i]) || separated(bx[i])) return false;
  // Boxes can miss each other edge to edge with no face axis showing it, so the nine edge pairs
  // are tried too.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(ax[i].cross(bx[j]))) return false;
  return true;
}

// The world keeps raw pointers to the other four parts, so world_ must stay declared after them in
// the class to be destroyed first.
Physics::Physics(Vec3 gravity)
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get())) {
  world_->setGravity(bt(gravity));
}

// bodies_ and statics_ are declared after world_ and so are freed before it; without these calls
// the world would be left with pointers to freed objects.
Physics::~Physics() {
  for (auto& b : bodies_) world_->removeRigidBody(b->body.get());
  for (auto& s : statics_) world_->removeCollisionObject(s->co.get());
}

void Physics::setGravity(Vec3 g) {
  world_->setGravity(bt(g));
  for (auto& b : bodies_) b->body->activate(true);
}

void Physics::add(GameObject& root) {
  // Colliders under a body move with it; the rest are static or static triggers.
  struct Walk {
    Physics& self;
    void visit(GameObject& o, bool underBody) {
      if (!underBody) {
        if (auto* rb = o.get<RigidBody>()) {
          self.addBody(o, *rb);
          underBody = true;
        } else {
          self.addStatic(o);
        }
      }
      for (auto* c : o.children()) visit(*c, underBody);
    }
  };
  Walk{*this}.visit(root, false);
}

// Merges the solid boxes of the subtree into one compound shape in the body's frame. Trigger boxes
// go into attached but not into the shape, so reportTriggers() sees them and Bullet does not.
void Physics::addBody(GameObject& root, RigidBody& rb) {
  auto body = std::make_unique<Body>();
  body->rb = &rb;
  auto compound = std::make_unique<btCompoundShape>();
  struct Collect {
    Body& body;
    btCompoundShape& shape;
    GameObject& root;
    void visit(GameObject& o) {
      for (auto& comp : o.components()) {
        auto* box = dynamic_cast<BoxCollider*>(comp.get());
        if (!box) continue;
        body.attached.push_back(box);
        if (box->isTrigger) continue;
        auto part = std::make_unique<btBoxShape>(bt(box->halfExtents));
        Pose local = relativePose(o, root);
        local.position = local.position + local.rotation.rotate(box->center);
        // The compound stores only a pointer to the box, so parts has to own it for as long as the
        // body lives.
        shape.addChildShape(bt(local), part.get());
        body.parts.push_back(std::move(part));
      }
      for (auto* c : o.children())
        if (!c->get<RigidBody>()) visit(*c);
    }
  };
  Collect{*body, *compound, root}.visit(root);

  btVector3 inertia(0, 0, 0);
  if (rb.mass > 0) compound->calculateLocalInertia(rb.mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, compound.get(), inertia);
  info.m_startWorldTransform = bt(root.worldPose());
  info.m_restitution = rb.restitution;
  info.m_friction = rb.friction;
  info.m_linearDamping = rb.linearDamping;
  info.m_angularDamping = rb.angularDamping;
  body->body = std::make_unique<btRigidBody>(info);
  body->body->setUserPointer(&root);
  // The die moves several of its sizes per step when it falls; sweep it so it cannot tunnel.
  body->body->setCcdMotionThreshold(0.25f);
  // Sweeping starts when one step moves the body more than 0.25: with a step of 0.02, a speed of
  // 20 gives 0.4 and is swept, while 10 gives 0.2 and is not.
  body->body->setCcdSweptSphereRadius(0.4f);
  body->shape = std::move(compound);
  rb.body_ = body->body.get();
  world_->addRigidBody(body->body.get());
  bodies_.push_back(std::move(body));
}

void Physics::addStatic(GameObject& object) {
  auto s = std::make_unique<Static>();
  s->object = &object;
  auto compound = std::make_unique<btCompoundShape>();
  for (auto& comp : object.components()) {
    auto* box = dynamic_cast<BoxCollider*>(comp.get());
    if (!box) continue;
    if (box->isTrigger) {
      triggers_.push_back(box);
      continue;
    }
    auto part = std::make_unique<btBoxShape>(bt(box->halfExtents));
    compound->addChildShape(btTransform(btQuaternion::getIdentity(), bt(box->center)), part.get());
    s->parts.push_back(std::move(part));
  }
  if (s->parts.empty()) return;
  s->co = std::make_unique<btCollisionObject>();
  s->co->setCollisionShape(compound.get());
  s->co->setWorldTransform(bt(object.worldPose()));
  s->co->setUserPointer(&object);
  s->co->setRestitution(0.3f);
  s->co->setFriction(0.8f);
  s->shape = std::move(compound);
  world_->addCollisionObject(s->co.get());
  statics_.push_back(std::move(s));
}

void Physics::remove(GameObject& object) {
  std::set<const GameObject*> gone;
  struct Walk {
    std::set<const GameObject*>& out;
    void visit(const GameObject& o) {
      out.insert(&o);
      for (auto* c : o.children()) visit(*c);
    }
  };
  Walk{gone}.visit(object);
  auto isGone = [&](const GameObject* o) { return gone.count(o) != 0; };

  std::erase_if(bodies_, [&](const std::unique_ptr<Body>& b) {
    if (!isGone(&b->rb->object())) return false;
    world_->removeRigidBody(b->body.get());
    b->rb->body_ = nullptr;
    return true;
  });
  std::erase_if(statics_, [&](const std::unique_ptr<Static>& s) {
    if (!isGone(s->object)) return false;
    world_->removeCollisionObject(s->co.get());
    return true;
  });
  std::erase_if(triggers_, [&](BoxCollider* t) { return isGone(&t->object()); });
  // Pairs naming removed objects would otherwise dangle, or match a new object at the same address
  // and hide its first contact.
  std::erase_if(touching_, [&](const auto& p) { return isGone(p.first) || isGone(p.second); });
  std::erase_if(inside_, [&](const auto& p) {
    return isGone(&p.first->object()) || isGone(&p.second->object());
  });
}

void Physics::step(float dt) {
  // Capped before the step because setAngularVelocity() accepts any spin, and after it because
  // collisions can add more.
  for (auto& b : bodies_) capSpin(*b->body, b->rb->maxAngularVelocity);
  // With 0 as the substep limit Bullet advances by exactly dt in one step, without interpolating.
  world_->stepSimulation(dt, 0, dt);
  for (auto& b : bodies_) capSpin(*b->body, b->rb->maxAngularVelocity);
  syncPoses();
  reportContacts();
  reportTriggers();
}

void Physics::syncPoses() {
  for (auto& b : bodies_) {
    const btTransform& t = b->body->getWorldTransform();
    GameObject& o = b->rb->object();
    o.localPose = {vec(t.getOrigin()), quat(t.getRotation())};
  }
}

void Physics::reportContacts() {
  std::set<std::pair<GameObject*, GameObject*>> now;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    bool touching = false;
    // A manifold can exist while the shapes are merely near, so a point counts as touching only
    // below a distance of 0.01; negative distances are penetration.
    for (int k = 0; k < m->getNumContacts() && !touching; ++k)
      touching = m->getContactPoint(k).getDistance() < 0.01f;
    if (!touching) continue;
    auto* a = static_cast<GameObject*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<GameObject*>(m->getBody1()->getUserPointer());
    if (!a || !b) continue;
    // Ordered by address, so the same two objects make one entry whichever way round Bullet lists
    // them.
    now.insert(a < b ? std::pair{a, b} : std::pair{b, a});
  }
  std::vector<std::pair<GameObject*, GameObject*>> entered;
  for (auto& p : now)
    if (!touching_.count(p)) entered.push_back(p);
  touching_ = std::move(now);
  for (auto& [a, b] : entered) {
    notify(*a, *b, false);
    notify(*b, *a, false);
  }
}

// Pairs are of colliders, not objects, so an object whose two boxes enter a trigger is reported
// twice. An inactive trigger drops out of the set, so its overlaps count as new once it is active
// again.
void Physics::reportTriggers() {
  std::set<std::pair<BoxCollider*, BoxCollider*>> now;
  for (auto* t : triggers_) {
    if (!t->object().activeInHierarchy()) continue;
    const WorldBox tb = worldBox(*t);
    for (auto& b : bodies_) {
      if (!b->rb->reportTriggers) continue;
      for (auto* c : b->attached)
        if (c->object().activeInHierarchy() && overlaps(tb, worldBox(*c))) now.insert({t, c});
    }
  }
  std::vector<std::pair<BoxCollider*, BoxCollider*>> entered;
  for (auto& p : now)
    if (!inside_.count(p)) entered.push_back(p);
  inside_ = std::move(now);
  for (auto& [t, c] : entered) {
    notify(t->object(), c->object(), true);
    notify(c->object(), t->object(), true);
  }
}

// RigidBody's accessors talk to Bullet directly; before the body is in a world they are no-ops.

Vec3 RigidBody::position() const {
  return body_ ? vec(body_->getWorldTransform().getOrigin()) : object().worldPose().position;
}

// The object's pose is set even with no body yet. With one, Bullet's transform must change too, or
// the next syncPoses() would write the old position back.
void RigidBody::setPosition(Vec3 p) {
  object().setWorldPosition(p);
  if (!body_) return;
  btTransform t = body_->getWorldTransform();
  t.setOrigin(bt(p));
  body_->setWorldTransform(t);
  body_->setInterpolationWorldTransform(t);
  body_->activate(true);
}

Quat RigidBody::rotation() const {
  return body_ ? quat(body_->getWorldTransform().getRotation()) : object().worldPose().rotation;
}

void RigidBody::setRotation(Quat q) {
  object().setWorldRotation(q);
  if (!body_) return;
  btTransform t = body_->getWorldTransform();
  t.setRotation(bt(q));
  body_->setWorldTransform(t);
  body_->setInterpolationWorldTransform(t);
  body_->activate(true);
}

Vec3 RigidBody::velocity() const {
  return body_ ? vec(body_->getLinearVelocity()) : Vec3{};
}

// Without a body the value is dropped, not saved for later.
void RigidBody::setVelocity(Vec3 v) {
  if (!body_) return;
  body_->setLinearVelocity(bt(v));
  body_->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
  return body_ ? vec(body_->getAngularVelocity()) : Vec3{};
}

// The spin may exceed maxAngularVelocity until the next step() caps it.
void RigidBody::setAngularVelocity(Vec3 w) {
  if (!body_) return;
  body_->setAngularVelocity(bt(w));
  body_->activate(true);
}

}  // namespace hilo::engine
