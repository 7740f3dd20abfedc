#include "game/DiceColorChangerScript.h"
#include "game/DiceMoveBoundry.h"
#include "game/DiceRotater.h"
#include "scenes/Scenes.h"

namespace hilo::scenes {

namespace {

// Markers sit on the face centres; each is tagged with the position name that the face map reads.
// The one on top is the face that lies up: face n on the model is where the map sends n.
constexpr DiceMarker kMarkers[] = {
    {"DiceSide2", {0, 1, 0}},   // face 1 up
    {"DiceSide4", {0, -1, 0}},  // face 6
    {"DiceSide1", {1, 0, 0}},   // face 2
    {"DiceSide3", {-1, 0, 0}},  // face 5
    {"DiceSide5", {0, 0, 1}},   // face 3
    {"DiceSide6", {0, 0, -1}},  // face 4
};

void buildDie(engine::GameObject& root) {
  root.setTag("Cube");
  auto& renderer = root.add<engine::MeshRenderer>();
  renderer.mesh = "die";
  // Pips, then the body that the colour changer tints; the body is white until a die starts.
  renderer.materials = {{0.98f, 0.98f, 0.97f, 1}, {0.96f, 0.96f, 0.94f, 1}};
  auto& rb = root.add<engine::RigidBody>();
  rb.mass = 1;
  rb.restitution = 0.3f;
  rb.friction = 0.6f;
  auto& box = root.add<engine::BoxCollider>();
  box.halfExtents = {1, 1, 1};
  for (const auto& m : kMarkers) {
    auto& marker = root.scene().create(m.tag, &root);
    marker.setTag(m.tag);
    marker.localPose.position = m.at;
    auto& c = marker.add<engine::BoxCollider>();
    c.isTrigger = true;
    // Small, so a marker counts as entered only near the top's resting height.
    c.halfExtents = {0.02f, 0.02f, 0.02f};
  }
  root.add<game::DiceRotater>();
  auto& bound = root.add<game::DiceMoveBoundry>();
  bound.xMin = -8;
  bound.xMax = 8;
  bound.yMin = -20;
  bound.yMax = 40;
  bound.zMin = 17;
  bound.zMax = 33;
  root.add<game::DiceColorChangerScript>();
}

}  // namespace

std::span<const DiceMarker> diceMarkers() {
  return kMarkers;
}

const engine::Prefab& dicePrefab() {
  static const engine::Prefab prefab{"Dice", buildDie};
  return prefab;
}

}  // namespace hilo::scenes
