// The desktop's network reachability, as the engine reports it to the connection watch.
#pragma once

#include <string_view>

#include "platform/Reachability.h"

namespace hilo::services {

// Local when an interface other than loopback is up and running with an IP address, else None.
// With `loopbackCounts`, loopback alone is enough: a game whose server runs on this machine
// needs no other network. A desktop has no mobile data.
platform::Reachability readReachability(bool loopbackCounts);

// True for an http(s) URL whose host is localhost, 127.0.0.0/8 or [::1].
bool isLoopbackUrl(std::string_view url);

}  // namespace hilo::services
