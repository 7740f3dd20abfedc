/*
 * Builds titles, either the built-in one or those in a JSON text, and looks them up by id.
 * parseTitles takes each object through parseTitle, which stops at the first fault, so one bad
 * title fails the whole text. Currencies are read first because catalog prices and debits are
 * checked against them. Built-in items get their payout from their name through derivePayout; JSON
 * items do so only when they state none. TitleRegistry keeps titles by id and starts out with the
 * default one.
 */
#include "server/domain/title.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hilo::server {

bool Title::hasCurrency(std::string_view code) const {
  return currencies.find(std::string(code)) != currencies.end();
}

// The pointer leads into the catalog: null for an unknown id, and good only while this title and
// that entry live.
const CatalogItem* Title::item(std::string_view itemId) const {
  auto it = catalog.find(std::string(itemId));
  return it == catalog.end() ? nullptr : &it->second;
}

void derivePayout(CatalogItem& item) {
  // "N USD For Tier T Countries", N a whole number of dollars and T one digit from 1 to 4.
  const std::string_view id = item.itemId;
  constexpr std::string_view kMid = " USD For Tier ";
  constexpr std::string_view kEnd = " Countries";
  const auto mid = id.find(kMid);
  // One to six characters may stand before kMid, which keeps 50 * N within an int: 999999 gives
  // 49999950.
  if (mid == 0 || mid == std::string_view::npos || mid > 6) return;
  const std::string_view usd = id.substr(0, mid);
  const std::string_view rest = id.substr(mid + kMid.size());
  // The exact length guarantees that rest[0] exists and that nothing follows the ending.
  if (rest.size() != 1 + kEnd.size() || rest.substr(1) != kEnd) return;
  if (rest[0] < '1' || rest[0] > '4') return;
  // Refusing a leading zero also refuses an amount of 0.
  if (usd.find_first_not_of("0123456789") != std::string_view::npos || usd[0] == '0') return;
  // "3 USD For Tier 2 Countries" gives tier 2, paypal "3" and paytm "150". Nothing is set before
  // this point, so a name that fails a check leaves the item untouched.
  item.tier = rest[0] - '0';
  item.payoutAmounts = {{"paypal", std::string(usd)},
                        {"paytm", std::to_string(50 * std::stoi(std::string(usd)))}};
}

Title defaultTitle() {
  Title t;
  t.id = "HILO";
  t.currencies = {{"CO", 0}, {"ST", 10}, {"CP", 0}, {"RP", 0},
                  {"SO", 0}, {"AO", 0},  {"NU", 0}, {"CT", 0}};
  // Rows: 1, 3 and 5 USD; columns: tiers 1 to 4.
  const int usd[3] = {1, 3, 5};
  const std::int32_t prices[3][4] = {
      {2000, 2500, 4000, 4500}, {5500, 7000, 11500, 13000}, {9000, 11500, 19000, 21500}};
  for (int row = 0; row < 3; ++row) {
    for (int tier = 1; tier <= 4; ++tier) {
      CatalogItem item;
      // The name must have the form derivePayout reads, as tier and amounts come from it. Row 1
      // with tier 3 makes "3 USD For Tier 3 Countries" at 11500 CO.
      item.itemId =
          std::to_string(usd[row]) + " USD For Tier " + std::to_string(tier) + " Countries";
      item.price = prices[row][tier - 1];
      item.currency = "CO";
      derivePayout(item);
      t.catalog[item.itemId] = item;
    }
  }
  return t;
}

namespace {

using nlohmann::json;

bool isInt32(const json& v) {
  if (!v.is_number_integer()) return false;
  // An unsigned value over 2^63 - 1 would turn negative as int64 and could pass the range check,
  // so it is compared unsigned.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<int32_t>::max();
  auto n = v.get<std::int64_t>();
  return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

// On false the item may be half filled; parseTitle then gives up the whole title. An empty
// "amounts" object passes, and provider names are not checked.
bool readPayout(const json& j, CatalogItem& item) {
  if (!j.is_object() || !j.contains("tier") || !j["tier"].is_number_integer() ||
      !j.contains("amounts") || !j["amounts"].is_object())
    return false;
  // Read as 64 bits so that 4294967298 is refused rather than cut down to 2.
  const auto tier = j["tier"].get<std::int64_t>();
  if (tier < 1 || tier > 4) return false;
  item.tier = static_cast<int>(tier);
  for (const auto& [provider, amount] : j["amounts"].items()) {
    if (!amount.is_string() || amount.get<std::string>().empty()) return false;
    item.payoutAmounts[provider] = amount.get<std::string>();
  }
  return true;
}

Result<Title> parseTitle(const json& j) {
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string() ||
      j["id"].get<std::string>().empty())
    return fail(ErrorCode::InvalidRequest, "a title needs a non-empty text \"id\"");
  Title t;
  t.id = j["id"].get<std::string>();
  if (!j.contains("currencies") || !j["currencies"].is_object())
    return fail(ErrorCode::InvalidRequest, "title " + t.id + ": \"currencies\" must be an object");
  for (const auto& [code, opening] : j["currencies"].items()) {
    // Negative opening balances pass; a number written with a fraction, even 1.0, does not.
    if (code.empty() || !isInt32(opening))
      return fail(ErrorCode::InvalidRequest, "title " + t.id + ": currency " + code +
                                                 " needs a 32-bit integer opening balance");
    t.currencies[code] = opening.get<std::int32_t>();
  }
  if (j.contains("catalog")) {
    if (!j["catalog"].is_array())
      return fail(ErrorCode::InvalidRequest, "title " + t.id + ": \"catalog\" must be an array");
    for (const auto& entry : j["catalog"]) {
      if (!entry.is_object() || !entry.contains("item_id") || !entry["item_id"].is_string() ||
          !entry.contains("price") || !isInt32(entry["price"]) || entry["price"].get<int>() < 0 ||
          !entry.contains("currency") || !entry["currency"].is_string())
        return fail(ErrorCode::InvalidRequest,
                    "title " + t.id + ": catalog items need item_id, price >= 0 and currency");
      CatalogItem item;
      item.itemId = entry["item_id"].get<std::string>();
      item.price = entry["price"].get<std::int32_t>();
      item.currency = entry["currency"].get<std::string>();
      if (!t.hasCurrency(item.currency))
        return fail(ErrorCode::InvalidRequest, "title " + t.id + ": item " + item.itemId +
                                                   " is priced in an unknown currency");
      if (entry.contains("payout")) {
        if (!readPayout(entry["payout"], item))
          return fail(ErrorCode::InvalidRequest,
                      "title " + t.id + ": item " + item.itemId +
                          " needs \"payout\": {\"tier\": 1 to 4, \"amounts\": {PROVIDER: TEXT}}");
      } else {
        derivePayout(item);
      }
      // A repeated item_id replaces the earlier item.
      t.catalog[item.itemId] = item;
    }
  }
  if (j.contains("earning")) {
    auto rules = parseEarningRules(j["earning"]);
    if (!rules)
      return fail(ErrorCode::InvalidRequest, "title " + t.id + ": " + rules.error().message);
    t.earning = std::move(rules).value();
  }
  if (j.contains("debits")) {
    if (!j["debits"].is_array())
      return fail(ErrorCode::InvalidRequest, "title " + t.id + ": \"debits\" must be a list");
    // The list replaces the default codes instead of adding to them; an empty one leaves nothing
    // to debit under the rules.
    t.debits.clear();
    for (const auto& code : j["debits"]) {
      if (!code.is_string() || !t.hasCurrency(code.get<std::string>()))
        return fail(ErrorCode::InvalidRequest,
                    "title " + t.id + ": \"debits\" must list currencies of the title");
      t.debits.insert(code.get<std::string>());
    }
  }
  if (j.contains("review_account_age_seconds")) {
    const auto& v = j["review_account_age_seconds"];
    // An unsigned number past 2^63 - 1 turns negative in this conversion and is refused too.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
      return fail(
          ErrorCode::InvalidRequest,
          "title " + t.id + ": \"review_account_age_seconds\" must be a whole number of 0 or more");
    t.reviewAccountAgeSeconds = v.get<std::int64_t>();
  }
  if (j.contains("accounts_per_address_per_hour")) {
    const auto& v = j["accounts_per_address_per_hour"];
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
      return fail(ErrorCode::InvalidRequest, "title " + t.id +
                                                 ": \"accounts_per_address_per_hour\" must be a "
                                                 "whole number of 0 or more");
    t.accountsPerAddressPerHour = v.get<std::int64_t>();
  }
  if (j.contains("review_sharing")) {
    if (!j["review_sharing"].is_boolean())
      return fail(ErrorCode::InvalidRequest,
                  "title " + t.id + ": \"review_sharing\" must be true or false");
    t.reviewSharing = j["review_sharing"].get<bool>();
  }
  if (j.contains("country_tiers")) {
    auto tiers = CountryTiers::parse(j["country_tiers"]);
    if (!tiers)
      return fail(ErrorCode::InvalidRequest, "title " + t.id + ": " + tiers.error().message);
    t.countryTiers = std::move(tiers).value();
  }
  return t;
}

}  // namespace

Result<std::map<std::string, Title>> parseTitles(std::string_view text) {
  // The false turns exceptions off: bad text comes back as a discarded value.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return fail(ErrorCode::InvalidRequest, "title file is not JSON");
  std::map<std::string, Title> out;
  // A single title is wrapped in an array so that both forms take the same loop. An empty array
  // gives an empty map.
  json list = j.is_array() ? j : json::array({j});
  for (const auto& entry : list) {
    auto title = parseTitle(entry);
    if (!title) return title.error();
    // The id first: the right side of `=` is evaluated, and moved from, before the left.
    const std::string id = title->id;
    out[id] = std::move(title).value();
  }
  return out;
}

Result<std::map<std::string, Title>> loadTitleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(ErrorCode::InvalidRequest, "cannot read title file " + path);
  std::ostringstream text;
  // An empty file leaves the text empty, which parseTitles refuses as not JSON.
  text << in.rdbuf();
  return parseTitles(text.str());
}

TitleRegistry::TitleRegistry() {
  add(defaultTitle());
}

// Replacing a title assigns into its existing map node: pointers from find stay valid but then
// show the new title. Add titles before threads share the registry, as nothing here locks.
void TitleRegistry::add(Title title) {
  std::string id = title.id;
  titles_[id] = std::move(title);
}

const Title* TitleRegistry::find(std::string_view id) const {
  auto it = titles_.find(id);
  return it == titles_.end() ? nullptr : &it->second;
}

}  // namespace hilo::server
