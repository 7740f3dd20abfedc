// What build is serving: --version, the listening line and the hilo_build_info series agree.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {
namespace {

// Asks the server binary for its version through a shell pipe, then starts a live server and holds
// what it reports against that answer. The version and revision parsed from the printed line
// become the text searched for in the log and then in the /metrics body, so a line that does not
// parse ends the test before a server starts.
std::string output(const std::string& command) {
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return text;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), p) != nullptr) text += chunk.data();
  pclose(p);
  return text;
}

TEST(Version, FlagListeningLineAndMetricNameOneBuild) {
  const std::string printed = output(std::string(HILO_SERVER_BINARY) + " --version");
  std::smatch m;
  // The match refers into `printed`, so the output is kept in a named string that outlives it.
  ASSERT_TRUE(std::regex_search(
      printed, m,
      std::regex(
          R"(^hilo-server (\d+\.\d+\.\d+) \(revision ([0-9a-f]{7,}(-dirty)?|unknown)\)\n$)")))
      << printed;
  // Group 2 spans the whole revision, suffix included: "(revision 0a1b2c3-dirty)" gives
  // "0a1b2c3-dirty".
  const std::string version = m[1], revision = m[2];

  ServerProcess server("{dir}/v.db", testConfig(R"("log_level": "info")"));
  // The port file is written before the listening line is logged: read until the line is there.
  std::string log;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // At the deadline the loop just ends, and the check after it fails with the log read so far.
  while (log.find("event=listening") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(server.logFile());
    std::stringstream text;
    text << in.rdbuf();
    log = text.str();
  }
  EXPECT_NE(log.find("event=listening"), std::string::npos) << log;
  EXPECT_NE(log.find(" version=" + version + " revision=" + revision), std::string::npos) << log;

  HttpClient client(server.port());
  auto metrics = client.get("/metrics", kTestAdminToken);
  EXPECT_NE(metrics.body.find("hilo_build_info{version=\"" + version + "\",revision=\"" + revision +
                              "\"} 1\n"),
            std::string::npos)
      << metrics.body;
}

}  // namespace
}  // namespace hilo::server::test
