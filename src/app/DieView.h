// The 3D part of the game scene: the table and the die from their physics poses, seen by a fixed
// camera and drawn as shaded polygons (visible faces only, table before die).
#pragma once

#include <imgui.h>

#include <optional>

#include "app/Canvas.h"
#include "engine/Math.h"
#include "engine/Scene.h"

namespace hilo::app {

class DieView {
 public:
  DieView();
  void draw(ImDrawList* dl, const CanvasMap& map, const engine::Scene& scene) const;
  // Canvas position of a world point; empty behind the camera.
  std::optional<ImVec2> project(engine::Vec3 p) const;

 private:
  struct Box {
    engine::Pose pose;
    engine::Vec3 half;
  };
  void drawTable(ImDrawList* dl, const CanvasMap& map, const engine::GameObject& table) const;
  void drawDie(ImDrawList* dl, const CanvasMap& map, const engine::GameObject& die) const;
  void drawBox(ImDrawList* dl, const CanvasMap& map, const Box& box, ImVec4 colour,
               bool outline) const;
  bool facesCamera(engine::Vec3 centre, engine::Vec3 normal) const;
  void polygon(ImDrawList* dl, const CanvasMap& map, const engine::Vec3* points, int n, ImU32 fill,
               ImU32 edge = 0) const;

  engine::Vec3 eye_, forward_, right_, up_;
  float focal_;    // canvas units at unit depth
  ImVec2 centre_;  // canvas point the camera looks at
};

}  // namespace hilo::app
