/*
 * Owns a scene's objects and takes their behaviours from awake and enable through disable and
 * destroy. Content first fills the object and behaviour lists; activate() then hands the roots to
 * physics and wakes the behaviours, and later additions come in through instantiate(). Removal has
 * two steps: destroy() marks and queues a subtree, and flushDestroyed() runs its hooks and frees
 * it, so pointers to it stay valid until then. The behaviour list holds raw pointers to components
 * that the objects own, so both lists must shrink together.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Physics.h"

namespace hilo::engine {

Scene::Scene(Engine& engine, std::string name)
    : engine_(&engine),
      name_(std::move(name)),
      physics_(std::make_unique<Physics>(engine.gravity())) {}

Runtime& Scene::engine() const {
  return *engine_;
}

Scene::~Scene() {
  // Behaviours go before the physics world that their bodies live in.
  behaviours_.clear();
  objects_.clear();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
  // Objects are held by pointer, so returned references survive growth of the list.
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
  }
  return o;
}

void Scene::registerBehaviour(Behaviour& b) {
  behaviours_.push_back(&b);
}

void Scene::collect(GameObject& root, std::vector<GameObject*>& out) const {
  out.push_back(&root);
  for (auto* c : root.children_) collect(*c, out);
}

void Scene::awakenSubtree(GameObject& root) {
  // While the scene is still being built nothing wakes here; activate() does that later for the
  // whole scene.
  if (!active_) return;
  std::vector<GameObject*> subtree;
  collect(root, subtree);
  for (auto* o : subtree) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components_) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b || b->awoken()) continue;
      // Set before awake(), so a nested call that reaches this behaviour again skips it.
      b->awoken_ = true;
      b->awake();
      b->onEnable();
    }
  }
}

void Scene::activate() {
  active_ = true;
  for (auto& o : objects_)
    if (!o->parent_) physics_->add(*o);
  // Behaviours awake in declaration order, each enabled right after its awake.
  for (size_t i = 0; i < behaviours_.size(); ++i) {
    // Read by index because an awake() that instantiates objects can grow the list and move its
    // storage. Behaviours appended meanwhile are reached too, and skipped if already awake.
    Behaviour* b = behaviours_[i];
    if (b->awoken() || !b->object().activeInHierarchy()) continue;
    b->awoken_ = true;
    b->awake();
    b->onEnable();
  }
}

GameObject& Scene::instantiate(const Prefab& prefab, Vec3 position, Quat rotation) {
  GameObject& root = create(prefab.name);
  // The pose comes before build and physics, so both see the object at its starting place.
  root.localPose = {position, rotation};
  if (prefab.build) prefab.build(root);
  physics_->add(root);
  if (engine_->onInstantiate) engine_->onInstantiate(root);
  awakenSubtree(root);
  return root;
}

void Scene::destroy(GameObject& object) {
  // Destroying a parent and then its child queues the parent alone, as the child is already
  // marked; child first queues both, in that order.
  if (object.destroyed_) return;
  std::vector<GameObject*> subtree;
  collect(object, subtree);
  for (auto* o : subtree) o->destroyed_ = true;
  doomed_.push_back(&object);
}

void Scene::flushDestroyed() {
  // Hooks run below may destroy more objects. Those land in the emptied queue and are handled by
  // another pass of the same flush.
  while (!doomed_.empty()) {
    auto doomed = std::move(doomed_);
    doomed_.clear();
    for (auto* root : doomed) {
      std::vector<GameObject*> subtree;
      collect(*root, subtree);
      for (auto* o : subtree) {
        for (auto& c : o->components_) {
          auto* b = dynamic_cast<Behaviour*>(c.get());
          if (!b || !b->awoken()) continue;
          if (o->activeInHierarchy()) b->onDisable();
          b->onDestroy();
          b->stopAllTasks();
        }
      }
      physics_->remove(*root);
      if (root->parent_) {
        auto& sib = root->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), root), sib.end());
      }
      std::set<GameObject*> gone(subtree.begin(), subtree.end());
      // Must precede the erase of the objects: it calls object() on behaviours which that erase
      // frees.
      std::erase_if(behaviours_, [&](Behaviour* b) { return gone.count(&b->object()) != 0; });
      std::erase_if(objects_,
                    [&](const std::unique_ptr<GameObject>& o) { return gone.count(o.get()) != 0; });
    }
  }
}

void Scene::unload() {
  // Two passes, so every awake behaviour is still undestroyed while the onDisable() hooks run. The
  // objects themselves stay until the destructor.
  for (auto* b : behaviours_) {
    if (!b->awoken()) continue;
    if (b->object().activeInHierarchy()) b->onDisable();
  }
  for (auto* b : behaviours_) {
    if (!b->awoken()) continue;
    b->onDestroy();
    b->stopAllTasks();
  }
  active_ = false;
}

std::vector<Behaviour*> Scene::behavioursIn(const GameObject& root) const {
  std::vector<Behaviour*> out;
  // Walking up from each behaviour, rather than down from the root, keeps declaration order.
  for (auto* b : behaviours_)
    for (const GameObject* o = &b->object(); o; o = o->parent())
      if (o == &root) {
        out.push_back(b);
        break;
      }
  return out;
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  // The earliest created match wins; inactive objects are passed over, whereas findByName()
  // accepts them.
  for (auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

GameObject* Scene::findByName(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name_ == name) return o.get();
  return nullptr;
}

}  // namespace hilo::engine
