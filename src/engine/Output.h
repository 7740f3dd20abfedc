// What the scene plays rather than shows: sounds and effects. The front end renders them; the
// headless runner records them.
#pragma once

#include <string_view>

namespace hilo::engine {

class Output {
 public:
  virtual ~Output() = default;
  virtual void playSound(std::string_view /*clip*/) {}
  virtual void playParticles(std::string_view /*effect*/) {}
};

}  // namespace hilo::engine
