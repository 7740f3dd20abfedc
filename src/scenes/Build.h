// Small builders that scene content uses to lay out objects and widgets.
#pragma once

#include <algorithm>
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

// A dialog in the middle of the screen, hidden until its controller shows it.
inline GameObject& dialog(engine::Scene& s, GameObject* canvas, std::string name,
                          std::string title) {
  return page(s, canvas, std::move(name), {90, 520, 900, 880, std::move(title), "dialog"}, false);
}

// A dialog's two buttons: the way back on the left, the page's own action on the right; each is
// named after its page and label ("Exit_Game_Page_Keep_playing").
inline void twoButtons(engine::Scene& s, GameObject* on, std::string left,
                       engine::Handler leftHandler, std::string right,
                       engine::Handler rightHandler) {
  auto name = [on](std::string label) {
    std::replace(label.begin(), label.end(), ' ', '_');
    return on->name() + "_" + label;
  };
  button(s, on, name(left), {60, 680, 370, 140, left, "secondary"}, std::move(leftHandler));
  button(s, on, name(right), {470, 680, 370, 140, right}, std::move(rightHandler));
}

template <class T>
T& controller(engine::Scene& s, std::string name) {
  return s.create(std::move(name)).add<T>();
}

}  // namespace hilo::scenes
