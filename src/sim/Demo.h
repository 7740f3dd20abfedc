// A seeded headless session of the game scene, printed as it happens.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace hilo::sim {

int runDemo(std::uint64_t seed, int rounds, std::ostream& out);

}  // namespace hilo::sim
