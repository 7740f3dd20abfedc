// Settles the player's country tier (1 to 4) once: from the store, else from the account's "CT"
// balance, else from the country (network code, falling back on IP geolocation) through the
// four tier lists; then keeps it in the store and in "CT".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "platform/Backend.h"

namespace hilo::game {

class UserCountryTierFinderScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(UserCountryTierFinderScript)

  UserCountryTierFinderScript();

  void start() override;

  void CheckUserCountryTierOnStart();
  void RetrieveUserCountrTierInfoFromPlayfabDatabase();
  void GetUserCountryFromSimCardNetwork();
  void UserCountryTierFinderFunction();
  void SaveUserCountrTierInfoInPlayfabDatabase();

  // The tier of a country code: the first of lists 1 to 3 that holds it exactly, else 4.
  int tierOf(std::string_view code) const;

  int GetUserCountryTierFromPlayfabServer = 0;
  std::string getUserCountryFromSimCardNetwork;
  std::string getUserCountryFromIpAddress;
  std::string JsonDataString;
  std::string OriginalJsonSite;  // configured
  std::vector<std::string> Tier1Countries, Tier2Countries, Tier3Countries, Tier4Countries;
  int UserCountryTier = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task GetUserCountry();
  engine::Task GetUserCountryFromIpAddress();
  void OnGetUserInventorySuccess(const platform::Balances& balances);
  void OnGetUserInventoryFailure(const platform::BackendError& error);
  void OnAddUserVirtualCurrencyFailure(const platform::BackendError& error);
  void decide(int tier);
};

}  // namespace hilo::game
