// Every service the controllers reach. A host hands the engine the ones it has (`Services`); the
// engine stands a do-nothing one in for each slot left null, so controllers reach them all by
// reference (`ServiceRefs`, from `Engine::services()`) and never check.
#pragma once

namespace hilo::platform {

class Store;
class Log;
class Clock;
class Device;
class Http;
class Json;
class Backend;
class Ads;
class Credentials;
class Outbox;

// The host's wiring: a slot may be set or cleared at any time, also after the engine is built.
struct Services {
  Store* store = nullptr;
  Log* log = nullptr;
  Clock* clock = nullptr;
  Device* device = nullptr;
  Http* http = nullptr;
  Json* json = nullptr;
  Backend* backend = nullptr;
  Ads* ads = nullptr;
  Credentials* credentials = nullptr;
  Outbox* outbox = nullptr;  // requests kept until delivered
};

// What a controller reaches: every service, present.
struct ServiceRefs {
  Store& store;
  Log& log;
  Clock& clock;
  Device& device;
  Http& http;
  Json& json;
  Backend& backend;
  Ads& ads;
  Credentials& credentials;
  Outbox& outbox;
};

}  // namespace hilo::platform
