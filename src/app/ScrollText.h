// Text longer than its rectangle: drawn from the top, moved by a scroll offset, clipped to the
// rectangle, with a bar at its right edge that shows where the view is.
#pragma once

#include <imgui.h>

#include <string_view>

#include "app/Canvas.h"

namespace hilo::app {

struct Scroll {
  float offset = 0;  // canvas units scrolled from the top
  float most = 0;    // the largest offset: the text's height less the rectangle's
  bool drawn = false;

  // Moves by `by` canvas units, never past either end.
  void move(float by);
};

// Draws `text` at `pixels` size into window rectangle `r`; `scale` is window pixels per canvas
// unit. Updates `scroll.most` and clamps its offset to it.
void drawScrollText(ImDrawList* dl, ImFont* font, float pixels, const Rect& r, float scale,
                    ImU32 ink, ImU32 bar, std::string_view text, Scroll& scroll);

}  // namespace hilo::app
