// The ad networks' delivery rule: events of a call arrive at the next post run, in the order
// raised, each to the listeners subscribed at that moment, in subscription order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AdDelivery.h"

namespace hilo::platform {
namespace {

std::vector<std::string> heard;

struct Named : AdListener {
  explicit Named(std::string n) : name(std::move(n)) {}
  std::string name;
  AdDelivery* leaveOnClose = nullptr;
  void OnAdDidDisplay(const AdEvent& e) override {
    heard.push_back(name + " shown " + e.placement);
  }
  void OnAdClosed(const AdEvent& e) override {
    heard.push_back(name + " closed " + e.placement);
    if (leaveOnClose) leaveOnClose->unsubscribe(*this);
  }
};

TEST(AdDelivery, NextFrameInOrderToWhoeverIsSubscribedThen) {
  heard.clear();
  std::vector<std::function<void()>> queue;
  const AdDelivery::Post post = [&queue](std::function<void()> w) {
    queue.push_back(std::move(w));
  };
  AdDelivery delivery;
  Named a("a"), b("b"), late("late");
  delivery.subscribe(a);
  delivery.subscribe(b);
  delivery.subscribe(a);  // once only
  a.leaveOnClose = &delivery;
  const AdEvent e{kAdVideo, "p"};
  delivery.later(
      post, {[e](AdListener& l) { l.OnAdClosed(e); }, [e](AdListener& l) { l.OnAdDidDisplay(e); }});
  EXPECT_TRUE(heard.empty()) << "delivered inside the call";
  delivery.subscribe(late);  // subscribed before the delivery: hears it
  for (auto& w : queue) w();
  EXPECT_EQ(heard, (std::vector<std::string>{"a closed p", "b closed p", "late closed p",
                                             "b shown p", "late shown p"}));

  heard.clear();
  delivery.later({}, {[e](AdListener& l) { l.OnAdClosed(e); }});  // no post: nothing at all
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace hilo::platform
