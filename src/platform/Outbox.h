// Requests that must reach their endpoint once, whatever happens to the connection or the app:
// each is written to the persistent store with an idempotency key before it is first sent, and
// sent again with the same key until its sender reports it delivered; then it is removed. The
// receiving end answers a repeated key with its first answer and changes nothing, so a request
// whose answer was lost may safely go again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"

namespace hilo::platform {

// The kinds of kept request the client makes; the outbox has a sender for each.
inline constexpr const char* kFormRequest = "form";        // a payout request's form post
inline constexpr const char* kBalanceRequest = "balance";  // a keyed balance change

struct KeptRequest {
  std::string key;     // the idempotency key, the same on every send
  std::string kind;    // names the sender, e.g. "form"
  std::string target;  // what the sender sends to (an address, an operation)
  FormFields fields;   // the request's content, in order
};

class Outbox {
 public:
  virtual ~Outbox() = default;
  // Writes the request under a fresh key (durable when this returns), sends it and returns the
  // key. A kind it has no sender for is refused: nothing is written and the key is empty.
  virtual std::string keep(std::string kind, std::string target, FormFields fields) = 0;
  // A fresh key for a request its caller sends itself; nothing is written yet (the common case,
  // an answered call, costs no store write). Empty, as keep(), for a kind without a sender.
  virtual std::string hold(std::string kind, std::string target, FormFields fields) = 0;
  // The caller's send of a held request ended: a delivered one is forgotten, any other is
  // written to the store (durable when this returns) for resend().
  virtual void release(std::string_view key, bool delivered) = 0;
  // A kept request that reached its end, and what the end answered (a balance change answers
  // "code" and "balance", the balance after it).
  using Delivered = std::function<void(const KeptRequest&, const FormFields& answer)>;
  // Sends every kept request that is not on its way already; `delivered` hears of each that
  // arrives, on the main thread.
  virtual void resend(Delivered delivered) = 0;
  void resend() { resend({}); }
  // Whether the request of that key still waits to be delivered.
  virtual bool holds(std::string_view key) const = 0;
  virtual std::vector<KeptRequest> kept() const = 0;
};

}  // namespace hilo::platform
