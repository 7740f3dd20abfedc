// How the front end places an object on the portrait canvas. Scene content sets it next to the
// wiring; the game logic never reads it.
#pragma once

#include <string>

namespace hilo::engine {

struct Layout {
  Layout() = default;
  Layout(float x_, float y_, float w_, float h_, std::string label_ = {}, std::string style_ = {})
      : x(x_), y(y_), w(w_), h(h_), label(std::move(label_)), style(std::move(style_)) {}

  // Canvas units: the canvas is 1080 wide and 1920 high, origin top left; rectangles are
  // relative to the parent's rectangle when the parent has one.
  float x = 0, y = 0, w = 0, h = 0;
  std::string label;  // a caption for pages and images with no text widget
  std::string style;  // a named style of the front end ("page", "primary", "dot", ...)
  std::string key;    // a keyboard key that presses this button too ("space"), empty for none
};

}  // namespace hilo::engine
