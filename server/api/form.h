// Form-encoded request bodies, as the payout forms send them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "server/core/result.h"

namespace hilo::server {

// Decodes an application/x-www-form-urlencoded body ('+' is a space, %XX a byte).
// InvalidRequest for a broken escape or text that is not UTF-8; a repeated name keeps
// its last value.
Result<std::map<std::string, std::string>> parseForm(std::string_view body);

}  // namespace hilo::server
