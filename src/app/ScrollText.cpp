/*
 * Wraps the text, limits the scroll offset to what the new layout allows, then draws the visible
 * lines and the bar.
 */
#include "app/ScrollText.h"

#include <algorithm>

#include "app/TextLayout.h"

namespace hilo::app {

void Scroll::move(float by) {
  offset = std::clamp(offset + by, 0.0f, most);
}

void drawScrollText(ImDrawList* dl, ImFont* font, float pixels, const Rect& r, float scale,
                    ImU32 ink, ImU32 bar, std::string_view text, Scroll& scroll) {
  const float barWidth = std::max(3.0f, 10 * scale);
  const float pad = barWidth * 2;
  // The lines keep clear of the bar.
  const auto lines = wrap(font, pixels, text, r.w - pad * 2 - barWidth * 2);
  const float lineH = pixels * 1.3f;
  const float height = lineH * static_cast<float>(lines.size());
  // Divided by scale because offsets are in canvas units while the layout is in window pixels.
  scroll.most = std::max(0.0f, (height - r.h) / scale);
  // Moving by nothing still clamps, which pulls the offset back when the text or window has
  // changed.
  scroll.move(0);
  dl->PushClipRect(r.min(), r.max(), true);
  float y = r.y - scroll.offset * scale;
  for (const auto& line : lines) {
    if (y + lineH >= r.y && y <= r.y + r.h && !line.empty())
      dl->AddText(font, pixels, {r.x + pad, y + (lineH - pixels) / 2}, ink, line.c_str());
    y += lineH;
  }
  dl->PopClipRect();
  // Text that fits needs no bar, and the division by most below needs it above zero.
  if (scroll.most <= 0) return;
  // The bar's length is the share of the text in view; its place, how far down the view is.
  const float track = r.h;
  // At scale 1, 1600 pixels of text in a 400 pixel view give a bar of 100; at offset 600 of 1200
  // it starts 150 down.
  const float length = std::max(track * r.h / height, 8 * barWidth);
  const float top = r.y + (track - length) * (scroll.offset / scroll.most);
  const float x = r.x + r.w - barWidth;
  dl->AddRectFilled({x, r.y}, {x + barWidth, r.y + track}, (bar & 0x00ffffffu) | 0x40000000u,
                    barWidth / 2);
  dl->AddRectFilled({x, top}, {x + barWidth, top + length}, bar, barWidth / 2);
}

}  // namespace hilo::app
