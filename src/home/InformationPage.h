// What every information page of the help scene shares: its one field, the page itself, and one
// close handler, named by each page's controller, that hides it.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class InformationPage : public engine::Behaviour {
 public:
  engine::GameObject* page = nullptr;

  void close();

 protected:
  explicit InformationPage(std::string closeHandler) : closeHandler_(std::move(closeHandler)) {}
  void describe(engine::FieldTable& f) override;

 private:
  std::string closeHandler_;
};

}  // namespace hilo::game
