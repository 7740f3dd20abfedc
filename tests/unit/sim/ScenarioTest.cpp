// Splitting scenario lines into words and files into cases.
#include <gtest/gtest.h>

#include "sim/Scenario.h"

namespace hilo::sim {
namespace {

// A failed split becomes a single "ERROR: ..." element, so one table can hold both good and bad
// lines.
std::vector<std::string> words(std::string_view line) {
  std::vector<Word> w;
  std::string error;
  if (!splitLine(line, w, error)) return {"ERROR: " + error};
  std::vector<std::string> out;
  for (auto& x : w) out.push_back(x.text);
  return out;
}

TEST(Scenario, SplitsWordsQuotesEscapesAndComments) {
  struct Row {
    const char* line;
    std::vector<std::string> words;
  } rows[] = {
      {"press HiButton", {"press", "HiButton"}},
      {"  wait   2.8   # the reference", {"wait", "2.8"}},
      {"type F \"a b\"", {"type", "F", "a b"}},
      {"type F \"say \\\"hi\\\" \\\\ now\\nnext\"", {"type", "F", "say \"hi\" \\ now\nnext"}},
      {"type F \"# not a comment\" # a comment", {"type", "F", "# not a comment"}},
      {"type F \"\"", {"type", "F", ""}},
      {"# only a comment", {}},
      {"type F \"open", {"ERROR: unterminated quote"}},
      {"type F \"bad \\q\"", {"ERROR: unknown escape \\q"}},
      {"type F a\"b", {"ERROR: a quote inside a word"}},
  };
  for (const auto& r : rows) EXPECT_EQ(words(r.line), r.words) << r.line;
}

TEST(Scenario, GroupsLinesIntoCasesAndNamesALeadingCaseAfterTheFile) {
  const auto cases = parseScenario(
      "seed 1\n\nstart\ncase \"first one\"\nwait 1\ncase second\n# nothing\ncase\n", "f.scn");
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(cases[0].name, "f.scn");
  EXPECT_EQ(cases[0].lines.size(), 2u);
  // The blank second line is not stored but still counts, so start is the second entry with number
  // 3.
  EXPECT_EQ(cases[0].lines[1].number, 3);
  EXPECT_EQ(cases[1].name, "first one");
  EXPECT_EQ(cases[1].line, 4);
  EXPECT_EQ(cases[2].lines.size(), 0u);
  ASSERT_EQ(cases[3].lines.size(), 1u);
  // The nameless case is kept with one line that carries the error, so that it can be reported
  // instead of vanishing.
  EXPECT_FALSE(cases[3].lines[0].error.empty()) << "a case needs a name";
}

}  // namespace
}  // namespace hilo::sim
