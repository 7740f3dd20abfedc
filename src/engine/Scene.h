// One loaded scene: its object tree, its controllers in declaration order and its physics world.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"

namespace hilo::engine {

class Engine;
class Runtime;
class Physics;

// An object template: builds the children and components of a fresh root object.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};

class Scene {
 public:
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& engine() const;
  const std::string& name() const { return name_; }
  Physics& physics() const { return *physics_; }

  // Adds an object while the scene content builds the scene (or inside a template).
  GameObject& create(std::string name, GameObject* parent = nullptr);
  // Builds a template at run time: physics, awake and enable at once, start before its first
  // update.
  GameObject& instantiate(const Prefab& prefab, Vec3 position, Quat rotation);
  // Removes the object and its children at the end of the frame.
  void destroy(GameObject& object);

  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  GameObject* findByName(std::string_view name) const;

  template <class T>
  T* findObjectOfType() const {
    for (auto* b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b); t && b->object().activeInHierarchy()) return t;
    return nullptr;
  }
  // The behaviours on `root` and its descendants, in declaration order.
  std::vector<Behaviour*> behavioursIn(const GameObject& root) const;
  // Every behaviour in declaration order, active or not.
  const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

 private:
  // The engine's side of the life cycle.
  friend class Engine;
  friend class GameObject;
  Scene(Engine& engine, std::string name);
  void activate();  // after building: physics, awake, enable
  void unload();    // disable and destroy hooks, tasks end
  void flushDestroyed();
  void registerBehaviour(Behaviour& b);
  // Awakens and enables the behaviours of a subtree that just became active.
  void awakenSubtree(GameObject& root);

  void awaken(GameObject& root);
  void collect(GameObject& root, std::vector<GameObject*>& out) const;

  Engine* engine_;
  std::string name_;
  std::unique_ptr<Physics> physics_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Behaviour*> behaviours_;
  std::vector<GameObject*> doomed_;
  bool active_ = false;
};

}  // namespace hilo::engine
