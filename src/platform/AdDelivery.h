// The delivery rule every ad network keeps: listeners in the order they subscribed; the events a
// call raises arrive in the next frame, in the order raised, each to the listeners subscribed when
// it is delivered (a handler may unsubscribe, or a scene change may).
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Ads.h"

namespace hilo::platform {

class AdDelivery {
 public:
  using Event = std::function<void(AdListener&)>;
  // Queues work for the main thread between frames (the engine's post).
  using Post = std::function<void(std::function<void()>)>;

  void subscribe(AdListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
      listeners_.push_back(&listener);
  }
  void unsubscribe(AdListener& listener) { std::erase(listeners_, &listener); }

  // Nothing is delivered without a `post`.
  void later(const Post& post, std::vector<Event> events) {
    if (!post) return;
    post([this, events = std::move(events)] {
      for (const auto& e : events) {
        const auto now = listeners_;
        for (auto* l : now)
          if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) e(*l);
      }
    });
  }

 private:
  std::vector<AdListener*> listeners_;
};

}  // namespace hilo::platform
