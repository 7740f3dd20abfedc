// The outbox over the persistent store: every kept request lives in one store value (a JSON list
// under "KeptRequests"), rewritten on each change, so a request survives a closed app or a lost
// connection. Senders are chosen by the request's kind.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/Backend.h"
#include "platform/Lifetime.h"
#include "platform/Log.h"
#include "platform/Outbox.h"
#include "platform/Store.h"

namespace hilo::services {

class StoreOutbox : public platform::Outbox {
 public:
  static constexpr const char* kStoreKey = "KeptRequests";

  // Tells whether the request reached its end, with what the end answered; runs on the main
  // thread.
  using Sent = std::function<void(bool delivered, const platform::FormFields& answer)>;
  using Sender = std::function<void(const platform::KeptRequest&, Sent)>;

  // `log`, when given, hears of refused requests.
  explicit StoreOutbox(platform::Store& store, platform::Log* log = nullptr)
      : store_(store), log_(log) {}

  void setSender(std::string kind, Sender sender) { senders_[std::move(kind)] = std::move(sender); }
  bool sends(std::string_view kind) const { return senders_.count(kind) != 0; }
  // Runs after each write of the kept requests to the store.
  std::function<void()> onWritten;
  // A new run of the app: answers of earlier sends no longer arrive.
  void forgetInFlight();

  std::string keep(std::string kind, std::string target, platform::FormFields fields) override;
  std::string hold(std::string kind, std::string target, platform::FormFields fields) override;
  void release(std::string_view key, bool delivered) override;
  using platform::Outbox::resend;
  void resend(Delivered delivered) override;
  bool holds(std::string_view key) const override;
  std::vector<platform::KeptRequest> kept() const override;

 private:
  void send(const platform::KeptRequest& request, Delivered delivered = {});
  bool accepts(std::string_view kind) const;
  platform::KeptRequest write(std::string kind, std::string target, platform::FormFields fields);
  void save(const std::vector<platform::KeptRequest>& requests);

  platform::Store& store_;
  platform::Log* log_;
  std::map<std::string, Sender, std::less<>> senders_;
  std::set<std::string, std::less<>> inFlight_;
  std::map<std::string, platform::KeptRequest, std::less<>> held_;  // sent by their callers
  std::uint64_t run_ = 0;
  platform::Lifetime lifetime_;
};

// A fresh idempotency key: 32 random hex digits.
std::string newIdempotencyKey();

// Sends "balance" requests (target "currency", fields "code" and a signed "amount") through the
// backend with their key. Delivered once the backend answered at all: an error answer is the
// change's answer too; only a call that got none ("ConnectionFailed") goes again. A balance the
// backend returned is the answer's "code" and "balance".
StoreOutbox::Sender balanceSender(platform::Backend& backend);

// Sends "form" requests: a URL-encoded post of the fields to the target, with the key as
// Idempotency-Key and the player's session, when there is one, as a bearer token. Delivered when
// the endpoint answers 2xx.
StoreOutbox::Sender formSender(platform::Http& http, std::function<std::string()> session);

}  // namespace hilo::services
