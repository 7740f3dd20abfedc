// The server's edge under pressure: more connections than descriptors, slow readers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "tests/server/support/edge_socket.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// The CPU time the process has used so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident memory in MiB.
double residentMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

int lineCount(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Enough descriptors for this process's own side of a flood.
void raiseOwnDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(DescriptorFloodTest, IdleConnectionsPastTheLimitMakeRoomAndCostNothing) {
  raiseOwnDescriptorLimit();
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("log_level": "info")"), {},
                       {"/usr/bin/prlimit", "--nofile=256:256"});
  std::vector<std::unique_ptr<EdgeSocket>> flood;
  for (int i = 0; i < 600; ++i) {
    flood.push_back(std::make_unique<EdgeSocket>(server.port()));
    ASSERT_TRUE(flood.back()->connected()) << "connection " << i;
  }
  // Until the server has taken every one off its backlog.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double before = cpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(cpuSeconds(server.pid()) - before, 1.0) << "under half a core over two seconds";

  EXPECT_EQ(exchange(server.port(), "GET", "/healthz").status, 200);
  auto login = exchange(server.port(), "POST", "/v1/login/device",
                        json{{"title", "HILO"}, {"device_id", "flooded"}, {"create", true}}.dump());
  ASSERT_EQ(login.status, 200) << login.body;
  auto add = exchange(server.port(), "POST", "/v1/currency/add",
                      json{{"code", "CO"}, {"amount", 3}}.dump(), login.json.value("session", ""));
  EXPECT_EQ(add.status, 200) << add.body;
  EXPECT_EQ(add.json.value("balance", -1), 3);

  EXPECT_TRUE(flood.front()->closedByPeer()) << "the oldest idle connection made room";
  EXPECT_FALSE(flood.back()->closedByPeer()) << "the newest is still served";
  EXPECT_LT(lineCount(server.logFile()), 100);
}

// Connections that ask for the probe page `requests` times and read nothing: the server's
// writes wait for them once the socket buffers are full.
std::vector<std::unique_ptr<EdgeSocket>> slowProbeReaders(unsigned short port, int count,
                                                          int requests = 1) {
  std::string pipelined;
  for (int i = 0; i < requests; ++i) pipelined += "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::unique_ptr<EdgeSocket>> readers;
  for (int i = 0; i < count; ++i) {
    readers.push_back(std::make_unique<EdgeSocket>(port, 1024));
    EXPECT_TRUE(readers.back()->send(pipelined));
  }
  return readers;
}

TEST(ProbePageTest, SlowReadersShareOnePage) {
  raiseOwnDescriptorLimit();
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig());
  EXPECT_GE(exchange(server.port(), "GET", "/probe").body.size(), 100000u);
  const double before = residentMiB(server.pid());
  auto readers = slowProbeReaders(server.port(), 400);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // A copy of the page each is 40 MB more.
  EXPECT_LT(residentMiB(server.pid()) - before, 20.0);
  EXPECT_EQ(exchange(server.port(), "GET", "/healthz").status, 200);
}

TEST(ProbePageTest, PastItsReadersTheProbeAnswers503AtOnceUntilOneLeaves) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("probe_readers": 1)"));
  {
    // Some 8 MB of answers: more than the socket buffers hold, so one write waits.
    auto reader = slowProbeReaders(server.port(), 1, 80);
    std::string outcome;
    for (int i = 0; i < 50 && outcome != "503"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      auto r = exchange(server.port(), "GET", "/probe");
      outcome = std::to_string(r.status);
      if (r.status == 503) {
        EXPECT_EQ(r.json.value("error", ""), "ServiceUnavailable");
      }
    }
    EXPECT_EQ(outcome, "503");
  }
  std::string page;
  for (int i = 0; i < 50 && page.size() < 100000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    page = exchange(server.port(), "GET", "/probe").body;
  }
  EXPECT_GE(page.size(), 100000u) << "the reader gone, its place is free again";
}

}  // namespace
}  // namespace hilo::server::test
