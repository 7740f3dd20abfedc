// Small builders that scene content uses to lay out objects and widgets.
#pragma once

#include <string>

#include "engine/Scene.h"

namespace hilo::scenes {

using engine::GameObject;
using engine::Layout;

inline GameObject& page(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                        bool active = true) {
  GameObject& o = s.create(std::move(name), parent);
  o.layout = std::move(layout);
  if (o.layout.style.empty()) o.layout.style = "page";
  o.setActive(active);
  return o;
}

inline engine::Text& text(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                          std::string initial = {}) {
  GameObject& o = s.create(std::move(name), parent);
  if (layout.style.empty()) layout.style = "text";
  o.layout = std::move(layout);
  auto& t = o.add<engine::Text>();
  t.text = std::move(initial);
  return t;
}

inline engine::Button& button(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                              engine::Handler handler) {
  GameObject& o = s.create(std::move(name), parent);
  if (layout.style.empty()) layout.style = "primary";
  o.layout = std::move(layout);
  auto& b = o.add<engine::Button>();
  b.onClick.push_back(std::move(handler));
  return b;
}

inline GameObject& image(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                         bool active = true) {
  GameObject& o = s.create(std::move(name), parent);
  if (layout.style.empty()) layout.style = "image";
  o.layout = std::move(layout);
  o.add<engine::Image>();
  o.setActive(active);
  return o;
}

template <class T>
T& controller(engine::Scene& s, std::string name) {
  return s.create(std::move(name)).add<T>();
}

}  // namespace hilo::scenes
