// Looks up the player's country by IP geolocation when its scene starts and holds the answer
// for the offers and the payment forms. Empty texts mean no value yet.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class IpAddressLocater : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(IpAddressLocater)

  void start() override;

  std::string JsonDataString;
  std::string OriginalJsonSite;  // configured
  std::string userCountry;
  std::string userCountryCode;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task GetUserCountryFromIpAddress();
};

}  // namespace hilo::game
