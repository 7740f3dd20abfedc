// The desktop's reachability: which server addresses make loopback count as a network.
#include <gtest/gtest.h>

#include "services/NetworkReachability.h"

namespace hilo::services {
namespace {

TEST(NetworkReachability, LoopbackServersAreRecognised) {
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:8670", true},
      {"http://localhost/probe", true},
      {"https://127.9.9.9", true},
      {"http://[::1]:8670/geo", true},
      {"http://user@127.0.0.1:1", true},
      {"http://192.0.2.2:8670", false},
      {"http://127.example.org", false},
      {"http://example.org/127.0.0.1", false},
      {"http://localhost.example.org", false},
      {"127.0.0.1:8670", false},
      {"", false},
  };
  for (const auto& [url, loopback] : cases) EXPECT_EQ(isLoopbackUrl(url), loopback) << url;
}

TEST(NetworkReachability, LoopbackCountsWhenTheServerRunsHere) {
  // Every machine has an up loopback interface.
  EXPECT_EQ(readReachability(true), platform::Reachability::Local);
}

}  // namespace
}  // namespace hilo::services
