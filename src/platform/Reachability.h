// How the device reaches the network, as the connection watch reads it.
#pragma once

namespace hilo::platform {

enum class Reachability { None, Mobile, Local };

}  // namespace hilo::platform
