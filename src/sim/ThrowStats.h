// Throws the real die of the game scene many times under real physics and tallies what it read.
#pragma once

#include <array>
#include <cstdint>

namespace hilo::sim {

struct ThrowStats {
  int throws = 0;
  std::array<int, 7> faces{};  // faces[f]: throws read as f; faces[0]: no marker entered
  int mismatched = 0;          // read face is not the face lying up at the judging moment
  int unsettled = 0;           // the die still moved at the judging moment
  double chiSquare() const;    // against a fair die, over the throws that read a face
};

// Runs `throws` rounds on a fresh game scene seeded with `seed`.
ThrowStats throwDice(std::uint64_t seed, int throws);

// The face that lies up for a die orientation (the marker highest above the centre).
int faceUp(float qx, float qy, float qz, float qw);

}  // namespace hilo::sim
