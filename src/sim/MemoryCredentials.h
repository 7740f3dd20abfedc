// The simulated protected credential storage: secrets in memory, for one simulated install.
// Nothing here reaches the event log, so no secret can appear in a trace.
#pragma once

#include <map>
#include <string>

#include "platform/Credentials.h"

namespace hilo::sim {

class MemoryCredentials : public platform::Credentials {
 public:
  std::optional<std::string> load(std::string_view name) const override {
    auto it = secrets_.find(name);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  bool save(std::string_view name, std::string_view secret) override {
    secrets_.insert_or_assign(std::string(name), std::string(secret));
    return true;
  }
  bool remove(std::string_view name) override {
    if (auto it = secrets_.find(name); it != secrets_.end()) secrets_.erase(it);
    return true;
  }

 private:
  std::map<std::string, std::string, std::less<>> secrets_;
};

}  // namespace hilo::sim
