// Guards answers of asynchronous calls: a caller owns a Lifetime and hands its token to each
// call; an answer that arrives after the Lifetime is gone is dropped, so it never reaches a
// controller that was destroyed meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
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

 private:
  std::shared_ptr<const void> alive_;
};

namespace detail {
template <class F>
struct IsFunction : std::false_type {};
template <class S>
struct IsFunction<std::function<S>> : std::true_type {};
}  // namespace detail

// Wraps a handler so that it runs only while `owner` is alive (checked when it is called); an
// empty std::function is never called.
template <class F>
auto guarded(LifetimeToken owner, F handler) {
  return [owner = std::move(owner), handler = std::move(handler)](auto&&... args) {
    if (owner.expired()) return;
    if constexpr (detail::IsFunction<F>::value)
      if (!handler) return;
    handler(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace hilo::platform
