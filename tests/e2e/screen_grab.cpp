// screen_grab FILE X Y W H: writes that rectangle of the X screen as a PNG. The screen is what a
// desktop without a compositor shows, so a window that does not paint itself again after being
// uncovered keeps the picture of whatever covered it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Png.h"

namespace {

// The 8-bit channel of `pixel` under `mask`.
unsigned channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
  return static_cast<unsigned>(value * 255 / top);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: screen_grab FILE X Y W H\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen_grab: no X display\n");
    return 1;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int w = std::atoi(argv[4]), h = std::atoi(argv[5]);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "screen_grab: cannot read the screen\n");
    XCloseDisplay(display);
    return 1;
  }
  hilo::app::RgbImage out;
  out.width = w;
  out.height = h;
  out.pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const unsigned long pixel = XGetPixel(image, col, row);
      out.pixels.push_back(static_cast<std::uint8_t>(channel(pixel, image->red_mask)));
      out.pixels.push_back(static_cast<std::uint8_t>(channel(pixel, image->green_mask)));
      out.pixels.push_back(static_cast<std::uint8_t>(channel(pixel, image->blue_mask)));
    }
  XDestroyImage(image);
  XCloseDisplay(display);
  return hilo::app::writePng(argv[1], out) ? 0 : 1;
}
