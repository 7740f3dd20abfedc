// Lists of texts as configured values: set and read as their elements joined by commas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FieldTable.h"

namespace hilo::engine {
namespace {

TEST(FieldTable, ListsOfTextsReadAndSetJoinedByCommas) {
  std::vector<std::string> codes{"US", "CA"};
  FieldTable table;
  table.add("Tier1Countries", codes);
  const FieldEntry* f = table.field("Tier1Countries");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get(), "US,CA");

  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"DE", {"DE"}}, {"DE,FR,IT", {"DE", "FR", "IT"}}, {"", {}}, {"DE,,FR", {"DE", "", "FR"}}};
  for (const auto& [text, expected] : cases) {
    EXPECT_TRUE(f->set(text));
    EXPECT_EQ(codes, expected) << text;
    EXPECT_EQ(f->get(), text);
  }
}

}  // namespace
}  // namespace hilo::engine
