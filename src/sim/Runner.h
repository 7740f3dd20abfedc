// Runs scenario cases on fresh headless apps and reports each as passed or failed.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "sim/Scenario.h"

namespace hilo::sim {

struct RunTotals {
  int passed = 0;
  int failed = 0;
};

class Runner {
 public:
  explicit Runner(std::ostream& out, bool trace = false) : out_(out), trace_(trace) {}
  // Runs every case of one file; prints a PASS or FAIL line per case.
  RunTotals runFile(const std::string& path);
  RunTotals runText(const std::string& text, const std::string& fileName);

 private:
  std::ostream& out_;
  bool trace_;
};

}  // namespace hilo::sim
