// Scene objects: a tree of named, tagged objects carrying components. Objects are owned by their
// scene; everything else holds plain pointers the scene hands out.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Layout.h"
#include "engine/Math.h"

namespace hilo::engine {

class GameObject;
class Scene;

class Component {
 public:
  virtual ~Component() = default;
  GameObject& object() const { return *object_; }

 private:
  friend class GameObject;
  GameObject* object_ = nullptr;
};

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  GameObject& setTag(std::string tag) {
    tag_ = std::move(tag);
    return *this;
  }
  Scene& scene() const { return *scene_; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Raises enable/disable hooks on the behaviours whose effective state changes.
  void setActive(bool active);

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  bool destroyed() const { return destroyed_; }

  // Local pose relative to the parent; world pose walks up the tree.
  Pose localPose;
  Pose worldPose() const;
  void setWorldPosition(Vec3 p);
  void setWorldRotation(Quat q);

  // Where the front end draws the object; set by scene content.
  Layout layout;

  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getInChildren() const {
    if (auto* t = get<T>()) return t;
    for (auto* child : children_)
      if (auto* t = child->getInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  void attach(std::unique_ptr<Component> c);
  void propagateActive(bool wasActive);

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace hilo::engine
