// Guarded handlers run only while their owner lives, and never as an empty std::function.
#include <gtest/gtest.h>

#include "platform/Lifetime.h"

namespace hilo::platform {
namespace {

TEST(Lifetime, GuardedHandlersRunOnlyWhileTheOwnerLives) {
  int sum = 0;
  Lifetime life;
  LifetimeToken gone;
  {
    Lifetime brief;
    gone = brief.token();
  }
  auto add = [&sum](int v) { sum += v; };
  guarded(life.token(), add)(1);
  guarded(life.token(), std::function<void(int)>(add))(2);
  guarded(life.token(), std::function<void(int)>())(4);  // empty: nothing to call
  guarded(gone, add)(8);
  guarded(LifetimeToken(), add)(16);  // no owner at all
  EXPECT_EQ(sum, 3);
}

}  // namespace
}  // namespace hilo::platform
