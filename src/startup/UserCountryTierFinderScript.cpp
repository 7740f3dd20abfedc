/*
 * Works out the tier in stages, each reached only when the one before gave no value from 1 to 4:
 * the local store, the account's inventory, then the country code. The last stage is a task that
 * waits for the IP lookup, reads the network's country, picks one of the two codes and hands its
 * tier to decide(), which writes the store and adds to the account's balance. A failed inventory
 * request ends the attempt with a warning and saves nothing, so the next start asks again.
 */
#include "startup/UserCountryTierFinderScript.h"

#include <algorithm>

#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/Currency.h"
#include "shared/StoreKeys.h"
#include "startup/Connectivity.h"
#include "startup/Geolocation.h"

namespace hilo::game {

namespace {

// Zero, which stands for a missing balance, is outside the range and so counts as undecided.
bool isTier(int tier) {
  return tier >= 1 && tier <= 4;
}

// Changes only ASCII a to z, whatever the locale; other bytes pass through as they are.
std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  });
  return text;
}

}  // namespace

// The entries are upper case because tierOf() compares exactly: a lower-case entry would never
// match a network code, which is upper-cased first.
UserCountryTierFinderScript::UserCountryTierFinderScript()
    : Tier1Countries{"US", "CA", "AU", "UK", "GB"},
      Tier2Countries{"AT", "BE", "CO", "HR", "CZ", "DK", "FI", "FR", "GE", "DE",
                     "IE", "IL", "IT", "KR", "LT", "LU", "MU", "NL", "NZ", "NI",
                     "NO", "PL", "SI", "ES", "SE", "TW", "MK", "SK"},
      Tier3Countries{
          "AL", "AO", "AR", "AM", "AW", "AZ", "BS", "BH", "BD", "BB", "BY", "BZ", "BJ", "BW", "BR",
          "BG", "BF", "BI", "KH", "CM", "CV", "TD", "CL", "KM", "CR", "CY", "DJ", "DO", "EC", "EG",
          "SV", "EE", "ET", "FJ", "GA", "GH", "GR", "GT", "GN", "GW", "GY", "HT", "HN", "HK", "HU",
          "IS", "IN", "ID", "IR", "IQ", "JM", "JP", "JO", "KZ", "KE", "KI", "LV", "LB", "LS", "LR",
          "MW", "MY", "MV", "ML", "MT", "MH", "MR", "MX", "MN", "ME", "MA", "MZ", "NA", "NP", "NE",
          "NG", "OM", "PK", "PW", "PA", "PY", "PE", "PH", "PT", "QA", "RO", "RW", "SN", "RS", "SC",
          "SL", "SG", "SB", "ZA", "SS", "LK", "SR", "SZ", "CH", "TJ", "TH", "TL", "TG", "TO", "TN",
          "TR", "TM", "UG", "UA", "AE", "UY", "UZ", "ZM", "AG", "BO", "BA", "BN", "CN", "CG", "CD",
          "CI", "CW", "GM", "LA", "MO", "FM", "MD", "RU", "LC", "VC", "TZ", "TT", "VE", "VN"},
      Tier4Countries{"DZ", "CF", "CU", "GQ", "ER", "IR", "KP", "KW", "LY",
                     "MG", "PG", "SA", "SO", "SD", "SY", "YE", "ZW"} {}

void UserCountryTierFinderScript::start() {
  CheckUserCountryTierOnStart();
}

void UserCountryTierFinderScript::CheckUserCountryTierOnStart() {
  const int stored = engine().services().store.getInt(keys::kCountryTier);
  // Only 1 to 4 is a tier; anything else in the store is decided afresh.
  if (isTier(stored)) {
    UserCountryTier = stored;
    return;
  }
  RetrieveUserCountrTierInfoFromPlayfabDatabase();
}

void UserCountryTierFinderScript::RetrieveUserCountrTierInfoFromPlayfabDatabase() {
  engine().services().backend.getInventory(
      lifetime(), [this](const platform::Balances& b) { OnGetUserInventorySuccess(b); },
      [this](const platform::BackendError& e) { OnGetUserInventoryFailure(e); });
}

void UserCountryTierFinderScript::OnGetUserInventorySuccess(const platform::Balances& balances) {
  const auto it = balances.find(currency::kCountryTier);
  // An account without this balance reads as 0, which isTier() rejects, so the country decides.
  GetUserCountryTierFromPlayfabServer = it == balances.end() ? 0 : it->second;
  if (!isTier(GetUserCountryTierFromPlayfabServer)) {
    startTask("GetUserCountry", GetUserCountry());
    return;
  }
  // A tier the account already holds is only copied to the store. Going through decide() would add
  // it to the balance again and turn a 3 into a 6.
  UserCountryTier = GetUserCountryTierFromPlayfabServer;
  engine().services().store.setInt(keys::kCountryTier, UserCountryTier);
}

void UserCountryTierFinderScript::OnGetUserInventoryFailure(const platform::BackendError& error) {
  logWarning(*this, "getInventory failed: " + error.code);
}

engine::Task UserCountryTierFinderScript::GetUserCountry() {
  startTask("GetUserCountryFromIpAddress", GetUserCountryFromIpAddress());
  // The lookup is a separate task, so its end has to be awaited: deciding earlier could find the
  // IP code still empty, and an empty code gives tier 4. The wait also ends when the lookup
  // failed.
  co_await engine::until([this] { return !taskRunning("GetUserCountryFromIpAddress"); });
  GetUserCountryFromSimCardNetwork();
  UserCountryTierFinderFunction();
}

engine::Task UserCountryTierFinderScript::GetUserCountryFromIpAddress() {
  const platform::HttpGetResult r = co_await httpGet(*this, OriginalJsonSite);
  // After a failed request the text held before is parsed, so a configured JSON object can still
  // supply a code.
  if (r.error.empty()) JsonDataString = r.body;
  const GeolocationAnswer answer = readGeolocation(engine().services().json, JsonDataString);
  // Overwritten on every lookup: without a code in the answer it becomes empty and does not keep
  // an older one.
  getUserCountryFromIpAddress = answer.countryCode.value_or("");
  if (!answer.parsed)
    logWarning(*this, "UserCountryTierFinderScript: no geolocation answer to read (" +
                          (r.error.empty() ? std::string("not a JSON object") : r.error) +
                          "); the country code from it is empty");
}

void UserCountryTierFinderScript::GetUserCountryFromSimCardNetwork() {
  // A device reporting "us" has to match the entry "US". An empty answer stays empty, which lets
  // the IP code take over.
  getUserCountryFromSimCardNetwork = upperCased(engine().services().device.networkCountry());
}

int UserCountryTierFinderScript::tierOf(std::string_view code) const {
  auto holds = [code](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), code) != list.end();
  };
  if (holds(Tier1Countries)) return 1;
  if (holds(Tier2Countries)) return 2;
  if (holds(Tier3Countries)) return 3;
  // The tier-4 list decides nothing: every other code is tier 4.
  return 4;
}

void UserCountryTierFinderScript::UserCountryTierFinderFunction() {
  // The network's code wins whenever the device reports one.
  const std::string& code = getUserCountryFromSimCardNetwork.empty()
                                ? getUserCountryFromIpAddress
                                : getUserCountryFromSimCardNetwork;
  // With "FR" from the network and "US" from the IP lookup, "FR" is looked up and the tier is 2.
  // With both codes empty no list matches and the tier is 4.
  decide(tierOf(code));
}

// The field must be set before the last call, which takes the amount from UserCountryTier and not
// from a parameter. Once the store holds the tier, later starts stop there and do not add to the
// balance again.
void UserCountryTierFinderScript::decide(int tier) {
  UserCountryTier = tier;
  engine().services().store.setInt(keys::kCountryTier, tier);
  SaveUserCountrTierInfoInPlayfabDatabase();
}

void UserCountryTierFinderScript::SaveUserCountrTierInfoInPlayfabDatabase() {
  // Adds to the balance: it equals the tier only when it was 0.
  engine().services().backend.addCurrency(
      lifetime(), currency::kCountryTier, UserCountryTier, [](const platform::CurrencyResult&) {},
      [this](const platform::BackendError& e) { OnAddUserVirtualCurrencyFailure(e); });
}

void UserCountryTierFinderScript::OnAddUserVirtualCurrencyFailure(
    const platform::BackendError& error) {
  logWarning(*this, "addCurrency CT failed: " + error.code);
}

void UserCountryTierFinderScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, GetUserCountryTierFromPlayfabServer);
  HILO_FIELD(f, getUserCountryFromSimCardNetwork);
  HILO_FIELD(f, getUserCountryFromIpAddress);
  HILO_FIELD(f, JsonDataString);
  HILO_FIELD(f, OriginalJsonSite);
  HILO_FIELD(f, Tier1Countries);
  HILO_FIELD(f, Tier2Countries);
  HILO_FIELD(f, Tier3Countries);
  HILO_FIELD(f, Tier4Countries);
  HILO_FIELD(f, UserCountryTier);
}

}  // namespace hilo::game
