// The title's wording file: texts read by key; a file that is not a JSON object is one clear
// error and reads as nothing, so the defaults stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/TextsFile.h"

namespace hilo::services {
namespace {

// Each test writes a small file to the temporary directory, reads it with readTextsFile and checks
// the three parts of the result: error, texts and warnings. A wrong value inside a good file costs
// only that entry and gives a warning; a file that cannot be used gives an error and no texts.
std::string writeFile(const std::string& name, const std::string& body) {
  const auto path = std::filesystem::temp_directory_path() / name;
  // The temporary stream closes at the end of the statement, so the body is on disk before the
  // path is returned.
  std::ofstream(path) << body;
  return path.string();
}

TEST(TextsFile, ReadsTextsAndLeavesOutOtherValues) {
  const auto file = readTextsFile(writeFile(
      "hilo-texts-good.json",
      R"({"toast.noVideos": "Pas de vid\u00e9o", "HomeScene/Play_Button": "JOUER", "n": 3})"));
  EXPECT_EQ(file.error, "");
  EXPECT_EQ(file.texts.at("toast.noVideos"), "Pas de vid\xc3\xa9o");
  EXPECT_EQ(file.texts.at("HomeScene/Play_Button"), "JOUER");
  EXPECT_EQ(file.texts.count("n"), 0u);
  ASSERT_EQ(file.warnings.size(), 1u);
  EXPECT_EQ(file.warnings[0], "texts: \"n\" is not a text; its default is used");
}

TEST(TextsFile, AFileThatIsNotAnObjectIsOneErrorAndNoTexts) {
  struct Case {
    const char* body;
    const char* says;
  };
  const Case cases[] = {
      {R"({"toast.noVideos": "x",)", "is not JSON"},
      {"", "is not JSON"},
      {R"(["toast.noVideos"])", "must be a JSON object"},
      {R"("just a text")", "must be a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Every case reuses one file name; opening it for writing truncates it, so nothing of the
    // previous body remains.
    const auto file = readTextsFile(writeFile("hilo-texts-bad.json", c.body));
    EXPECT_NE(file.error.find(c.says), std::string::npos) << file.error;
    EXPECT_NE(file.error.find("the default texts are used"), std::string::npos);
    EXPECT_TRUE(file.texts.empty());
  }
  // An unreadable file is reported in the result like a malformed one, not thrown.
  const auto missing = readTextsFile("/nonexistent/hilo-texts.json");
  EXPECT_EQ(missing.error,
            "texts: cannot read /nonexistent/hilo-texts.json; the default texts are used");
}

}  // namespace
}  // namespace hilo::services
