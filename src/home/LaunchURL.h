// Opens a configured web address from the button it sits on.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class LaunchURL : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(LaunchURL)

  void urlLinkOrWeb();

  std::string URL;  // configured

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
