/*
 * Tells covers from other objects by layout style, size and parent, and reopens a scene with one
 * chain of covers active.
 */
#include "app/Covers.h"

#include "engine/Widgets.h"

namespace hilo::app {

using engine::GameObject;

bool isCover(const GameObject& o) {
  const auto& style = o.layout.style;
  if (o.layout.w <= 0 || o.layout.h <= 0) return false;
  if (o.parent() && o.parent()->get<engine::Button>()) return false;  // a button's face
  return style == "page" || style == "dialog" || style == "guard";
}

const GameObject* coverOf(const GameObject& o) {
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (isCover(*p)) return p;
  return nullptr;
}

std::vector<std::string> openCover(engine::Engine& engine, const std::string& scene,
                                   const std::string& cover) {
  engine.loadSceneNow(scene);
  // Starts run first, so whatever they show or hide gives way to the settings below.
  engine.runStarts();
  std::vector<std::string> covers;
  GameObject* target = cover.empty() ? nullptr : engine.scene()->findByName(cover);
  for (const auto& o : engine.scene()->objects()) {
    if (!isCover(*o)) continue;
    covers.push_back(o->name());
    bool on = false;
    // On for the target and its ancestors; with a null target the walk never starts and the cover
    // goes off.
    for (const GameObject* p = target; p && !on; p = p->parent()) on = p == o.get();
    o->setActive(on);
  }
  // Plain parents were skipped above, and an inactive one would still hide the target.
  if (target)
    for (GameObject* p = target; p; p = p->parent()) p->setActive(true);
  for (const auto& o : engine.scene()->objects()) {
    auto* b = o->get<engine::Button>();
    if (!b) continue;
    b->interactable = true;
    for (auto* face : o->children()) face->setActive(true);
  }
  return covers;
}

}  // namespace hilo::app
