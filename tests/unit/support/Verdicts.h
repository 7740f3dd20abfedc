// One-case scenarios run by the real runner, checked against the verdict each should get.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>

#include "sim/Runner.h"

namespace hilo::test {

// The runner's verdict line of a one-case scenario of these lines.
inline std::string verdict(const std::string& lines) {
  std::ostringstream out;
  sim::Runner(out).runText("case c\n" + lines, "t.scn");
  std::string line;
  std::getline(std::istringstream(out.str()), line);
  return line;
}

struct VerdictCase {
  const char* lines;
  const char* verdict;  // "PASS", or a part of the FAIL line
};

inline void expectVerdicts(std::span<const VerdictCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string v = verdict(c.lines);
    if (std::string(c.verdict) == "PASS")
      EXPECT_EQ(v.rfind("PASS", 0), 0u) << v;
    else
      EXPECT_NE(v.find(c.verdict), std::string::npos) << v;
  }
}

}  // namespace hilo::test
