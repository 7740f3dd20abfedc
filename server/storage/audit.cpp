#include "server/storage/audit.h"

namespace hilo::server {

std::string operatorName(const Operator& by) {
  if (by.kind.empty()) return "server";
  return by.id.empty() ? by.kind : by.kind + ":" + by.id;
}

}  // namespace hilo::server
