// The payout export a page of the store at a time: every row once, in id order, and a form
// field seen only on the last page still has its column; the console's download over HTTP is
// the command's export byte for byte, chunked rather than held whole.
#include <gtest/gtest.h>

#include <cstdio>

#include "server/storage/sqlite_storage.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/shared_servers.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {
namespace {

std::string exportOf(const std::string& db, const std::string& args) {
  std::FILE* out = popen(
      (std::string(HILO_SERVER_BINARY) + " admin --db '" + db + "' export-payouts " + args).c_str(),
      "r");
  if (out == nullptr) return "popen failed";
  std::string csv;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) csv.append(buffer, n);
  if (pclose(out) != 0) csv += "\nexit status not 0";
  return csv;
}

std::vector<std::string> lines(const std::string& csv) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < csv.size();) {
    const auto end = csv.find("\r\n", at);
    out.push_back(csv.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

TEST(PayoutExportTest, PagesThroughEveryRowWithEveryFieldsColumn) {
  TempDir dir;
  const std::string db = dir.file("export.db");
  constexpr int kPayouts = 2345;  // past two of the export's pages
  { SqliteStorage schema(db, SqliteOptions{SqliteSync::Off, 1}); }
  {
    // Rows as the intake leaves them, written straight in: the export reads nothing else.
    SqliteConnection c(db, SqliteSync::Off);
    c.exec("BEGIN");
    for (int i = 1; i <= kPayouts; ++i) {
      // One form a spreadsheet would run or split if it were not escaped.
      const std::string fields = i == kPayouts ? R"({"Name": "last", "Zeta": "z"})"
                                 : i == 2      ? R"({"Name": " =1+2;\"x\"\n@y"})"
                                               : R"({"Name": "n)" + std::to_string(i) + "\"}";
      c.prepare(
           "INSERT INTO payouts(player_id, purchase_id, provider, fields, status, time) "
           "VALUES (?1, ?2, 'paytm', ?3, ?4, ?5)")
          .bind(1, "PLAYER" + std::to_string(i % 7))
          .bind(2, "P" + std::to_string(i))
          .bind(3, fields)
          .bind(4, std::string_view(i % 3 == 0 ? "paid" : "review"))
          .bind(5, std::int64_t{1767225600} + i)
          .step();
    }
    c.exec("COMMIT");
  }
  const auto all = lines(exportOf(db, ""));
  ASSERT_EQ(all.size(), kPayouts + 1u) << all.back();
  EXPECT_EQ(all[0], "payout_id,time,status,provider,player_id,purchase_id,Name,Zeta");
  for (int i = 1; i <= kPayouts; ++i)
    ASSERT_EQ(all[static_cast<std::size_t>(i)].rfind(std::to_string(i) + ",", 0), 0u)
        << all[static_cast<std::size_t>(i)];
  EXPECT_EQ(all.back().substr(all.back().size() - 7), ",last,z");
  // A status and a page: from after id 1000, 300 of the paid ones (every third id).
  const auto paid = lines(exportOf(db, "--status paid --after 1000 --limit 300"));
  ASSERT_EQ(paid.size(), 301u);
  EXPECT_EQ(paid[1].rfind("1002,", 0), 0u) << paid[1];
  EXPECT_EQ(paid.back().rfind(std::to_string(1002 + 3 * 299) + ",", 0), 0u) << paid.back();
  EXPECT_EQ(paid[0], "payout_id,time,status,provider,player_id,purchase_id,Name");

  ServerProcess server(db, sharedConfig());
  HttpClient console(server.consolePort());
  struct Case {
    std::string query, args;
  };
  for (const Case& c :
       {Case{"", ""}, Case{"?status=paid", "--status paid"}, Case{"?status=", ""}}) {
    auto got = console.get("/admin/v1/payouts/export" + c.query, kTestAdminToken);
    ASSERT_EQ(got.status, 200) << c.query << " " << got.body.substr(0, 200);
    EXPECT_EQ(got.header("transfer-encoding"), "chunked") << c.query;
    EXPECT_EQ(got.header("content-type"), "text/csv; charset=utf-8");
    EXPECT_EQ(got.header("content-disposition").rfind("attachment; filename=\"payouts-", 0), 0u)
        << got.header("content-disposition");
    EXPECT_TRUE(got.body == exportOf(db, c.args)) << c.query;
  }
  EXPECT_NE(
      exportOf(db, "").find(R"(2,2026-01-01T00:00:02Z,review,paytm,PLAYER2,P2,"' =1+2;""x"")"),
      std::string::npos);
  EXPECT_EQ(console.get("/admin/v1/payouts/export?status=bogus", kTestAdminToken).error(),
            "InvalidRequest");
  // The game's port has no operator answers, the console's none without the token.
  EXPECT_EQ(HttpClient(server.port()).get("/admin/v1/payouts/export", kTestAdminToken).status, 404);
  EXPECT_EQ(console.get("/admin/v1/payouts/export").status, 401);
}

}  // namespace
}  // namespace hilo::server::test
