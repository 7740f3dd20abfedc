// How the desktop decides that it is "rooted": libraries injected into the game at start; and
// how it opens web, store and mail targets with the desktop's opener.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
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

struct Lines : platform::Log {
  std::vector<std::string> warnings;
  void info(std::string_view) override {}
  void warning(std::string_view line) override { warnings.emplace_back(line); }
};

TEST(DesktopDevice, TargetsGoToTheOpenerProgramAndAMissingOneIsSaid) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hilo-opener-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "opener.sh", seen = dir / "seen.txt";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << seen.string() << "\n";
  fs::permissions(script, fs::perms::owner_all);

  Lines log;
  DesktopDevice device("d", &log);
  device.openCommand = script.string();
  device.openUrl("http://127.0.0.1:1/partners/offer?a=1&b=2");
  // The opener runs detached: wait for its file, as long as a loaded machine takes to start it.
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (got.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::getline(in, got);
  }
  EXPECT_EQ(got, "http://127.0.0.1:1/partners/offer?a=1&b=2");
  EXPECT_TRUE(log.warnings.empty());

  device.openCommand = "no-such-opener-hilo";
  device.openUrl("http://127.0.0.1:1/");
  ASSERT_EQ(log.warnings.size(), 1u);
  EXPECT_NE(log.warnings[0].find("no-such-opener-hilo is not installed"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace hilo::services
