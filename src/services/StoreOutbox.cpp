/*
 * Requests wait as one JSON list in the store until an answer settles them. keep() writes a
 * request there and then sends it through the sender of its kind, while hold() leaves it in memory
 * for a caller that sends it itself and reports back through release(). Changes to the list read
 * it whole, edit it and write it back, matching requests by key. inFlight_ marks what is already
 * on its way, so resend() passes over it.
 */
#include "services/StoreOutbox.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

namespace hilo::services {

namespace {

using nlohmann::json;

std::vector<platform::KeptRequest> parse(const std::string& text) {
  std::vector<platform::KeptRequest> out;
  // With exceptions off, unreadable text parses to a discarded value, which is no array, so it
  // counts as an empty list.
  const json list = json::parse(text, nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& item : list) {
    // An entry without a text key could never be matched by an answer or release(), so it is
    // skipped.
    if (!item.is_object() || !item.contains("key") || !item["key"].is_string()) continue;
    platform::KeptRequest r;
    r.key = item["key"].get<std::string>();
    r.kind = item.value("kind", "");
    r.target = item.value("target", "");
    if (item.contains("fields") && item["fields"].is_array())
      for (const auto& f : item["fields"])
        if (f.is_array() && f.size() == 2 && f[0].is_string() && f[1].is_string())
          r.fields.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string newIdempotencyKey() {
  static thread_local std::random_device device;
  std::string key;
  constexpr const char* kHex = "0123456789abcdef";
  // Four 32-bit words give eight digits each, lowest four bits first: 0x1234ABCD becomes
  // "dcba4321".
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = device();
    for (int d = 0; d < 8; ++d, word >>= 4) key += kHex[word & 0xF];
  }
  return key;
}

void StoreOutbox::forgetInFlight() {
  inFlight_.clear();
  ++run_;
}

platform::KeptRequest StoreOutbox::write(std::string kind, std::string target,
                                         platform::FormFields fields) {
  platform::KeptRequest request{newIdempotencyKey(), std::move(kind), std::move(target),
                                std::move(fields)};
  auto all = kept();
  all.push_back(request);
  save(all);
  return request;
}

bool StoreOutbox::accepts(std::string_view kind) const {
  if (sends(kind)) return true;
  // A request no sender would ever deliver is refused now, not kept to wait for good.
  if (log_)
    log_->error("outbox: no sender for \"" + std::string(kind) + "\": the request is not kept");
  return false;
}

std::string StoreOutbox::keep(std::string kind, std::string target, platform::FormFields fields) {
  if (!accepts(kind)) return {};
  const auto request = write(std::move(kind), std::move(target), std::move(fields));
  // Sent only after the write, so a sender that answers at once finds the request in the store and
  // can remove it.
  send(request);
  return request.key;
}

std::string StoreOutbox::hold(std::string kind, std::string target, platform::FormFields fields) {
  if (!accepts(kind)) return {};
  platform::KeptRequest request{newIdempotencyKey(), std::move(kind), std::move(target),
                                std::move(fields)};
  const std::string key = request.key;
  // Until release() reports it undelivered, this request is absent from the store: resend(),
  // holds() and kept() don't see it.
  held_.emplace(key, std::move(request));
  return key;
}

void StoreOutbox::release(std::string_view key, bool delivered) {
  if (auto held = held_.find(key); held != held_.end()) {
    if (!delivered) {
      auto all = kept();
      all.push_back(std::move(held->second));
      save(all);
    }
    held_.erase(held);
    return;
  }
  // Clearing the mark lets the next resend() send an undelivered request again; it is still in the
  // store.
  if (auto it = inFlight_.find(key); it != inFlight_.end()) inFlight_.erase(it);
  if (!delivered) return;
  auto all = kept();
  std::erase_if(all, [&](const auto& r) { return r.key == key; });
  save(all);
}

void StoreOutbox::resend(Delivered delivered) {
  // The loop walks a snapshot, so a sender that answers at once may rewrite the store meanwhile.
  for (const auto& request : kept())
    if (!inFlight_.count(request.key)) send(request, delivered);
}

bool StoreOutbox::holds(std::string_view key) const {
  const auto all = kept();
  return std::any_of(all.begin(), all.end(), [&](const auto& r) { return r.key == key; });
}

std::vector<platform::KeptRequest> StoreOutbox::kept() const {
  return parse(store_.getText(kStoreKey));
}

void StoreOutbox::send(const platform::KeptRequest& request, Delivered delivered) {
  auto sender = senders_.find(request.kind);
  if (sender == senders_.end()) return;  // an older build's kind: kept, never dropped
  // Marked before the sender runs: an immediate answer would otherwise clear the mark first and
  // leave it set for good.
  inFlight_.insert(request.key);
  sender->second(
      request,
      platform::guarded(lifetime_.token(), [this, request, run = run_, told = std::move(delivered)](
                                               bool arrived, const platform::FormFields& answer) {
        // After forgetInFlight() the same key may have been sent again, so an answer from an
        // earlier run leaves that newer mark alone. It still removes the request if it arrived.
        if (run == run_) inFlight_.erase(request.key);
        if (!arrived) return;
        // Read afresh, since other requests may have been added or removed while this one was
        // under way.
        auto all = kept();
        std::erase_if(all, [&](const auto& r) { return r.key == request.key; });
        save(all);
        if (told) told(request, answer);
      }));
}

void StoreOutbox::save(const std::vector<platform::KeptRequest>& requests) {
  if (requests.empty()) {
    store_.remove(kStoreKey);
    if (onWritten) onWritten();
    return;
  }
  json list = json::array();
  for (const auto& r : requests) {
    json fields = json::array();
    // Two plain texts become an array such as ["amount","-25"], the shape parse() expects; order
    // and repeated names survive.
    for (const auto& [name, value] : r.fields) fields.push_back({name, value});
    list.push_back({{"key", r.key}, {"kind", r.kind}, {"target", r.target}, {"fields", fields}});
  }
  store_.setText(kStoreKey, list.dump());
  if (onWritten) onWritten();
}

StoreOutbox::Sender balanceSender(platform::Backend& backend) {
  auto life = std::make_shared<platform::Lifetime>();
  return [&backend, life](const platform::KeptRequest& request, StoreOutbox::Sent sent) {
    std::string code;
    int amount = 0;
    for (const auto& [name, value] : request.fields) {
      // A missing or non-numeric amount counts as 0.
      if (name == "code") code = value;
      if (name == "amount") amount = std::atoi(value.c_str());
    }
    backend.changeCurrencyOnce(
        life->token(), code, amount, request.key,
        [sent, code](const platform::CurrencyResult& r) {
          sent(true, {{"code", code}, {"balance", std::to_string(r.balance)}});
        },
        [sent](const platform::BackendError& e) { sent(e.code != "ConnectionFailed", {}); });
  };
}

StoreOutbox::Sender formSender(platform::Http& http, std::function<std::string()> session) {
  auto life = std::make_shared<platform::Lifetime>();
  return [&http, session = std::move(session), life](const platform::KeptRequest& request,
                                                     StoreOutbox::Sent sent) {
    platform::HttpHeaders headers = {{"Idempotency-Key", request.key}};
    // The session is asked for at each send, so a resent request carries the current token, not
    // the one from when it was kept.
    if (std::string token = session ? session() : std::string(); !token.empty())
      headers.emplace_back("Authorization", "Bearer " + token);
    http.postForm(life->token(), request.target, request.fields, std::move(headers),
                  [sent](const platform::HttpPostResult& r) { sent(r.ok, {}); });
  };
}

}  // namespace hilo::services
