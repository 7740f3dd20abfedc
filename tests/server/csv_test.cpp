// The CSV cells of the operator's exports: quoting and the formula guard.
#include "server/core/csv.h"

#include <gtest/gtest.h>

namespace hilo::server {
namespace {

TEST(CsvCellTest, QuotesSeparatorsAndGuardsFormulasPastLeadingWhitespace) {
  struct Case {
    std::string value, cell;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {";=1+1", "\";=1+1\""},  // a locale's separator, then a formula after the split
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {" =1+1", "' =1+1"},
      {"  \t@x", "'  \t@x"},
      {"\n=1+1", "\"'\n=1+1\""},
      {"\r\n-1", "\"'\r\n-1\""},
      {"\tplain", "'\tplain"},
      {"a=b", "a=b"},
      {"   ", "   "},
      {"user@example.com", "user@example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.value), c.cell) << "[" << c.value << "]";
}

TEST(CsvCellTest, RowsJoinCellsByCommasAndEndInCrlf) {
  std::string out;
  appendCsvRow(out, {"1", "a,b", "=x"});
  appendCsvRow(out, {});
  EXPECT_EQ(out, "1,\"a,b\",'=x\r\n\r\n");
}

}  // namespace
}  // namespace hilo::server
