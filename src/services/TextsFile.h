// A title's wording file: a JSON object of text key -> text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hilo::services {

struct TextsFile {
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string> warnings;  // entries left out (a value that is not a text)
  std::string error;                  // why nothing was read; empty when the file was read
};

// Reads the file; on an error `texts` is empty, so the defaults stay.
TextsFile readTextsFile(const std::string& path);

}  // namespace hilo::services
