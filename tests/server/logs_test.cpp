// The log as an operator's tools read it: one line per event whatever a driver says, the level
// names the config takes are the ones written, and SIGHUP starts a fresh file after rotation.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogLevelName : public ::testing::TestWithParam<std::string> {};

// libpq's refusal spans lines and quotes the host; the start retries it at level warning.
TEST_P(LogLevelName, ADriverErrorIsOneEscapedLineAtEitherName) {
  TempDir dir;
  std::ofstream(dir.file("c.json")) << R"({"log_level": ")" << GetParam() << R"("})";
  const std::string log = dir.file("out.log");
  const std::string run = std::string(HILO_SERVER_BINARY) + " --config " + dir.file("c.json") +
                          " --db postgresql://hilo@127.0.0.1:1/none >" + log + " 2>&1";
  const int status = std::system(run.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string text = readAll(log);
  std::istringstream lines(text);
  int events = 0;
  for (std::string line; std::getline(lines, line); ++events)
    EXPECT_EQ(line.rfind("time=", 0), 0u) << "a line that is not an event: " << line;
  EXPECT_GE(events, 5) << text;
  EXPECT_NE(text.find("level=warning event=storage_open_retry"), std::string::npos) << text;
  EXPECT_NE(
      text.find(R"(detail="cannot connect to PostgreSQL: connection to server at \"127.0.0.1\")"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\\n"), std::string::npos) << "the driver's line breaks, escaped";
}

INSTANTIATE_TEST_SUITE_P(Logs, LogLevelName, ::testing::Values("warn", "warning"));

TEST(Logs, HangupOpensTheLogFileAgainAndKeepsServing) {
  TempDir logs;
  const std::string file = logs.file("hilo.log");
  ServerProcess server("{dir}/h.db",
                       testConfig(R"("log_level": "info", "log_file": ")" + file + R"(")"));
  // The port file the start waits on is written before the listening line is logged.
  const auto logged = [&file](const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readAll(file).find(line) == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readAll(file).find(line) != std::string::npos;
  };
  EXPECT_TRUE(logged("event=listening"));
  std::filesystem::rename(file, file + ".1");  // as logrotate moves it
  ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
  EXPECT_TRUE(logged("event=log_reopened output=file"));
  HttpClient client(server.port());
  EXPECT_EQ(client.get("/healthz").status, 200);
  EXPECT_EQ(readAll(file + ".1").find("log_reopened"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
  EXPECT_NE(readAll(file).find("event=stopped"), std::string::npos);
}

}  // namespace
}  // namespace hilo::server::test
