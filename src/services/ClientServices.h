// The one wiring of the client's services for every host (the desktop, the browser, hilo-sim):
// a host hands in what differs (its store, HTTP worker, backend client, ad network, device,
// clock, credentials, log); the rest, and every sender of the outbox, is made here the same way
// for all, so a host cannot leave a kept change without its sender.
#pragma once

#include <functional>
#include <string>

#include "platform/Services.h"
#include "services/JsonReader.h"
#include "services/StoreOutbox.h"

namespace hilo::platform {
class Http;
}

namespace hilo::services {

// What each host brings: every member must be given (a reference cannot be left out).
struct HostServices {
  platform::Store& store;
  platform::Log& log;
  platform::Clock& clock;
  platform::Device& device;
  platform::Http& http;
  platform::Backend& backend;
  platform::Ads& ads;
  platform::Credentials& credentials;
  // The player's session for the outbox's form posts (empty before a login answered).
  std::function<std::string()> session;
  // Runs after a kept request was written to the store: a host whose store is not durable at
  // once (the browser's, copied to IndexedDB) saves it now.
  std::function<void()> persist = {};
};

class ClientServices {
 public:
  explicit ClientServices(HostServices host);
  ClientServices(const ClientServices&) = delete;
  ClientServices& operator=(const ClientServices&) = delete;

  // What the engine is built over; every slot is set.
  platform::Services& services() { return services_; }
  StoreOutbox& outbox() { return outbox_; }

 private:
  JsonReader json_;
  StoreOutbox outbox_;
  platform::Services services_;
};

}  // namespace hilo::services
