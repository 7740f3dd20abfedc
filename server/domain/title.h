// Titles: their currencies with opening balances and their catalogs, built in or from a file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "server/core/result.h"
#include "server/domain/country_tiers.h"
#include "server/domain/earning.h"

namespace hilo::server {

struct CatalogItem {
  std::string itemId;
  std::int32_t price = 0;
  std::string currency;
  // A payout item: the country tier it is priced for (1 to 4; 0: not a payout item) and the
  // amount a payment form of each provider carries for it ("paypal" -> "1", "paytm" -> "50").
  int tier = 0;
  std::map<std::string, std::string> payoutAmounts;
};

// The payout of an item named "N USD For Tier T Countries": tier T, N dollars on the PayPal
// form and 50 * N rupees on the Paytm form, as the game's forms send them. Leaves any other
// name as it is.
void derivePayout(CatalogItem& item);

// A title: its currencies (code -> opening balance) and its catalog (item id -> item).
struct Title {
  std::string id;
  std::map<std::string, std::int32_t> currencies;
  std::map<std::string, CatalogItem> catalog;
  // Applied to credits when the backend's earning rules are on.
  EarningRules earning = defaultEarningRules();
  // The codes the game debits (subtract; CO is spent by purchases too). Under the rules a
  // debit of any other is refused: a count that gates a credit (CT, SO, AO, NU) never falls.
  std::set<std::string, std::less<>> debits = {"CO", "ST", "CP", "RP"};
  // The tier a caller's country is in, for a CT credit under the rules.
  CountryTiers countryTiers;
  // A payout asked for by an account younger than this goes to review.
  std::int64_t reviewAccountAgeSeconds = 86400;
  // A payout of a player sharing a device id or a login address with payout requesters goes
  // to review; off for a title whose players share addresses by design (a test lab, kiosks).
  bool reviewSharing = true;
  // New accounts one address may make in this title: this many at once, then one every
  // 3600 / this seconds; 0: no limit.
  std::int64_t accountsPerAddressPerHour = 60;

  bool hasCurrency(std::string_view code) const;
  const CatalogItem* item(std::string_view itemId) const;
};

// The default title: eight currencies and the twelve payout items priced in CO.
Title defaultTitle();

// Reads one title object ({"id", "currencies", "catalog": [...], "earning": {...}}) or an
// array of them; a title without "earning" takes the default rules. A catalog item may say
// what it pays out ({"payout": {"tier": 2, "amounts": {"paypal": "1", "paytm": "50"}}});
// without that its name decides (derivePayout).
// Fails with InvalidRequest and a message naming the fault.
Result<std::map<std::string, Title>> parseTitles(std::string_view json);
Result<std::map<std::string, Title>> loadTitleFile(const std::string& path);

// The titles a backend serves; HILO is always present. Immutable once built, so
// it is shared by every thread without locks.
class TitleRegistry {
 public:
  TitleRegistry();
  // A title with the id of one already present replaces it.
  void add(Title title);
  const Title* find(std::string_view id) const;
  const std::map<std::string, Title, std::less<>>& all() const { return titles_; }

 private:
  std::map<std::string, Title, std::less<>> titles_;
};

}  // namespace hilo::server
