// hilo-sim: runs scenario files against the real game on simulated services.
#include <CLI/CLI.hpp>
#include <iostream>

#include "sim/Demo.h"
#include "sim/Measure.h"
#include "sim/Runner.h"

// The exit status is 0 when no scenario failed, 1 when some did and 2 when no file was given; a
// demo or measure run returns its own status.
int main(int argc, char** argv) {
  CLI::App cli{"Runs HiLo scenario files headless"};
  bool trace = false;
  std::vector<std::string> files;
  // Negative means no demo, so 0 is still a usable seed.
  std::int64_t demoSeed = -1;
  int rounds = 8;
  bool measure = false;
  cli.add_flag("--trace", trace, "Print every event as it happens");
  cli.add_option("--demo", demoSeed, "Play a seeded session of the game scene and print it");
  cli.add_option("--rounds", rounds, "Rounds of the demo session");
  cli.add_flag(
      "--measure", measure,
      "Measure the fastest honest play: game seconds per credit, beside the earning rules");
  cli.add_option("files", files, "Scenario files (.scn)");
  // Returns from main by itself on a parse error or a help request.
  CLI11_PARSE(cli, argc, argv);

  // The demo takes precedence over measuring, and both over scenario files, which are then
  // ignored.
  if (demoSeed >= 0)
    return hilo::sim::runDemo(static_cast<std::uint64_t>(demoSeed), rounds, std::cout);
  if (measure) return hilo::sim::runMeasure(std::cout);
  if (files.empty()) {
    std::cerr << "hilo-sim: give one or more scenario files\n";
    return 2;
  }
  hilo::sim::Runner runner(std::cout, trace);
  hilo::sim::RunTotals totals;
  for (const auto& f : files) {
    auto t = runner.runFile(f);
    totals.passed += t.passed;
    totals.failed += t.failed;
  }
  std::cout << totals.passed << " passed, " << totals.failed << " failed\n";
  return totals.failed == 0 ? 0 : 1;
}
