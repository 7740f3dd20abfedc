// Guards answers of asynchronous calls: a caller owns a Lifetime and hands its token to each
// call; an answer that arrives after the Lifetime is gone is dropped, so it never reaches a
// controller that was destroyed meanwhile.
#pragma once

#include <memory>
#include <utility>

namespace hilo::platform {

// Expired once its Lifetime is destroyed; an empty token is always expired.
using LifetimeToken = std::weak_ptr<const void>;

class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<char>()) {}
  // Copies would share one life; each owner needs its own.
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  LifetimeToken token() const { return alive_; }
  // Drops every answer still on its way to calls made so far.
  void renew() { alive_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<const void> alive_;
};

// Wraps a handler so that it runs only while `owner` is alive (checked when it is called).
template <class F>
auto guarded(LifetimeToken owner, F handler) {
  return [owner = std::move(owner), handler = std::move(handler)](auto&&... args) {
    if (!owner.expired() && handler) handler(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace hilo::platform
