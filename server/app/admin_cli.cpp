/*
 * Turns the operator's command line into calls on the Backend and prints the answers. Parsing and
 * running are separate steps joined by one AdminArgs: addAdminCommands binds options and
 * subcommand names to it, the CLI11 parse fills it, and runAdmin then picks the Backend call by
 * the recorded name. Answers go to stdout as JSON or CSV and errors to stderr, with the outcome in
 * the exit code. Players and payout exports are written in pages as they arrive, so a failure can
 * follow output already printed. Hashing a token needs no Backend and has its own function.
 */
#include "server/app/admin_cli.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "server/api/json_shapes.h"
#include "server/domain/payout_csv.h"
#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

using nlohmann::json;

// toJson runs only on a good result. An error leaves stdout untouched and gives one line on stderr
// and exit code 1, so callers that already know their result failed can pass a converter that is
// never run.
template <typename T, typename ToJson>
int print(const Result<T>& result, ToJson&& toJson) {
  if (!result) {
    std::cerr << errorName(result.error().code) << ": " << result.error().message << "\n";
    return 1;
  }
  std::cout << toJson(result.value()).dump(2) << "\n";
  return 0;
}

// Every player as one JSON array, written a page at a time so memory stays one page.
int printPlayers(Backend& backend) {
  std::string after;
  bool first = true;
  for (;;) {
    auto page = backend.playersPage(after, 1000);
    if (!page) {
      // Rows already printed have opened the array, so it is closed before the error is reported:
      // stdout stays well-formed JSON holding the earlier pages, and the exit code tells that the
      // list is cut short.
      if (!first) std::cout << "\n]\n";
      return print(page, [](const auto&) { return json(); });
    }
    for (const auto& row : *page) {
      std::string text = playerJson(row).dump(2);
      // Indents a row's inner lines by two to sit inside the array. dump escapes newlines within
      // strings, so only layout line breaks are found here.
      for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.insert(at + 1, "  ");
      std::cout << (first ? "[\n  " : ",\n  ") << text;
      first = false;
    }
    // A page below 1000 rows is the last. With exactly 2000 players the reads return 1000, 1000
    // and 0 rows; the empty page ends the loop before back(), which needs at least one row.
    if (page->size() < 1000) break;
    after = page->back().playerId;
  }
  std::cout << (first ? "[]\n" : "\n]\n");
  return 0;
}

// A page of the store at a time (PayoutExport), each page written out as it comes.
int exportPayouts(Backend& backend, const std::optional<std::string>& status, Page page) {
  PayoutExport csv(backend, status, page);
  auto header = csv.start();
  if (!header) return print(header, [](const auto&) { return json(); });
  std::cout << *header;
  std::string out;
  for (;;) {
    auto more = csv.next(out);
    // Written before the error check, so text that next() put in out ahead of a failure still
    // reaches stdout, as does any that comes with the final false.
    std::cout << out;
    out.clear();
    if (!more) return print(more, [](const auto&) { return json(); });
    if (!*more) return 0;
  }
}

}  // namespace

// The callbacks only record a name; no command runs during the parse. Options and callbacks refer
// into args, so it must outlive the parse. Subcommands share fields such as playerId and status,
// which works because require_subcommand(1) allows just one of them per run.
void addAdminCommands(CLI::App& admin, AdminArgs& args) {
  admin.require_subcommand(1);
  admin.add_subcommand("players", "list the players")->callback([&] { args.command = "players"; });
  auto* balances = admin.add_subcommand("balances", "show a player's balances");
  balances->add_option("player", args.playerId)->required();
  balances->callback([&] { args.command = "balances"; });
  // Positional options are filled in the order they are added: set-balance PLAYER CODE BALANCE.
  // The same holds for mark-payout and set-setting below.
  auto* set = admin.add_subcommand("set-balance", "set a balance (ledgered as an admin grant)");
  set->add_option("player", args.playerId)->required();
  set->add_option("code", args.code)->required();
  set->add_option("balance", args.balance)->required();
  set->callback([&] { args.command = "set-balance"; });
  // Shared by the three listings that runAdmin gives a Page. A negative limit is refused at the
  // parse; 0, the default, stands for no limit.
  auto paged = [&](CLI::App* listing) {
    listing->add_option("--after", args.after, "only rows with ids above this one");
    listing->add_option("--limit", args.limit, "at most this many rows (default: all)")
        ->check(CLI::NonNegativeNumber);
  };
  auto* ledger = admin.add_subcommand("ledger", "list a player's ledger");
  ledger->add_option("player", args.playerId)->required();
  paged(ledger);
  ledger->callback([&] { args.command = "ledger"; });
  auto* payouts = admin.add_subcommand("payouts", "list payouts");
  payouts->add_option("--status", args.status, "only review, pending, paid or rejected");
  payouts->add_option("--player", args.playerId, "only this player's");
  paged(payouts);
  payouts->callback([&] { args.command = "payouts"; });
  auto* csv = admin.add_subcommand("export-payouts", "payouts as CSV on stdout");
  csv->add_option("--status", args.status, "only review, pending, paid or rejected");
  paged(csv);
  csv->callback([&] { args.command = "export-payouts"; });
  auto* mark = admin.add_subcommand("mark-payout", "mark a payout pending, paid or rejected");
  mark->add_option("id", args.payoutId)->required();
  mark->add_option("status", args.status)->required();
  mark->callback([&] { args.command = "mark-payout"; });
  auto* ban = admin.add_subcommand("ban", "end a player's sessions and refuse the player's logins");
  ban->add_option("player", args.playerId)->required();
  ban->callback([&] { args.command = "ban"; });
  auto* unban = admin.add_subcommand("unban", "let a banned player log in again");
  unban->add_option("player", args.playerId)->required();
  unban->callback([&] { args.command = "unban"; });
  auto* approve = admin.add_subcommand("approve-payout", "move a payout from review to pending");
  approve->add_option("id", args.payoutId)->required();
  approve->callback([&] { args.command = "approve-payout"; });
  auto* reject =
      admin.add_subcommand("reject-payout", "reject a payout and refund its purchase's coins");
  reject->add_option("id", args.payoutId)->required();
  reject->callback([&] { args.command = "reject-payout"; });
  auto* summary = admin.add_subcommand("payout-summary", "a payout with its review summary");
  summary->add_option("id", args.payoutId)->required();
  summary->callback([&] { args.command = "payout-summary"; });
  auto* setting = admin.add_subcommand("set-setting", "set a title setting (empty value removes)");
  setting->add_option("key", args.key)->required();
  setting->add_option("value", args.value)->required();
  setting->add_option("--title", args.title, "title id (default HILO)");
  setting->callback([&] { args.command = "set-setting"; });
  auto* audit = admin.add_subcommand("audit", "the operators' actions, newest first");
  audit->add_option("--player", args.playerId, "only this player's");
  audit->add_option("--action", args.action,
                    "only approve, reject, mark_paid, ban, unban, maintenance, title_setting or "
                    "set_balance");
  // Stored in the field that --after uses elsewhere, but here it bounds the ids from above, as the
  // newest entries come first.
  audit->add_option("--before", args.after, "entries with ids below this");
  audit->add_option("--limit", args.limit, "at most this many (default 50, up to 1000)");
  audit->callback([&] { args.command = "audit"; });
  admin.add_subcommand("hash-token", "read an admin token on stdin, print admin_token_hash")
      ->callback([&] { args.command = "hash-token"; });
  // `admin --db X players` and `admin players --db X` both reach the top-level options.
  admin.fallthrough();
  // The empty filter selects every subcommand, where a call without arguments returns only those
  // already parsed. It runs after they are all added, since the loop sees only those that exist.
  for (auto* sub : admin.get_subcommands({})) sub->fallthrough();
}

// Returns from the first name that matches, so the names must equal the texts stored by the
// callbacks in addAdminCommands. Exit code 1 is a Backend error, 2 a name not handled here.
// hash-token is such a name: the caller has to send it to runHashToken.
int runAdmin(const AdminArgs& a, Backend& backend) {
  // Who acts from the command line: the user running it, on this host.
  const char* user = std::getenv("USER");
  // getenv gives a null pointer when USER is unset, which becomes an empty name here. The calls
  // that change something take this operator along.
  const Operator by{"command_line", user != nullptr ? user : "", "local"};
  if (a.command == "players") return printPlayers(backend);
  if (a.command == "audit")
    return print(
        backend.auditTrail(AuditFilter{a.playerId, a.action, a.after, a.limit == 0 ? 50 : a.limit}),
        [](const std::vector<AuditEntry>& rows) { return listJson(rows, auditJson); });
  if (a.command == "balances") return print(backend.playerBalances(a.playerId), balancesJson);
  if (a.command == "set-balance")
    return print(backend.grant(a.playerId, a.code, a.balance, by), [](const CurrencyAnswer& c) {
      return json{{"code", c.code}, {"balance", c.balance}};
    });
  // Limit 0 becomes the largest 64-bit value, so a plain listing has no practical end, while
  // --limit 20 passes 20. The audit command has returned by now because its 0 means 50.
  const Page page{a.after, a.limit > 0 ? a.limit : std::numeric_limits<std::int64_t>::max()};
  if (a.command == "ledger")
    return print(backend.ledger(a.playerId, page),
                 [](const std::vector<LedgerEntry>& rows) { return listJson(rows, ledgerJson); });
  std::optional<std::string> status;
  if (!a.status.empty()) status = a.status;
  if (a.command == "payouts")
    return print(
        backend.payouts(PayoutFilter{status, a.playerId, page}),
        [](const std::vector<PayoutView>& rows) { return listJson(rows, payoutViewJson); });
  if (a.command == "export-payouts") return exportPayouts(backend, status, page);
  const auto ok = [](const Done&) { return json{{"ok", true}}; };
  const auto moved = [&](const PayoutMoved& m) { return payoutMovedJson(a.payoutId, m); };
  if (a.command == "mark-payout") return print(backend.markPayout(a.payoutId, a.status, by), moved);
  if (a.command == "payout-summary") return print(backend.payout(a.payoutId), payoutViewJson);
  // Approving and rejecting are mark-payout with the status fixed, so all three go through
  // markPayout and print the same shape.
  if (a.command == "approve-payout")
    return print(backend.markPayout(a.payoutId, payout_status::kPending, by), moved);
  if (a.command == "reject-payout")
    return print(backend.markPayout(a.payoutId, payout_status::kRejected, by), moved);
  if (a.command == "ban" || a.command == "unban") {
    const bool banned = a.command == "ban";
    return print(backend.setBanned(a.playerId, banned, by), [&](const Done&) {
      return json{{"ok", true}, {"player_id", a.playerId}, {"banned", banned}};
    });
  }
  if (a.command == "set-setting")
    return print(backend.setTitleSetting(a.title, a.key, a.value, by), ok);
  std::cerr << "unknown admin command\n";
  return 2;
}

// Only the first line is read, and getline drops its newline, so that does not enter the hash. The
// length is checked here because the printed hash no longer shows it.
int runHashToken() {
  std::string token;
  std::getline(std::cin, token);
  if (token.size() < kMinAdminToken) {
    std::cerr << "an admin token needs at least " << kMinAdminToken << " bytes\n";
    return 1;
  }
  std::cout << hashToken(token) << "\n";
  return 0;
}

}  // namespace hilo::server
