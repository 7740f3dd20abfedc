// The JSON reader: members read as text, and any text that is not a JSON object reads as
// nothing, without an exception.
#include <gtest/gtest.h>

#include "services/JsonReader.h"

namespace hilo::services {
namespace {

// Two tables run through the reader: objects whose members are read as text, and texts that must
// give no object at all. Numbers, booleans and nested values come back as compact JSON text,
// strings come back unescaped, and of a repeated member the last one counts.
TEST(JsonReader, MembersReadAsText) {
  struct Case {
    const char* json;
    const char* member;
    // Empty means the member is absent; a member that is present with a JSON null reads as the
    // text "null".
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"({"country":"United States","countryCode":"US"})", "country", "United States"},
      {R"({"country":"United States","countryCode":"US"})", "countryCode", "US"},
      {R"({"country":"India"})", "countryCode", std::nullopt},
      {R"({"n": 42, "b": true})", "n", "42"},
      {R"({"n": 42, "b": true})", "b", "true"},
      {R"({"nothing": null})", "nothing", "null"},
      {R"({"inner": {"a": [1, "x"]}})", "inner", R"({"a":[1,"x"]})"},
      {R"({"e": "caf\u00e9 \"quoted\""})", "e", "caf\xc3\xa9 \"quoted\""},
      {R"({"a": 1, "a": 2})", "a", "2"},
  };
  JsonReader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.json) + " ." + c.member);
    auto object = reader.parseObject(c.json);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->text(c.member), c.text);
  }
}

TEST(JsonReader, AnythingButAnObjectReadsAsNothing) {
  // The near misses matter most: a complete object followed by " x" is refused, and so is a string
  // holding the byte 0xff, which is not valid UTF-8.
  const char* texts[] = {"",        "not json",  "[1, 2]",      "\"text\"",         "42",
                         "{\"a\":", "{\"a\" 1}", "{\"a\":1} x", "{\"a\":\"\xff\"}", "null"};
  JsonReader reader;
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(reader.parseObject(t));
  }
}

}  // namespace
}  // namespace hilo::services
