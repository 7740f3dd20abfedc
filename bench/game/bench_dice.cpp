// How often each face comes up over many real throws, and the chi-square against a fair die.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/ThrowStats.h"

int main(int argc, char** argv) {
  CLI::App cli{
      "How often each face of the real die comes up, and the chi-square against a fair die"};
  int throws = 6000;
  std::uint64_t seed = 2026;
  // Digits only: no sign, so neither a count of 0 or less nor a negative seed that wraps around.
  auto whole = [](bool zeroAllowed) {
    return CLI::Validator(
        [zeroAllowed](std::string& v) -> std::string {
          const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
          if (digits && (zeroAllowed || v.find_first_not_of('0') != std::string::npos)) return {};
          return "\"" + v + "\" is not a whole number" + (zeroAllowed ? "" : " above 0");
        },
        zeroAllowed ? "N>=0" : "N>0");
  };
  cli.add_option("throws", throws, "Number of throws (default 6000)")->check(whole(false));
  cli.add_option("seed", seed, "Seed of the random source (default 2026)")->check(whole(true));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "bench_dice: %s\n%s", e.what(), cli.help().c_str());
    return 2;
  }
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
