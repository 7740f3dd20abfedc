/*
 * Decides the fate of each simulated backend call and routes its answer, using one State per
 * operation. A call first goes through `record`, which counts it and spends a pending fault;
 * `answer` then either sends the reply on or queues it. `release` ends the hold and hands the
 * queue to the caller, who has to deliver it.
 */
#include "sim/BackendControl.h"

#include <utility>

namespace hilo::sim {

namespace {

// The order must match BackendOp, because both lookups below cast between the enumerator and the
// index.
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

void BackendControl::unreachable(BackendOp op, int count) {
  at(op).unreachable = count;
}

namespace {

// Takes one of the calls left to `count`; false when there are none.
bool take(int& count) {
  // Tested first because kAlways is -1: it must neither be decremented nor run out.
  if (count == BackendControl::kAlways) return true;
  if (count == 0) return false;
  --count;
  return true;
}

}  // namespace

BackendControl::Fate BackendControl::record(BackendOp op, std::vector<std::string> args) {
  State& s = at(op);
  ++s.calls;
  s.last = std::move(args);
  // With one unreachable and one failing call pending, three calls give Unreachable, Failed,
  // Answered: the early return leaves `failing` unspent.
  if (take(s.unreachable)) return Fate::Unreachable;
  if (take(s.failing)) return Fate::Failed;
  return Fate::Answered;
}

void BackendControl::answer(BackendOp op, std::function<void()> deliver,
                            const std::function<void(std::function<void()>)>& send) {
  State& s = at(op);
  if (s.held) {
    s.waiting.push_back(std::move(deliver));
    return;
  }
  // With an empty `send` the answer is dropped.
  if (send) send(std::move(deliver));
}

}  // namespace hilo::sim
