// What the dice controller and the side features know of each other: small interfaces the
// features implement, found in the scene by type, so that the controller never names a feature
// class and a feature that is not in the scene is simply not told.
#pragma once

#include <vector>

#include "engine/Behaviour.h"
#include "engine/Scene.h"

namespace hilo::shared {

// The round statistics' owner: the home scene reloads them from the store on its start.
class StatisticsOwner {
 public:
  virtual ~StatisticsOwner() = default;
  virtual void LoadGameData() = 0;
};

// A feature that follows the rounds: every throw, and every coin a won round credits.
class RoundFollower {
 public:
  virtual ~RoundFollower() = default;
  virtual void diceThrown() = 0;
  virtual void coinCredited() = 0;
};

// A feature page over the table: closing the exit page leaves the die hidden while one is open.
class TablePage {
 public:
  virtual ~TablePage() = default;
  virtual bool coversTable() const = 0;
};

// The scene's active controllers that implement `I`, in declaration order.
template <class I>
std::vector<I*> activeImplementers(const engine::Scene& scene) {
  std::vector<I*> found;
  for (auto* b : scene.behaviours())
    if (auto* i = dynamic_cast<I*>(b); i && b->object().activeInHierarchy()) found.push_back(i);
  return found;
}

}  // namespace hilo::shared
