/*
 * Checks a text against the fixed list of audit action kinds, and turns an operator into one
 * printable name.
 */
#include "server/storage/audit.h"

#include <array>

namespace hilo::server {

bool isAuditAction(std::string_view action) {
  using namespace audit_action;
  // A constant added to audit_action must be listed here too, or isAuditAction() answers false for
  // it.
  constexpr std::array<std::string_view, 8> kAll = {
      kApprove, kReject, kMarkPaid, kBan, kUnban, kMaintenance, kTitleSetting, kSetBalance};
  for (const auto known : kAll)
    if (action == known) return true;
  return false;
}

std::string operatorName(const Operator& by) {
  if (by.kind.empty()) return "server";
  return by.id.empty() ? by.kind : by.kind + ":" + by.id;
}

}  // namespace hilo::server
