// What the signed calls of outside parties (ad network, install partners) share once their
// signature holds: their fields, their time window and the player they name.
#pragma once

#include <map>
#include <string>

#include "server/core/clock.h"
#include "server/core/result.h"
#include "server/storage/storage.h"

namespace hilo::server {

// A field's value; null when it is missing or empty.
const std::string* signedField(const std::map<std::string, std::string>& fields, const char* name);

// Forbidden when `timestamp` (Unix seconds) is older than `windowSeconds` or more than five
// minutes ahead of `clock`; InvalidRequest when it or `user` (a player id) is malformed;
// AccountNotFound when no player has that id. `what` names the call in the messages.
Result<Done> checkTimeAndPlayer(Storage& storage, const Clock& clock, std::int64_t windowSeconds,
                                const std::string& timestamp, const std::string& user,
                                const std::string& what);

}  // namespace hilo::server
