/*
 * Maps the admin routes to Backend calls and turns the results into JSON, or CSV for the export.
 * POST handlers get their fields through withFields(), while GET routes read the query string, two
 * of them through queryFields(), which shapes it like a body so that audit() serves both methods.
 * A handler reads its fields one by one and answers with the first error, before the Backend is
 * asked to change anything. Handlers that change Backend data pass on currentOperator(), so an
 * OperatorScope has to be alive on the same thread while they run. The routes hold plain pointers
 * to the Backend and the test clock, which must outlive the table.
 */
#include "server/api/admin_routes.h"

#include "server/api/form.h"
#include "server/api/json_shapes.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>

#include "server/domain/payout_csv.h"

namespace hilo::server {

namespace {

using nlohmann::json;

// One per thread, so requests running on different threads do not see each other's operator.
// Outside an OperatorScope it is a default Operator.
thread_local Operator tCurrent;

json okJson(const Done&) {
  return json{{"ok", true}};
}

HttpResponse balances(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  return answer(b.playerBalances(*player), [&](const Balances& all) {
    return json{{"player_id", *player}, {"currencies", balancesJson(all)}};
  });
}

HttpResponse player(Backend& b, const JsonFields& f) {
  auto id = f.text("player_id");
  if (!id) return errorResponse(id.error());
  // The ban state and the account come from two separate Backend calls, and an error from either
  // becomes the whole answer.
  auto banned = b.isBanned(*id);
  if (!banned) return errorResponse(banned.error());
  return answer(b.player(*id), [&](const AccountRecord& a) {
    json out = playerJson(a);
    out["banned"] = *banned;
    return json{{"player", out}};
  });
}

// Shared by grant() and setTier(), so a tier correction answers in the same shape as any other
// grant.
json currencyJson(const CurrencyAnswer& a) {
  return {{"code", a.code}, {"balance", a.balance}};
}

// Sets no range on the balance itself: the number goes to the Backend as sent, with the operator
// it is to be recorded under.
HttpResponse grant(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  auto code = f.text("code");
  if (!code) return errorResponse(code.error());
  auto balance = f.integer("balance");
  if (!balance) return errorResponse(balance.error());
  return answer(b.grant(*player, *code, *balance, currentOperator()), currencyJson);
}

// {"player_id", "tier": 1 to 4}: the operator's correction of a player's country tier, which
// the player can no longer change; ledgered (and audited) as an admin grant of CT.
HttpResponse setTier(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  auto tier = f.integer("tier");
  if (!tier) return errorResponse(tier.error());
  // The range belongs to CT alone, so it is checked here, before the general grant: 0 or 5 is
  // refused and no grant is made.
  if (*tier < 1 || *tier > 4)
    return errorResponse(fail(ErrorCode::InvalidRequest, "tier must be 1 to 4"));
  return answer(b.grant(*player, "CT", *tier, currentOperator()), currencyJson);
}

// {"after", "limit"}: rows after the id `after`, at most `limit` (1 to 1000, 100 by default).
Result<Page> pageOf(const JsonFields& f) {
  auto after = f.integerOr("after", 0);
  if (!after) return after.error();
  auto limit = f.integerOr("limit", 100);
  if (!limit) return limit.error();
  // The row with the id `after` is not repeated, so a caller pages by sending the last id it got:
  // after a page ending at 240, the next request has "after" 240. The upper limit bounds how many
  // rows one answer holds in memory.
  if (*after < 0 || *limit < 1 || *limit > 1000)
    return fail(ErrorCode::InvalidRequest, "after must be 0 or more and limit 1 to 1000");
  return Page{*after, *limit};
}

// The payout named by "id" (or "payout_id", its older name).
Result<std::int64_t> payoutIdOf(const JsonFields& f) {
  // -1 stands for "no id given", so an explicit -1 also falls through to "payout_id". With both
  // fields present "id" wins; with neither, the error is the one for "payout_id".
  auto id = f.integerOr("id", -1);
  if (!id) return id.error();
  if (*id != -1) return *id;
  return f.integer("payout_id");
}

// The player is required here, whereas payouts() and signals() can be asked without one.
HttpResponse ledger(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  auto page = pageOf(f);
  if (!page) return errorResponse(page.error());
  return answer(b.ledger(*player, *page), [](const std::vector<LedgerEntry>& rows) {
    return json{{"ledger", listJson(rows, ledgerJson)}};
  });
}

HttpResponse views(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  return answer(b.verifiedViews(*player), [](const std::vector<VerifiedView>& rows) {
    // Begun as an array so that a player without views gets [] and not null, which a default json
    // would give.
    json out = json::array();
    // A view not used yet has `used` 0 and is shown as null, not as a formatted time. One that
    // pays for something carries the time it was used.
    for (const auto& v : rows)
      out.push_back({{"transaction_id", v.transactionId},
                     {"feature", v.feature},
                     {"time", formatUtc(v.time)},
                     {"used", v.used == 0 ? json() : json(formatUtc(v.used))}});
    return json{{"views", out}};
  });
}

// Returns the whole list in one answer, without a page, as views() does.
HttpResponse installs(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  return answer(b.partnerInstalls(*player), [](const std::vector<PartnerInstall>& rows) {
    json out = json::array();
    for (const auto& i : rows)
      out.push_back({{"transaction_id", i.transactionId},
                     {"partner", i.partner},
                     {"package", i.package},
                     {"time", formatUtc(i.time)}});
    return json{{"installs", out}};
  });
}

// A missing status stays an empty optional, distinct from one that was sent, while a missing
// player_id reaches the filter as an empty string.
HttpResponse payouts(Backend& b, const JsonFields& f) {
  auto status = f.optionalText("status");
  if (!status) return errorResponse(status.error());
  auto player = f.optionalText("player_id");
  if (!player) return errorResponse(player.error());
  auto page = pageOf(f);
  if (!page) return errorResponse(page.error());
  return answer(b.payouts(PayoutFilter{*status, player->value_or(""), *page}),
                [](const std::vector<PayoutView>& rows) {
                  return json{{"payouts", listJson(rows, payoutViewJson)}};
                });
}

HttpResponse signals(Backend& b, const JsonFields& f) {
  auto player = f.optionalText("player_id");
  if (!player) return errorResponse(player.error());
  auto page = pageOf(f);
  if (!page) return errorResponse(page.error());
  return answer(b.signals(player->value_or(""), *page), [](const std::vector<FraudSignal>& rows) {
    json list = json::array();
    for (const auto& s : rows)
      list.push_back({{"id", s.id},
                      {"player_id", s.playerId},
                      {"call", s.call},
                      {"reason", s.reason},
                      {"time", formatUtc(s.time)}});
    return json{{"signals", list}};
  });
}

// GET ?after=PLAYER_ID&limit=N: a page of players oldest first, so a listing of every player
// never has to be held at once.
HttpResponse players(Backend& b, const HttpRequest& r) {
  // A GET has its parameters after the ? of the target; without one, an empty text is parsed and
  // the defaults apply.
  const auto q = r.target.find('?');
  auto query = parseForm(q == std::string::npos ? std::string_view()
                                                : std::string_view(r.target).substr(q + 1));
  if (!query) return errorResponse(query.error());
  std::int64_t limit = 100;
  if (auto it = query->find("limit"); it != query->end()) {
    const std::string& text = it->second;
    // At most four digits keeps std::stoll from throwing on an overlong number. Anything else
    // becomes 0, so one range check refuses it along with the real misfits: "abc", "-5" and an
    // empty limit fail like "0", while "0050" is read as 50.
    const bool digits = !text.empty() && text.size() <= 4 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    limit = digits ? std::stoll(text) : 0;
    if (limit < 1 || limit > 1000)
      return errorResponse(fail(ErrorCode::InvalidRequest, "limit must be 1 to 1000"));
  }
  // A player id and so text, unlike the row number pageOf() reads. Without it the page starts from
  // an empty string.
  const auto after = query->find("after");
  return answer(b.playersPage(after == query->end() ? "" : after->second, limit),
                [](const std::vector<AccountRecord>& rows) {
                  return json{{"players", listJson(rows, playerJson)}};
                });
}

// Takes the target status from the request, where movePayout() has it fixed by the route, and
// answers only ok instead of the payout's new state. Both go through the Backend's markPayout(),
// so its rules hold for either way in.
HttpResponse markPayout(Backend& b, const JsonFields& f) {
  auto id = payoutIdOf(f);
  if (!id) return errorResponse(id.error());
  auto status = f.text("status");
  if (!status) return errorResponse(status.error());
  return answer(b.markPayout(*id, *status, currentOperator()), [](const PayoutMoved&) {
    return json{{"ok", true}};
  });
}

// The common part of approvePayout() and rejectPayout(): the route, not the caller, chooses the
// status.
HttpResponse movePayout(Backend& b, const JsonFields& f, const char* status) {
  auto id = payoutIdOf(f);
  if (!id) return errorResponse(id.error());
  return answer(b.markPayout(*id, status, currentOperator()),
                [&](const PayoutMoved& m) { return payoutMovedJson(*id, m); });
}

// {"ids": [...], "status": "pending" | "paid"}: one confirmed step of the console over several
// payouts, each moved once and audited, each reported as it stands after.
HttpResponse decidePayouts(Backend& b, const JsonFields& f) {
  auto ids = f.integers("ids");
  if (!ids) return errorResponse(ids.error());
  auto status = f.text("status");
  if (!status) return errorResponse(status.error());
  return answer(b.decidePayouts(*ids, *status, currentOperator()),
                [](const std::vector<PayoutDecision>& rows) {
                  return json{{"payouts", listJson(rows, payoutDecisionJson)}};
                });
}

// {"text"}: the players whose id, e-mail address or device id it is, in any title.
HttpResponse findPlayers(Backend& b, const JsonFields& f) {
  auto text = f.text("text");
  if (!text) return errorResponse(text.error());
  return answer(b.findPlayers(*text), [](const std::vector<AccountRecord>& rows) {
    return json{{"players", listJson(rows, playerJson)}};
  });
}

// The fields of a GET's query, as a POST's body would carry them; `numbers` are whole numbers.
Result<JsonFields> queryFields(const HttpRequest& r,
                               std::initializer_list<std::string_view> numbers) {
  // Builds a JSON object from the query and parses it back, so the handlers can read a GET with
  // the same JsonFields calls as a POST. A parameter that was not sent stays absent, which leaves
  // the handler's own default in force.
  const auto q = r.target.find('?');
  auto query = parseForm(q == std::string::npos ? std::string_view()
                                                : std::string_view(r.target).substr(q + 1));
  if (!query) return query.error();
  json body = json::object();
  for (const auto& [k, v] : *query) {
    const bool number = std::find(numbers.begin(), numbers.end(), k) != numbers.end();
    // Eighteen digits always fit a 64-bit integer, whose largest value has nineteen, so std::stoll
    // cannot overflow. A sign is not a digit, so "-5" is refused for a numeric field.
    const bool digits =
        !v.empty() && v.size() <= 18 && v.find_first_not_of("0123456789") == std::string::npos;
    if (number && !digits) return fail(ErrorCode::InvalidRequest, k + " must be a whole number");
    // Only the names in `numbers` become integers: a player_id made of digits stays text, as
    // text() expects.
    body[k] = number ? json(std::stoll(v)) : json(v);
  }
  return JsonFields::parse(body.dump());
}

// GET ?status=: the payouts of one status (every status without it) as CSV, a page of the store
// at a time: the answer is chunked, never held whole.
HttpResponse exportPayouts(Backend& b, const HttpRequest& r) {
  auto f = queryFields(r, {});
  if (!f) return errorResponse(f.error());
  auto asked = f->optionalText("status");
  if (!asked) return errorResponse(asked.error());
  // "" as the console's "all".
  std::optional<std::string> status = *asked;
  if (status && status->empty()) status.reset();
  // Shared, because the stream callback below goes on using the export after this function has
  // returned. The limit is the largest integer, so the export is not cut at a page's usual 1000
  // rows.
  auto csv =
      std::make_shared<PayoutExport>(b, status, Page{0, std::numeric_limits<std::int64_t>::max()});
  // Started before the answer is built, so that an error here can still be sent as a normal error
  // response. Once the body is under way, a failure can only break off the stream.
  auto header = csv->start();
  if (!header) return errorResponse(header.error());
  HttpResponse out;
  out.contentType = "text/csv; charset=utf-8";
  out.body = std::move(*header);
  // Named after the filter and the first ten characters of the server's time, with "all" when no
  // status was asked for.
  const std::string name =
      "payouts-" + status.value_or("all") + "-" + b.serverTime().substr(0, 10) + ".csv";
  out.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
  // The callback owns a share of the export, which is freed with the last copy of the callback. An
  // error from next() ends the stream as Failed, so a cut-off file is not passed off as a complete
  // one; otherwise its true or false decides between More and End.
  out.stream = [csv](std::string& piece) {
    auto more = csv->next(piece);
    if (!more) return StreamStep::Failed;
    return *more ? StreamStep::More : StreamStep::End;
  };
  return out;
}

// Answers with one payout in the same shape as a row of payouts().
HttpResponse payoutSummary(Backend& b, const JsonFields& f) {
  auto id = payoutIdOf(f);
  if (!id) return errorResponse(id.error());
  return answer(b.payout(*id), payoutViewJson);
}

// Approval moves the payout to pending, not to paid. Marking it paid takes another call that names
// the status, to the mark or the decide route.
HttpResponse approvePayout(Backend& b, const JsonFields& f) {
  return movePayout(b, f, payout_status::kPending);
}

// Takes the same path as an approval and differs only in the status, so the move is made in the
// operator's name too.
HttpResponse rejectPayout(Backend& b, const JsonFields& f) {
  return movePayout(b, f, payout_status::kRejected);
}

// Both sets and lifts a ban, by the flag, which has no default: a request without it is refused
// instead of being taken as a ban. The answer repeats the state that was asked for and does not
// read it back.
HttpResponse ban(Backend& b, const JsonFields& f) {
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  auto banned = f.flag("banned");
  if (!banned) return errorResponse(banned.error());
  return answer(b.setBanned(*player, *banned, currentOperator()), [&](const Done&) {
    return json{{"ok", true}, {"player_id", *player}, {"banned", *banned}};
  });
}

HttpResponse settings(Backend& b, const JsonFields& f) {
  auto title = f.text("title");
  if (!title) return errorResponse(title.error());
  return answer(b.settingsOfTitle(*title), [&](const std::map<std::string, std::string>& all) {
    return json{{"title", *title}, {"settings", all}};
  });
}

// The value is handled as text whatever it means, the form in which settings() lists it. Title,
// key and value must all be read before anything is written.
HttpResponse setSetting(Backend& b, const JsonFields& f) {
  auto title = f.text("title");
  if (!title) return errorResponse(title.error());
  auto key = f.text("key");
  if (!key) return errorResponse(key.error());
  auto value = f.text("value");
  if (!value) return errorResponse(value.error());
  return answer(b.setTitleSetting(*title, *key, *value, currentOperator()), okJson);
}

// {"player_id", "action", "before", "limit"}: the trail newest first, entries with ids below
// `before` (0: from the newest), 50 by default, at most 1000.
HttpResponse audit(Backend& b, const JsonFields& f) {
  auto player = f.optionalText("player_id");
  if (!player) return errorResponse(player.error());
  auto action = f.optionalText("action");
  if (!action) return errorResponse(action.error());
  auto before = f.integerOr("before", 0);
  if (!before) return errorResponse(before.error());
  auto limit = f.integerOr("limit", 50);
  if (!limit) return errorResponse(limit.error());
  // Passes `before` and `limit` on as read, without a range check of its own. Paging runs
  // backwards, unlike in pageOf(): after 50 rows with ids 90 down to 41, the next request sends
  // "before" 41.
  const AuditFilter filter{player->value_or(""), action->value_or(""), *before, *limit};
  return answer(b.auditTrail(filter), [](const std::vector<AuditEntry>& rows) {
    return json{{"audit", listJson(rows, auditJson)}};
  });
}

}  // namespace

void addAdminRoutes(RouteTable& table, Backend& backend) {
  Backend* b = &backend;
  // Wraps a handler so that it runs only on fields withFields() could read. The route copies the
  // pointer and the function, since the locals here are gone by the time a request comes.
  auto post = [&](const char* path, HttpResponse (*run)(Backend&, const JsonFields&)) {
    table[{"POST", path}] = [b, run](const HttpRequest& r, std::string_view) {
      return withFields(r, [&](const JsonFields& f) { return run(*b, f); });
    };
  };
  table[{"GET", "/admin/v1/players"}] = [b](const HttpRequest& r, std::string_view) {
    return players(*b, r);
  };
  post("/admin/v1/balances", balances);
  post("/admin/v1/grant", grant);
  post("/admin/v1/ledger", ledger);
  post("/admin/v1/payouts", payouts);
  post("/admin/v1/payouts/mark", markPayout);
  post("/admin/v1/payouts/approve", approvePayout);
  post("/admin/v1/payouts/reject", rejectPayout);
  post("/admin/v1/payouts/summary", payoutSummary);
  post("/admin/v1/payouts/decide", decidePayouts);
  post("/admin/v1/players/find", findPlayers);
  table[{"GET", "/admin/v1/payouts/export"}] = [b](const HttpRequest& r, std::string_view) {
    return exportPayouts(*b, r);
  };
  post("/admin/v1/signals", signals);
  post("/admin/v1/title-settings", setSetting);
  post("/admin/v1/players/ban", ban);
  post("/admin/v1/players/tier", setTier);
  post("/admin/v1/title-settings/list", settings);
  post("/admin/v1/players/info", player);
  post("/admin/v1/audit", audit);
  post("/admin/v1/players/views", views);
  post("/admin/v1/players/installs", installs);
  // The same listing for a plain GET: ?player_id=&action=&before=&limit=.
  table[{"GET", "/admin/v1/audit"}] = [b](const HttpRequest& r, std::string_view) {
    // audit() reads these two as integers, so they are converted here; the other parameters stay
    // text.
    auto f = queryFields(r, {"before", "limit"});
    if (!f) return errorResponse(f.error());
    return audit(*b, *f);
  };
}

// Create it before the route runs and on the same thread, since the handlers look the operator up
// there and do not get it as an argument.
OperatorScope::OperatorScope(Operator by) {
  tCurrent = std::move(by);
}

// Clears the operator so that the thread's next request does not inherit it. It resets to an empty
// Operator, not to the one before, so scopes must not be nested: the end of an inner one would
// clear the outer one's operator too.
OperatorScope::~OperatorScope() {
  tCurrent = Operator{};
}

// Refers to the thread's own variable, whose content changes when the scope ends; copy it to keep
// it longer or to use it on another thread.
const Operator& currentOperator() {
  return tCurrent;
}

// Separate from addAdminRoutes(), so the clock can be shifted only through a table this was called
// for.
void addTestClockRoute(RouteTable& table, ShiftedClock& clock) {
  ShiftedClock* c = &clock;
  table[{"POST", "/admin/v1/test/clock"}] = [c](const HttpRequest& r, std::string_view) {
    return withFields(r, [&](const JsonFields& f) {
      auto shift = f.integer("shift_seconds");
      if (!shift) return errorResponse(shift.error());
      // 3,162,240,000 seconds, counting every year as a leap year. That is beyond 32 bits signed,
      // hence the LL on the first factor. The bound holds for one request's shift in either
      // direction.
      constexpr std::int64_t kCentury = 100LL * 366 * 86400;
      if (*shift > kCentury || *shift < -kCentury)
        return errorResponse(fail(ErrorCode::InvalidRequest, "shift_seconds is over a century"));
      const std::int64_t total = c->shift(*shift);
      // The time is read after the shift, so the caller sees the clock as later calls will find
      // it.
      return jsonResponse(json{{"time", formatUtc(c->now())}, {"shift_seconds", total}});
    });
  };
}

}  // namespace hilo::server
