// libFuzzer target: arbitrary bodies sent to every route, with and without a session
// and the admin token. Any crash, sanitizer report or malformed answer is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api/router.h"
#include "server/domain/secrets.h"
#include "server/storage/memory_storage.h"

using namespace hilo::server;

namespace {

struct Rig {
  Rig() : backend(storage, titles, clock, options()), router(backend, routerOptions()) {
    auto login = backend.loginWithDevice({"HILO", "fuzz-device", true});
    token = login.value().session;
    playerId = login.value().playerId;
  }
  static BackendOptions options() {
    BackendOptions o;
    o.passwordCost = PasswordCost::Minimum;
    o.sessionTtlSeconds = 0;
    return o;
  }
  static RouterOptions routerOptions() {
    RouterOptions o;
    o.loginsPerMinute = 0;
    o.adminTokenHash = hashToken("fuzz-admin-token-0123");
    return o;
  }
  MemoryStorage storage;
  TitleRegistry titles;
  ManualClock clock{1767225600};
  Backend backend;
  Router router;
  std::string token;
  std::string playerId;
};

const char* const kRoutes[][2] = {
    {"POST", "/v1/login/device"},
    {"POST", "/v1/login/email"},
    {"POST", "/v1/register"},
    {"POST", "/v1/player-info"},
    {"POST", "/v1/inventory"},
    {"POST", "/v1/currency/add"},
    {"POST", "/v1/currency/subtract"},
    {"POST", "/v1/purchase"},
    {"GET", "/v1/time"},
    {"GET", "/v1/title-settings"},
    {"POST", "/PaypalPayout.php"},
    {"POST", "/PaytmPayout.php"},
    {"GET", "/geo"},
    {"GET", "/healthz"},
    {"GET", "/admin/v1/players"},
    {"POST", "/admin/v1/balances"},
    {"POST", "/admin/v1/grant"},
    {"POST", "/admin/v1/ledger"},
    {"POST", "/admin/v1/payouts"},
    {"POST", "/admin/v1/payouts/mark"},
    {"POST", "/admin/v1/payouts/approve"},
    {"POST", "/admin/v1/payouts/reject"},
    {"POST", "/admin/v1/payouts/summary"},
    {"POST", "/admin/v1/title-settings"},
    {"POST", "/nowhere"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 2) return 0;
  const auto& route = kRoutes[data[0] % (sizeof kRoutes / sizeof kRoutes[0])];
  HttpRequest request;
  request.method = route[0];
  request.target = route[1];
  if (data[1] & 1) request.authorization = "Bearer " + rig.token;
  if (data[1] & 2) request.authorization = "Bearer fuzz-admin-token-0123";
  request.remoteAddress = (data[1] & 4) ? "::1" : "203.0.113.7";
  // Mostly on the listener the route belongs to, sometimes on the other.
  request.console = (request.target.rfind("/admin", 0) == 0) != ((data[1] & 8) != 0);
  request.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  // Let inputs name the fuzzing player, so Forbidden is not the only answer.
  const auto mark = request.body.find("@ME@");
  if (mark != std::string::npos) request.body.replace(mark, 4, rig.playerId);

  const HttpResponse response = rig.router.handle(request);
  if (response.status < 200 || response.status > 599) std::abort();
  if (response.contentType == "application/json") {
    const auto parsed = nlohmann::json::parse(response.body, nullptr, false);
    if (!parsed.is_object()) std::abort();
    if (response.status != 200 && !parsed.contains("error")) std::abort();
  }
  return 0;
}
