// How the desktop decides that it is "rooted": libraries injected into the game at start.
#include <gtest/gtest.h>

#include "services/DesktopDevice.h"

namespace hilo::services {
namespace {

TEST(DesktopDevice, InjectedLibrariesCountAsARootedDevice) {
  struct Case {
    const char* preload;
    const char* audit;
    bool rooted;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"", "", false},
      {" : ", nullptr, false},
      {"/tmp/hook.so", nullptr, true},
      {nullptr, "libaudit.so", true},
      {"\t", "x.so", true},
      {"libfaketime.so.1", nullptr, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopDevice::librariesInjected(c.preload, c.audit), c.rooted)
        << (c.preload ? c.preload : "(unset)") << " / " << (c.audit ? c.audit : "(unset)");
}

}  // namespace
}  // namespace hilo::services
