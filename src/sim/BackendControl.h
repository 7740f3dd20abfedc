// Fault injection and the record of calls of the simulated backend, per operation: the next N
// (or all) calls fail or get no answer, answers are held until released, calls are counted with
// their arguments.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hilo::sim {

enum class BackendOp {
  loginWithDeviceId,
  loginWithEmail,
  registerUser,
  getPlayerInfo,
  getInventory,
  addCurrency,
  subtractCurrency,
  purchaseItem,
  getServerTime,
  getTitleSettings,
};
inline constexpr std::size_t kBackendOps = 10;

std::optional<BackendOp> parseBackendOp(std::string_view name);
const char* backendOpName(BackendOp op);

class BackendControl {
 public:
  static constexpr int kAlways = -1;

  // What becomes of a call.
  enum class Fate { Answered, Failed, Unreachable };

  // The next `count` calls of `op` fail (kAlways: every call from now on; 0: none).
  void fail(BackendOp op, int count);
  // The next `count` calls of `op` never reach the backend, counted as `fail` counts.
  void unreachable(BackendOp op, int count);
  void hold(BackendOp op) { at(op).held = true; }
  // Ends the hold; gives back the held answers, oldest first.
  std::vector<std::function<void()>> release(BackendOp op);

  // Counts a call with its arguments and says what becomes of it. A call that cannot reach the
  // backend leaves its failures for later calls.
  Fate record(BackendOp op, std::vector<std::string> args);
  // Sends an answer on (through `send`), or keeps it while `op` is held.
  void answer(BackendOp op, std::function<void()> deliver,
              const std::function<void(std::function<void()>)>& send);

  int calls(BackendOp op) const { return at(op).calls; }
  // The arguments of the latest call; empty before the first.
  const std::optional<std::vector<std::string>>& last(BackendOp op) const { return at(op).last; }

 private:
  struct State {
    int failing = 0;      // kAlways or the calls left to fail
    int unreachable = 0;  // kAlways or the calls left that get no answer
    bool held = false;
    std::vector<std::function<void()>> waiting;
    int calls = 0;
    std::optional<std::vector<std::string>> last;
  };
  State& at(BackendOp op) { return ops_[static_cast<std::size_t>(op)]; }
  const State& at(BackendOp op) const { return ops_[static_cast<std::size_t>(op)]; }

  std::array<State, kBackendOps> ops_;
};

}  // namespace hilo::sim
