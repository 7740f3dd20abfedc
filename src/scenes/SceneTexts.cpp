#include "scenes/SceneTexts.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "shared/Texts.h"

namespace hilo::scenes {

namespace {

// A label is text a player reads: a text widget's, or a page's or button's caption.
std::string* labelOf(engine::GameObject& o) {
  if (auto* t = o.get<engine::Text>()) return &t->text;
  return &o.layout.label;
}

bool readable(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
}

}  // namespace

void applySceneTexts(engine::Scene& scene) {
  for (const auto& o : scene.objects())
    if (const std::string* wording = shared::labelText(scene.name(), o->name()))
      *labelOf(*o) = *wording;
}

std::vector<std::pair<std::string, std::string>> sceneTexts(engine::Engine& engine) {
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> seen;  // objects of one name share their wording: listed once
  for (const auto& name : engine.sceneNames()) {
    auto scene = engine.buildContent(name);
    for (const auto& o : scene->objects())
      if (const std::string* label = labelOf(*o); readable(*label))
        if (std::string key = name + "/" + o->name(); seen.insert(key).second)
          out.emplace_back(std::move(key), *label);
  }
  return out;
}

std::vector<std::string> setTitleTexts(engine::Engine& engine,
                                       std::map<std::string, std::string, std::less<>> wording) {
  std::set<std::string, std::less<>> known;
  for (const auto& e : shared::defaultTexts()) known.emplace(e.key);
  // Labels are looked up only when the wording names one: a plain wording file costs no build.
  bool labels = false;
  std::vector<std::string> unknown;
  for (const auto& [key, text] : wording) {
    if (known.count(key)) continue;
    if (!labels && key.find('/') != std::string::npos) {
      for (auto& entry : sceneTexts(engine)) known.insert(std::move(entry.first));
      labels = true;
      if (known.count(key)) continue;
    }
    unknown.push_back(key);
  }
  shared::setTexts(std::move(wording));
  return unknown;
}

}  // namespace hilo::scenes
