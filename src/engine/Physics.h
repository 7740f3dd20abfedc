// The scene's Bullet world: dynamic bodies, static colliders, trigger volumes, and the contact and
// trigger-entry reports that go to the behaviours of the objects involved.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/Math.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btCollisionShape;
class btRigidBody;

namespace hilo::engine {

class GameObject;
class BoxCollider;
class RigidBody;

// Oriented box in world space, for trigger overlap.
struct WorldBox {
  Vec3 center;
  Quat rotation;
  Vec3 half;
};
bool overlaps(const WorldBox& a, const WorldBox& b);

class Physics {
 public:
  explicit Physics(Vec3 gravity);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Registers the bodies and colliders of the subtree rooted at root.
  void add(GameObject& root);
  // Forgets every body and collider of this object's subtree.
  void remove(GameObject& object);
  void setGravity(Vec3 g);
  // One fixed step of dt, then the contact and trigger reports.
  void step(float dt);

  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  btDiscreteDynamicsWorld& world() { return *world_; }

 private:
  struct Body {
    RigidBody* rb;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::vector<BoxCollider*> attached;  // every collider moving with the body
  };
  struct Static {
    GameObject* object;
    std::unique_ptr<btCollisionObject> co;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
  };
  void addBody(GameObject& root, RigidBody& rb);
  void addStatic(GameObject& object);
  void reportContacts();
  void reportTriggers();
  void syncPoses();

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<Body>> bodies_;
  std::vector<std::unique_ptr<Static>> statics_;
  std::vector<BoxCollider*> triggers_;                      // static trigger volumes
  std::set<std::pair<GameObject*, GameObject*>> touching_;  // solid contacts last step
  std::set<std::pair<BoxCollider*, BoxCollider*>> inside_;  // (trigger, collider)
};

}  // namespace hilo::engine
