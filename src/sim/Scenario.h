// The scenario file format of hilo-sim: lines of words grouped into cases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hilo::sim {

struct Word {
  std::string text;
  bool quoted = false;  // written in double quotes: never a keyword such as `present`
};

struct Line {
  int number = 0;
  std::vector<Word> words;
  std::string error;  // set when the line could not be split into words
};

struct Case {
  std::string name;
  int line = 0;
  std::vector<Line> lines;
};

// Splits a file into cases. Commands before the first `case` form one case named `fileName`.
std::vector<Case> parseScenario(std::string_view text, const std::string& fileName);

// Splits one line into words; false with `error` set on an unterminated quote or a bad escape.
bool splitLine(std::string_view line, std::vector<Word>& words, std::string& error);

}  // namespace hilo::sim
