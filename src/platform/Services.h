// Every service the controllers reach, handed to the engine by the app that runs the game.
// Services of later features stay null until they exist; controllers check before use.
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
};

}  // namespace hilo::platform
