// Every service the controllers reach, handed to the engine by the app that runs the game.
// Services of later features stay null until they exist; controllers check before use.
#pragma once

namespace hilo::platform {

class Store;
class Log;
class Clock;
class Device;

struct Services {
  Store* store = nullptr;
  Log* log = nullptr;
  Clock* clock = nullptr;
  Device* device = nullptr;
};

}  // namespace hilo::platform
