// What the e2e tests check of a screenshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "app/Png.h"

namespace hilo::test {

// Distinct colours of a picture: a blank or cleared frame has one or two.
inline std::size_t colours(const app::RgbImage& image) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
    seen.insert(std::uint32_t{image.pixels[i]} << 16 | std::uint32_t{image.pixels[i + 1]} << 8 |
                image.pixels[i + 2]);
  return seen.size();
}

inline std::size_t differingPixels(const app::RgbImage& a, const app::RgbImage& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < a.pixels.size() && i + 2 < b.pixels.size(); i += 3)
    if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
        a.pixels[i + 2] != b.pixels[i + 2])
      ++n;
  return n;
}

// The same within a band of rows, given as shares of the height (0.4 to 0.9: the table), for
// pictures whose other parts change on their own (countdowns, indicators).
inline std::size_t differingPixels(const app::RgbImage& a, const app::RgbImage& b, double top,
                                   double bottom) {
  const std::size_t row = static_cast<std::size_t>(a.width) * 3;
  const auto from = static_cast<std::size_t>(top * a.height) * row;
  const auto to = static_cast<std::size_t>(bottom * a.height) * row;
  std::size_t n = 0;
  for (std::size_t i = from; i + 2 < to && i + 2 < a.pixels.size() && i + 2 < b.pixels.size();
       i += 3)
    if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
        a.pixels[i + 2] != b.pixels[i + 2])
      ++n;
  return n;
}

}  // namespace hilo::test
