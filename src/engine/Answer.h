// Backend calls as awaitables for delayed tasks:
//
//   auto inventory = co_await engine::answerOf<platform::Balances>(
//       [&](auto ok, auto fail) { backend->getInventory(lifetime(), ok, fail); });
//   if (!inventory.ok()) co_return;  // inventory.error.code names the failure
//
// Take the answer by value: the awaitable is a temporary.
#pragma once

#include <optional>

#include "engine/Task.h"
#include "platform/Backend.h"

namespace hilo::engine {

template <class T>
struct Answer {
  std::optional<T> value;        // set on success
  platform::BackendError error;  // set on failure
  bool ok() const { return value.has_value(); }
};

// Starts a call with handlers that complete the returned awaitable with its answer. An answer
// that arrives after the awaiting task has ended only fills the shared state.
template <class T, class Call>
Pending<Answer<T>> answerOf(Call call) {
  Pending<Answer<T>> pending;
  call(
      [pending](const T& value) mutable {
        pending.complete({value, {}});
      },
      [pending](const platform::BackendError& error) mutable {
        pending.complete({std::nullopt, error});
      });
  return pending;
}

}  // namespace hilo::engine
