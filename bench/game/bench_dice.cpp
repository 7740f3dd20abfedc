// How often each face comes up over many real throws, and the chi-square against a fair die.
#include <cstdio>
#include <cstdlib>

#include "sim/ThrowStats.h"

int main(int argc, char** argv) {
  const int throws = argc > 1 ? std::atoi(argv[1]) : 6000;
  const auto seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2026ull;
  const auto s = hilo::sim::throwDice(seed, throws);
  std::printf("%d throws (seed %llu): no reading %d, reading not the face up %d, unsettled %d\n",
              s.throws, static_cast<unsigned long long>(seed), s.faces[0], s.mismatched,
              s.unsettled);
  for (int f = 1; f <= 6; ++f)
    std::printf("  face %d: %5d  (%.2f%%)\n", f, s.faces[static_cast<size_t>(f)],
                100.0 * s.faces[static_cast<size_t>(f)] / s.throws);
  std::printf("chi-square (5 degrees of freedom): %.2f  (0.1%% tail: 20.52)\n", s.chiSquare());
  return 0;
}
