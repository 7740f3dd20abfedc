// The one wiring of the client's services: every slot set, a sender for every kind of kept
// request the client declares, and the host told after each write of the kept requests.
#include "services/ClientServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "sim/SimApp.h"

namespace hilo {
namespace {

// The kinds declared beside the outbox, read from its header: a new kind without a sender in
// the composition root fails here.
std::vector<std::string> declaredKinds() {
  std::ifstream in(std::string(HILO_SOURCE_DIR) + "/src/platform/Outbox.h");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::regex kind(R"re(constexpr const char\* k\w+Request = "(\w+)")re");
  std::vector<std::string> kinds;
  for (std::sregex_iterator m(text.begin(), text.end(), kind), end; m != end; ++m)
    kinds.push_back((*m)[1]);
  return kinds;
}

TEST(ClientServices, EverySlotIsSetAndEveryKindHasASender) {
  sim::SimApp app;  // hilo-sim's host, wired by the same root as the desktop and the browser
  int persisted = 0;
  services::ClientServices client({app.store, app.log, app.clock, app.device, app.http, app.backend,
                                   app.ads, app.credentials, [] { return std::string("tok"); },
                                   [&] { ++persisted; }});
  const auto& s = client.services();
  for (const void* slot :
       {static_cast<const void*>(s.store), static_cast<const void*>(s.log),
        static_cast<const void*>(s.clock), static_cast<const void*>(s.device),
        static_cast<const void*>(s.http), static_cast<const void*>(s.json),
        static_cast<const void*>(s.backend), static_cast<const void*>(s.ads),
        static_cast<const void*>(s.credentials), static_cast<const void*>(s.outbox)})
    EXPECT_NE(slot, nullptr);

  const auto kinds = declaredKinds();
  ASSERT_GE(kinds.size(), 2u);
  for (const auto& kind : kinds) {
    EXPECT_TRUE(client.outbox().sends(kind)) << kind;
    EXPECT_TRUE(app.outbox.sends(kind)) << kind;
  }

  // A held change that got no answer is written, and the host hears of it at once.
  const auto key = client.outbox().hold(platform::kBalanceRequest, "currency",
                                        {{"code", "CO"}, {"amount", "1"}});
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(persisted, 0);  // nothing written for a call still on its way
  client.outbox().release(key, false);
  EXPECT_EQ(persisted, 1);
  EXPECT_TRUE(client.outbox().holds(key));
}

}  // namespace
}  // namespace hilo
