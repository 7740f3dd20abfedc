/*
 * Turns JSON answer bodies into typed results, with malformed text giving an empty result instead
 * of an exception. A reader passes its body to parse(), picks members through the small typed
 * helpers, and fills its result only once the required ones are there, so a caller never gets a
 * half-filled one. error() differs in that it gives a result for any body, and parseUtc() takes
 * plain text and also serves serverTime(). No state is kept between calls.
 */
#include "services/BackendAnswers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>

namespace hilo::services::answers {

namespace {

using nlohmann::json;

// The false argument turns off the library's parse exceptions. Broken JSON and valid JSON that is
// not an object, such as [1], both come back as a null value, which the readers test with
// is_null().
json parse(std::string_view body) {
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return json();
  return doc;
}

std::optional<std::string> text(const json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The unsigned branch must come first: the library also counts unsigned values as integers, and
// one above the int64 range would turn negative when read as int64. 2147483647 passes and
// 2147483648 is refused; so is 5.0, which is stored as a float.
std::optional<int> asInt32(const json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > INT32_MAX) return std::nullopt;
    return static_cast<int>(v.get<std::uint64_t>());
  }
  if (!v.is_number_integer()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<int> int32(const json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end()) return std::nullopt;
  return asInt32(*it);
}

// One amount that is not a 32-bit integer rejects the whole map, so a currency is never silently
// dropped. An empty object is a valid answer and gives an empty map.
std::optional<platform::Balances> balances(const json& o) {
  if (!o.is_object()) return std::nullopt;
  platform::Balances out;
  for (const auto& [code, value] : o.items()) {
    auto n = asInt32(value);
    if (!n) return std::nullopt;
    out[code] = *n;
  }
  return out;
}

}  // namespace

std::optional<Login> login(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto player = text(o, "player_id");
  auto session = text(o, "session");
  if (!player || !session) return std::nullopt;
  Login out;
  out.result.playerId = *player;
  out.session = *session;
  // Unlike the two texts above, this member is optional: missing or not a boolean, it leaves the
  // field's default and the login still succeeds.
  if (auto it = o.find("created"); it != o.end() && it->is_boolean())
    out.result.created = it->get<bool>();
  return out;
}

std::optional<platform::PlayerInfo> playerInfo(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto profile = o.find("profile");
  auto account = o.find("account");
  auto currencies = o.find("currencies");
  if (profile == o.end() || account == o.end() || currencies == o.end() || !profile->is_object() ||
      !account->is_object())
    return std::nullopt;
  platform::PlayerInfo info;
  auto player = text(*profile, "player_id");
  auto name = text(*profile, "display_name");
  auto created = text(*account, "created");
  auto email = text(*account, "email");
  auto all = balances(*currencies);
  // Present but empty texts pass, so an "email" of "" is accepted while null or a missing member
  // fails the answer.
  if (!player || !name || !created || !email || !all) return std::nullopt;
  info.playerId = *player;
  info.displayName = *name;
  info.created = *created;
  info.email = *email;
  info.currencies = std::move(*all);
  return info;
}

std::optional<platform::Balances> inventory(std::string_view body) {
  const json o = parse(body);
  // The contains() test has to precede the index below, because operator[] on a const json
  // requires the key to exist.
  if (o.is_null() || !o.contains("currencies")) return std::nullopt;
  return balances(o["currencies"]);
}

std::optional<platform::CurrencyResult> currency(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto code = text(o, "code");
  auto balance = int32(o, "balance");
  if (!code || !balance) return std::nullopt;
  return platform::CurrencyResult{*code, *balance};
}

std::optional<platform::PurchaseResult> purchase(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto id = text(o, "purchase_id");
  auto item = text(o, "item_id");
  auto price = int32(o, "price");
  auto code = text(o, "currency");
  auto balance = int32(o, "balance");
  if (!id || !item || !price || !code || !balance) return std::nullopt;
  return platform::PurchaseResult{*id, *item, *price, *code, *balance};
}

std::optional<platform::TimePoint> serverTime(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto t = text(o, "time");
  if (!t) return std::nullopt;
  return parseUtc(*t);
}

std::optional<platform::TitleSettings> titleSettings(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto it = o.find("settings");
  if (it == o.end() || !it->is_object()) return std::nullopt;
  platform::TitleSettings out;
  for (const auto& [key, value] : it->items()) {
    if (!value.is_string()) return std::nullopt;
    out.emplace(key, value.get<std::string>());
  }
  return out;
}

// An empty array gives an empty list, which callers can tell from the nullopt of an unreadable
// answer.
std::optional<std::vector<std::string>> partnerApps(std::string_view body) {
  const json o = parse(body);
  if (o.is_null()) return std::nullopt;
  auto it = o.find("packages");
  if (it == o.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& p : *it) {
    if (!p.is_string()) return std::nullopt;
    out.push_back(p.get<std::string>());
  }
  return out;
}

// An empty error name counts as none, while a missing message just becomes "". A 502 with an HTML
// body gives "InvalidAnswer" and "HTTP status 502 without an error object".
platform::BackendError error(long status, std::string_view body) {
  const json o = parse(body);
  if (!o.is_null()) {
    auto name = text(o, "error");
    if (name && !name->empty()) return {*name, text(o, "message").value_or("")};
  }
  return {"InvalidAnswer", "HTTP status " + std::to_string(status) + " without an error object"};
}

std::optional<platform::TimePoint> parseUtc(std::string_view text) {
  using namespace std::chrono;
  // "2024-02-29T12:00:00Z" has exactly 20 characters. The copy below gives sscanf the terminating
  // zero that a string_view does not promise.
  if (text.size() != 20) return std::nullopt;
  const std::string s(text);
  int y, mo, d, h, mi, sec, used = 0;
  // %n is not counted among the 6 conversions and is stored only after the Z has matched, so a
  // wrong last character leaves used at 0.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &sec, &used) !=
          6 ||
      used != 20)
    return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  // %2d also takes a sign, so "-1" arrives here as a negative number, hence the lower bounds. ok()
  // knows month lengths and leap years: 2023-02-29 is refused.
  if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
    return std::nullopt;
  return time_point_cast<system_clock::duration>(sys_days(date) + hours(h) + minutes(mi) +
                                                 seconds(sec));
}

}  // namespace hilo::services::answers
