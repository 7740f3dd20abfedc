// The command line of a Google Benchmark program: the library's own flags and --help (which
// lists them); anything else prints the usage and exits 2.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace hilo::bench {

inline void printUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [--benchmark_filter=REGEX] [--benchmark_repetitions=N] "
               "[--benchmark_format=console|json|csv] ... (--help lists every flag)\n",
               program);
}

inline void parseBenchmarkArgs(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help") {
      printUsage(stdout, argv[0]);
      std::fflush(stdout);
    }
  benchmark::Initialize(&argc, argv);  // --help lists the library's flags and exits 0
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    printUsage(stderr, argv[0]);
    std::exit(2);
  }
}

}  // namespace hilo::bench
