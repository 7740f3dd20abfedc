// Backend answers awaited by a controller's delayed task, on the simulated backend.
#include <gtest/gtest.h>

#include "engine/Answer.h"
#include "engine/Engine.h"
#include "platform/Services.h"
#include "sim/MemoryBackend.h"

namespace hilo::platform {
namespace {

// Three purchases run as coroutine tasks against the in-memory backend. The controller passes a
// pair of ok and fail callbacks to the backend, suspends, and on resuming writes down the outcome
// with the frame number. The replies travel through the engine's queue, so a frame has to run
// before the log fills.
class Buyer : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(Buyer)
  std::vector<std::string> log;

  engine::Task buy(int price) {
    auto& backend = engine().services().backend;
    auto bought = co_await engine::answerOf<PurchaseResult>([&](auto ok, auto fail) {
      backend.purchaseItem(lifetime(), "1 USD For Tier 1 Countries", price, "CO", ok, fail);
    });
    log.push_back((bought.ok() ? "bought, " + std::to_string(bought.value->balance) + " left"
                               : bought.error.code) +
                  " @" + std::to_string(engine().frameCount()));
  }
};

TEST(Answer, ATaskResumesWithTheAnswerInTheNextFrame) {
  sim::SimClock clock;
  sim::EventLog events;
  sim::MemoryBackend backend(clock, events);
  const std::string player = *backend.signInDevice("device-1");
  ASSERT_TRUE(backend.setBalance(player, "CO", 2500));
  Services services;
  services.backend = &backend;
  engine::Engine engine(services);
  // Set once the engine exists and before the first purchase, because the backend's replies reach
  // the tasks through this queue.
  backend.post = [&engine](std::function<void()> w) { engine.post(std::move(w)); };
  Buyer* buyer = nullptr;
  engine.registerScene("S",
                       [&buyer](engine::Scene& s) { buyer = &s.create("buyer").add<Buyer>(); });
  engine.loadSceneNow("S");
  engine.frame(1.0 / 60);

  // The starting balance is 2500: 1999 is refused as a wrong price and costs nothing, the first
  // 2000 leaves 500, and the second 2000 exceeds that.
  buyer->startTask(buyer->buy(1999));
  buyer->startTask(buyer->buy(2000));
  buyer->startTask(buyer->buy(2000));
  EXPECT_TRUE(buyer->log.empty());
  engine.frame(1.0 / 60);
  EXPECT_EQ(buyer->log, (std::vector<std::string>{"WrongPrice @1", "bought, 500 left @1",
                                                  "InsufficientFunds @1"}));
}

}  // namespace
}  // namespace hilo::platform
