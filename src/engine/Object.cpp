/*
 * Keeps an object's effective active state, world pose and components in line with its place in
 * the tree. setActive() flips one flag, and propagateActive() carries a real change down the
 * branch to the behaviours, handing newly active objects to the scene. The world setters convert
 * through the parent's pose.
 */
#include "engine/Object.h"

#include "engine/Behaviour.h"
#include "engine/Scene.h"

namespace hilo::engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

// Under an inactive parent only the flag changes and no hook runs, since the effective state is
// false before and after.
void GameObject::setActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInHierarchy();
  active_ = active;
  if (was != activeInHierarchy()) propagateActive(was);
}

void GameObject::propagateActive(bool wasActive) {
  const bool now = activeInHierarchy();
  for (auto& c : components_) {
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (!b || !b->awoken()) continue;
    if (now && !wasActive) b->onEnable();
    if (!now && wasActive) {
      b->onDisable();
      b->stopAllTasks();  // tasks of a disabled controller end, as on unload
    }
  }
  // Children whose own flag is clear were inactive before and stay so.
  for (auto* child : children_)
    if (child->active_) child->propagateActive(wasActive);
  if (now && !wasActive) scene_->awakenSubtree(*this);
}

Pose GameObject::worldPose() const {
  if (!parent_) return localPose;
  return parent_->worldPose() * localPose;
}

void GameObject::setWorldPosition(Vec3 p) {
  if (!parent_) {
    localPose.position = p;
    return;
  }
  const Pose pw = parent_->worldPose();
  // The conjugate is the inverse only for a unit quaternion.
  const Quat inv{-pw.rotation.x, -pw.rotation.y, -pw.rotation.z, pw.rotation.w};
  localPose.position = inv.rotate(p - pw.position);
}

void GameObject::setWorldRotation(Quat q) {
  if (!parent_) {
    localPose.rotation = q;
    return;
  }
  const Quat pr = parent_->worldPose().rotation;
  const Quat inv{-pr.x, -pr.y, -pr.z, pr.w};
  localPose.rotation = inv * q;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  // Set before registering, so the scene can already call object() on the behaviour.
  c->object_ = this;
  if (auto* b = dynamic_cast<Behaviour*>(c.get())) scene_->registerBehaviour(*b);
  components_.push_back(std::move(c));
}

}  // namespace hilo::engine
