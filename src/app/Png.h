// A small PNG writer and reader for 8-bit RGB pictures (screenshots and their checks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hilo::app {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

bool writePng(const std::string& path, const RgbImage& image);
// Reads what writePng writes (8-bit RGB, no interlace); false for anything else.
bool readPng(const std::string& path, RgbImage& image);

}  // namespace hilo::app
