// The portrait canvas (1080 x 1920 units, origin top left) scaled uniformly into the window and
// centred, with bars on the sides that do not fit.
#pragma once

#include <imgui.h>

namespace hilo::app {

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  ImVec2 min() const { return {x, y}; }
  ImVec2 max() const { return {x + w, y + h}; }
  ImVec2 centre() const { return {x + w / 2, y + h / 2}; }
};

struct CanvasMap {
  float scale = 0.5f;    // window pixels per canvas unit
  float ox = 0, oy = 0;  // window position of the canvas origin

  void fit(float windowW, float windowH) {
    scale = windowW / kCanvasWidth < windowH / kCanvasHeight ? windowW / kCanvasWidth
                                                             : windowH / kCanvasHeight;
    ox = (windowW - kCanvasWidth * scale) / 2;
    oy = (windowH - kCanvasHeight * scale) / 2;
  }
  ImVec2 point(float cx, float cy) const { return {ox + cx * scale, oy + cy * scale}; }
  Rect rect(const Rect& c) const {
    return {ox + c.x * scale, oy + c.y * scale, c.w * scale, c.h * scale};
  }
  float size(float canvasUnits) const { return canvasUnits * scale; }
};

}  // namespace hilo::app
