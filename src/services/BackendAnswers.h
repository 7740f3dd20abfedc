// Reads hilo-server's answer bodies into the backend client's results. Each reader gives
// nothing when the body lacks a member or holds one of the wrong type or range.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Backend.h"

namespace hilo::services::answers {

struct Login {
  platform::LoginResult result;
  std::string session;
};

std::optional<Login> login(std::string_view body);
std::optional<platform::PlayerInfo> playerInfo(std::string_view body);
std::optional<platform::Balances> inventory(std::string_view body);
std::optional<platform::CurrencyResult> currency(std::string_view body);
std::optional<platform::PurchaseResult> purchase(std::string_view body);
std::optional<platform::TimePoint> serverTime(std::string_view body);
// {"settings": {key: text, ...}}; a member that is not a text makes the whole answer unreadable.
std::optional<platform::TitleSettings> titleSettings(std::string_view body);
// {"packages": [...]}: the partner apps the server's partners confirmed installed.
std::optional<std::vector<std::string>> partnerApps(std::string_view body);

// The error of a failed answer: its {"error", "message"}, or "InvalidAnswer" naming the status
// when the body is not such an object.
platform::BackendError error(long status, std::string_view body);

// "YYYY-MM-DDTHH:MM:SSZ" (UTC) to a time point; nothing for any other text or an impossible date.
std::optional<platform::TimePoint> parseUtc(std::string_view text);

}  // namespace hilo::services::answers
