#include "sim/BackendControl.h"

#include <utility>

namespace hilo::sim {

namespace {

constexpr std::array<const char*, kBackendOps> kNames = {
    "loginWithDeviceId", "loginWithEmail",   "registerUser", "getPlayerInfo", "getInventory",
    "addCurrency",       "subtractCurrency", "purchaseItem", "getServerTime", "getTitleSettings"};

}  // namespace

std::optional<BackendOp> parseBackendOp(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<BackendOp>(i);
  return std::nullopt;
}

const char* backendOpName(BackendOp op) {
  return kNames[static_cast<std::size_t>(op)];
}

void BackendControl::fail(BackendOp op, int count) {
  at(op).failing = count;
}

std::vector<std::function<void()>> BackendControl::release(BackendOp op) {
  State& s = at(op);
  s.held = false;
  return std::exchange(s.waiting, {});
}

bool BackendControl::record(BackendOp op, std::vector<std::string> args) {
  State& s = at(op);
  ++s.calls;
  s.last = std::move(args);
  if (s.failing == kAlways) return true;
  if (s.failing == 0) return false;
  --s.failing;
  return true;
}

void BackendControl::answer(BackendOp op, std::function<void()> deliver,
                            const std::function<void(std::function<void()>)>& send) {
  State& s = at(op);
  if (s.held) {
    s.waiting.push_back(std::move(deliver));
    return;
  }
  if (send) send(std::move(deliver));
}

}  // namespace hilo::sim
