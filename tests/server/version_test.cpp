// What build is serving: --version, the listening line and the hilo_build_info series agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {
namespace {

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
  ASSERT_TRUE(std::regex_search(
      printed, m,
      std::regex(
          R"(^hilo-server (\d+\.\d+\.\d+) \(revision ([0-9a-f]{7,}(-dirty)?|unknown)\)\n$)")))
      << printed;
  const std::string version = m[1], revision = m[2];

  ServerProcess server("{dir}/v.db", testConfig(R"("log_level": "info")"));
  std::ifstream in(server.logFile());
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("event=listening"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find(" version=" + version + " revision=" + revision), std::string::npos)
      << log.str();

  HttpClient client(server.port());
  auto metrics = client.get("/metrics", kTestAdminToken);
  EXPECT_NE(metrics.body.find("hilo_build_info{version=\"" + version + "\",revision=\"" + revision +
                              "\"} 1\n"),
            std::string::npos)
      << metrics.body;
}

}  // namespace
}  // namespace hilo::server::test
