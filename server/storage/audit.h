// The audit trail: every operator action, kept in the same transaction as the change it made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/core/clock.h"

namespace hilo::server {

// Who acted: the console (a session, named by the start of its id's hash), a bearer of the
// admin token, or the command line on the server host; and from which address.
struct Operator {
  std::string kind;  // "console", "admin_token", "command_line"; empty: the server itself
  std::string id;
  std::string address;
};

namespace audit_action {
inline constexpr const char* kApprove = "approve";
inline constexpr const char* kReject = "reject";
inline constexpr const char* kMarkPaid = "mark_paid";
inline constexpr const char* kBan = "ban";
inline constexpr const char* kUnban = "unban";
inline constexpr const char* kMaintenance = "maintenance";
inline constexpr const char* kTitleSetting = "title_setting";
inline constexpr const char* kSetBalance = "set_balance";
}  // namespace audit_action

// Whether `action` names one of the audit_action kinds.
bool isAuditAction(std::string_view action);

struct AuditEntry {
  std::int64_t id = 0;
  UnixSeconds time = 0;
  Operator by;
  std::string action;
  std::string playerId;  // the player the action concerns; empty for title settings
  std::string target;    // payout id, player id, TITLE/KEY, or PLAYER/CODE
  std::string before;    // filled by the store, read in the action's own transaction
  std::string after;
};

// Newest first: entries with ids below `before` (0: from the newest), of one player and one
// action when given.
struct AuditFilter {
  std::string playerId;
  std::string action;
  std::int64_t before = 0;
  std::int64_t limit = 50;
};

// "console:1a2b3c4d", "admin_token", "command_line".
std::string operatorName(const Operator& by);

}  // namespace hilo::server
