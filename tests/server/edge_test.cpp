// The server's edge under pressure: more connections than descriptors, slow readers; and
// what an operator watches it by: /metrics and a request id on every line.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/domain/secrets.h"
#include "tests/server/support/edge_socket.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Resident memory in MiB.
double residentMiB(pid_t pid) {
  // The kernel writes the line as "VmRSS:", blanks, a number and "kB". Dropping the first six
  // characters leaves text from which stod skips the blanks and stops at the unit, so 20480 kB
  // comes back as 20.0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  // A process that has gone, or one with no such line, reads as 0 rather than failing here.
  return 0;
}

// A file that can't be opened counts as 0 lines, and a last line without its newline still counts.
int lineCount(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The sockets a process holds open.
int socketCount(pid_t pid) {
  int n = 0;
  std::error_code ec;
  // With an error code passed in, a directory that can't be opened gives an empty range, so a
  // process that has exited counts 0 sockets.
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    // A descriptor may close between the listing and this read. The link then fails to resolve, ec
    // is set, and the entry is left out of the count.
    const auto target = std::filesystem::read_symlink(fd.path(), ec);
    n += !ec && target.string().rfind("socket:", 0) == 0;
  }
  return n;
}

// Waits until the process holds at most `n` sockets.
bool socketsFallTo(pid_t pid, int n) {
  // The steady clock keeps the deadline right even if the system's time is changed while waiting.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (socketCount(pid) > n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits until no connection waits in the accept queue of the loopback listener on `port`
// (for a listening socket, /proc/net/tcp's rx_queue is that queue's length).
bool backlogEmpties(unsigned short port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::ifstream in("/proc/net/tcp");
    // Stays -1 when no listener matches, so a missing line keeps the loop waiting and is not taken
    // for an empty queue.
    long queued = -1;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string slot, address, remote, state, queues;
      fields >> slot >> address >> remote >> state >> queues;
      // State 0A is LISTEN. Accepted connections share the listener's local address and port, and
      // only the state tells them apart from it.
      if (address == local && state == "0A")
        queued = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    if (queued == 0) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Enough descriptors for this process's own side of a flood.
void raiseOwnDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // A process may raise its soft limit as far as its hard limit without privileges. The floods
  // below open hundreds of sockets on this side too.
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// How the server comes to have fewer descriptors than connections: a limit it starts under
// (the connection cap then sits below it), or a limit lowered under the running server, so that
// accepting itself fails with EMFILE below the cap.
struct FloodCase {
  // Becomes the last part of the test's name through the generator given to
  // INSTANTIATE_TEST_SUITE_P, so it may hold only characters gtest accepts there.
  const char* name;
  // True lowers the limit with prlimit on the live process; false starts the server under it.
  bool lowerWhileRunning;
};

class DescriptorFloodTest : public ::testing::TestWithParam<FloodCase> {};

// Floods the server with more idle connections than it has descriptors, then checks four things:
// it stays off the CPU, it still serves new clients, it closes old connections rather than new
// ones, and it does not fill its log.
TEST_P(DescriptorFloodTest, IdleConnectionsPastTheLimitMakeRoomAndCostNothing) {
  raiseOwnDescriptorLimit();
  TempDir dir;
  std::vector<std::string> prefix;
  // The pair sets the soft and the hard limit, so a server without privileges can't raise its own
  // limit again.
  if (!GetParam().lowerWhileRunning) prefix = {"/usr/bin/prlimit", "--nofile=256:256"};
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("log_level": "info")"), {}, prefix);
  if (GetParam().lowerWhileRunning) {
    // Lowering the limit closes nothing that is already open. It makes the next call that needs a
    // descriptor at or past 256 fail.
    const std::string lower =
        "/usr/bin/prlimit --pid " + std::to_string(server.pid()) + " --nofile=256:256";
    ASSERT_EQ(std::system(lower.c_str()), 0);
  }
  // The sockets are kept to the end of the test, so that a closed one was closed by the server and
  // not by this side.
  std::vector<std::unique_ptr<EdgeSocket>> flood;
  for (int i = 0; i < 600; ++i) {
    flood.push_back(std::make_unique<EdgeSocket>(server.port()));
    // A connect succeeds once the kernel has queued the connection, before the server accepts it.
    // That is why the backlog has to be watched separately below.
    ASSERT_TRUE(flood.back()->connected()) << "connection " << i;
  }
  // Until the server has taken every one off its backlog.
  ASSERT_TRUE(backlogEmpties(server.port())) << "the server stopped accepting";
  // Processor time is compared across an idle pause. A loop that retried a failing accept without
  // waiting would use close to a whole core in it.
  const double before = cpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(cpuSeconds(server.pid()) - before, 1.0) << "under half a core over two seconds";

  EXPECT_EQ(exchange(server.port(), "GET", "/healthz").status, 200);
  // Logging in and adding coins go past what /healthz shows: they need the storage to work while
  // descriptors are short.
  auto login = exchange(server.port(), "POST", "/v1/login/device",
                        json{{"title", "HILO"}, {"device_id", "flooded"}, {"create", true}}.dump());
  ASSERT_EQ(login.status, 200) << login.body;
  auto add = exchange(server.port(), "POST", "/v1/currency/add",
                      json{{"code", "CO"}, {"amount", 3}}.dump(), login.json.value("session", ""));
  EXPECT_EQ(add.status, 200) << add.body;
  // A new account holds no coins, so the balance is exactly the 3 added. The default of -1 makes a
  // missing field fail.
  EXPECT_EQ(add.json.value("balance", -1), 3);

  EXPECT_TRUE(flood.front()->closedByPeer()) << "the oldest idle connection made room";
  EXPECT_FALSE(flood.back()->closedByPeer()) << "the newest is still served";
  // With 600 connections and 256 descriptors at least 344 must be closed or refused, so a log line
  // for each would go well past 100.
  EXPECT_LT(lineCount(server.logFile()), 100);
  // Only the lowered limit makes accept itself fail; a server started under the limit keeps its
  // connection cap below it.
  if (GetParam().lowerWhileRunning) {
    std::ifstream log(server.logFile());
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("event=accept_failed"), std::string::npos) << "accepting ran out";
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, DescriptorFloodTest,
                         ::testing::Values(FloodCase{"LimitAtStart", false},
                                           FloodCase{"LimitLoweredWhileRunning", true}),
                         [](const auto& c) { return std::string(c.param.name); });

// Connections that ask for the probe page `requests` times and read nothing: the server's
// writes wait for them once the socket buffers are full.
std::vector<std::unique_ptr<EdgeSocket>> slowProbeReaders(unsigned short port, int count,
                                                          int requests = 1) {
  // The requests go out in one piece. HTTP/1.1 keeps a connection open unless told otherwise, so
  // all of them are answered in order on the same socket.
  std::string pipelined;
  for (int i = 0; i < requests; ++i) pipelined += "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n";
  std::vector<std::unique_ptr<EdgeSocket>> readers;
  for (int i = 0; i < count; ++i) {
    readers.push_back(std::make_unique<EdgeSocket>(port, 1024));
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and can't be used
    // in a function that returns one.
    EXPECT_TRUE(readers.back()->send(pipelined));
  }
  return readers;
}

// Compares the server's resident memory before and after 400 clients ask for the probe page and
// leave it unread.
TEST(ProbePageTest, SlowReadersShareOnePage) {
  raiseOwnDescriptorLimit();
  TempDir dir;
  // An address-sanitizer build holds freed memory in a quarantine, which would count as resident.
  // Setting its size to 0 keeps that out of the figures, and a build without the sanitizer ignores
  // the variable.
  ServerProcess server(dir.file("db.sqlite"), testConfig(),
                       {{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
  // One full answer is fetched before the baseline, so what the first request costs is not taken
  // for growth. It also confirms the page size that the 40 MB below rests on: 400 times 100,000
  // bytes.
  EXPECT_GE(exchange(server.port(), "GET", "/probe").body.size(), 100000u);
  const double before = residentMiB(server.pid());
  auto readers = slowProbeReaders(server.port(), 400);
  // Gives the server time to start on the answers; measured at once, memory might not show them
  // yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // A copy of the page each is 40 MB more.
  EXPECT_LT(residentMiB(server.pid()) - before, 20.0);
  // Hundreds of waiting writes must not hold up an unrelated request.
  EXPECT_EQ(exchange(server.port(), "GET", "/healthz").status, 200);
}

// The deadline for what the server does next: generous for a sanitizer build on a busy machine.
std::chrono::steady_clock::time_point soon() {
  // Each call gives a new deadline, so a polling loop must take it once, in its initialiser, and
  // not in its condition.
  return std::chrono::steady_clock::now() + std::chrono::seconds(30);
}

// Peak resident memory in MiB.
double peakMiB(pid_t pid) {
  // VmHWM is the high-water mark of resident memory. It catches copies that were made and freed
  // between two readings, which residentMiB would miss.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A web root with one large file, as a browser build's wasm is.
std::string bigFileRoot(const TempDir& dir, std::size_t mib) {
  const auto root = dir.path() / "web";
  // The file lives inside the caller's TempDir, so that directory has to outlast the server that
  // serves it.
  std::filesystem::create_directories(root);
  std::ofstream out(root / "big.wasm", std::ios::binary);
  // One MiB is written `mib` times, so this process never holds the whole file. The stream closes
  // on return, before a server given this root is constructed.
  const std::string chunk(1 << 20, 'w');
  for (std::size_t i = 0; i < mib; ++i) out << chunk;
  return root.string();
}

// Connections that ask for a served file and read nothing: each answer waits in its write.
std::vector<std::unique_ptr<EdgeSocket>> stalledReaders(unsigned short port, int count) {
  std::vector<std::unique_ptr<EdgeSocket>> readers;
  for (int i = 0; i < count; ++i) {
    readers.push_back(std::make_unique<EdgeSocket>(port, 1024));
    // The web root is served under /play/, so this path is the big.wasm that bigFileRoot writes.
    EXPECT_TRUE(readers.back()->send("GET /play/big.wasm HTTP/1.1\r\nHost: x\r\n\r\n"));
  }
  return readers;
}

TEST(StaticFilesTest, StalledReadersOfTheLargestFileShareOneCopy) {
  raiseOwnDescriptorLimit();
  TempDir dir;
  constexpr std::size_t kFileMiB = 16;
  constexpr int kReaders = 60;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("web_root": ")" + bigFileRoot(dir, kFileMiB) + R"(")"),
                       {{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
  // Shifting by 20 turns MiB into bytes: 16 becomes 16777216. Fetching the file whole before the
  // baseline puts the cost of one copy into `before`.
  ASSERT_EQ(exchange(server.port(), "GET", "/play/big.wasm").body.size(), kFileMiB << 20);
  const double before = peakMiB(server.pid());
  auto readers = stalledReaders(server.port(), kReaders);
  // Each answer has begun: its body is in the server's hands.
  for (auto& r : readers) ASSERT_TRUE(r->readable(std::chrono::seconds(60)));
  const double after = peakMiB(server.pid());
  // Properties go into gtest's report file, so the figures can be read from a run that passed.
  RecordProperty("peak_mib_before", std::to_string(before));
  RecordProperty("peak_mib_after", std::to_string(after));
  std::cout << "peak resident memory: " << before << " MiB before, " << after << " MiB with "
            << kReaders << " stalled readers of a " << kFileMiB << " MiB file\n";
  // A copy each would be 960 MiB more.
  EXPECT_LT(after - before, 3.0 * kFileMiB);
  EXPECT_EQ(exchange(server.port(), "GET", "/healthz").status, 200);
}

TEST(StaticFilesTest, PastItsReadersAFileAnswers503AtOnceUntilOneLeaves) {
  TempDir dir;
  // One reader's place is allowed, so a single stalled connection is enough to use it up.
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("file_readers": 1, "web_root": ")" +
                                                         bigFileRoot(dir, 16) + R"(")"));
  {
    // The inner block sets how long the reader lives: leaving it destroys the socket, which is
    // what gives the place back.
    auto reader = stalledReaders(server.port(), 1);
    // The first bytes show that the server has begun this answer and so taken the place. Without
    // the wait the next request might get there first.
    ASSERT_TRUE(reader.front()->readable(std::chrono::seconds(30)));
    const Reply refused = exchange(server.port(), "GET", "/play/big.wasm");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.json.value("error", ""), "ServiceUnavailable");
  }
  std::size_t got = 0;
  for (auto until = soon(); got == 0 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = exchange(server.port(), "GET", "/play/big.wasm").body.size();
  }
  EXPECT_EQ(got, std::size_t{16} << 20) << "the reader gone, its place is free again";
}

TEST(ProbePageTest, PastItsReadersTheProbeAnswers503AtOnceUntilOneLeaves) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("probe_readers": 1)"));
  {
    // Some 8 MB of answers: more than the socket buffers hold, so one write waits.
    auto reader = slowProbeReaders(server.port(), 1, 80);
    std::string outcome;
    // Polls because the place stays taken only once a write is stuck. Until the socket buffers are
    // full, a probe sent between two pages can still get a 200.
    for (auto until = soon(); outcome != "503" && std::chrono::steady_clock::now() < until;) {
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
  // The loop tests the size and not merely for some body: a refusal also has one, a short one, and
  // must lead to another try.
  for (auto until = soon(); page.size() < 100000 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    page = exchange(server.port(), "GET", "/probe").body;
  }
  EXPECT_GE(page.size(), 100000u) << "the reader gone, its place is free again";
}

// The value of one sample line of a scrape ("name{labels}"); 0 when absent.
double sample(const std::string& scrape, const std::string& series) {
  // The series is matched with the space that ends it, so a name that begins another name does not
  // pick up the wrong line. The labels must be written just as the server prints them, in the same
  // order.
  std::istringstream lines(scrape);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
  // Reading an absent series as 0 lets a test subtract two scrapes even when a counter first shows
  // up in the second.
  return 0;
}

// Takes one scrape before and one after a known set of calls and compares the differences, so
// requests made earlier, such as the login, do not matter.
TEST(MetricsTest, CountersMoveWithTheCallsAndOnlyTheTokensMayScrape) {
  TempDir dir;
  const std::string scraper = "metrics-scraper-token-0123456789abcdef";
  // The configuration holds the hash of the token; the scraper sends the token itself.
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("metrics_token_hash": ")" + hashToken(scraper) + R"(")"));
  // Each scrape also checks the status and the exact content type of the Prometheus text format,
  // whichever token was used.
  const auto scrape = [&](const std::string& token) {
    auto r = exchange(server.port(), "GET", "/metrics", "", token);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    return r.body;
  };
  const std::string adds = R"(hilo_requests_total{route="/v1/currency/add",status="200"})";
  const std::string refusedAdds = R"(hilo_requests_total{route="/v1/currency/add",status="403"})";
  const std::string addLatency = R"(hilo_request_duration_seconds_count{route="/v1/currency/add"})";
  const std::string slowest =
      R"(hilo_request_duration_seconds_bucket{route="/v1/currency/add",le="+Inf"})";

  auto login = exchange(server.port(), "POST", "/v1/login/device",
                        json{{"title", "HILO"}, {"device_id", "watched"}, {"create", true}}.dump());
  const std::string token = login.json.value("session", "");
  const auto add = [&](int amount) {
    return exchange(server.port(), "POST", "/v1/currency/add",
                    json{{"code", "CO"}, {"amount", amount}}.dump(), token)
        .status;
  };
  // One accepted add comes before the first scrape, so the later difference of 2 is measured from
  // a counter already in use.
  ASSERT_EQ(add(1), 200);
  // The admin token is used here and the scraper's own token for the second scrape, which shows
  // that both are accepted.
  const std::string before = scrape(kTestAdminToken);
  EXPECT_EQ(add(2), 200);
  EXPECT_EQ(add(3), 200);
  // The earning rules turn this amount down with a 403. It should move the refused-credits counter
  // and the route's 403 series, and leave the 200 series alone.
  EXPECT_EQ(add(2'000'000'000), 403);
  // Three different unknown paths should fall into the one route label "other". A label for each
  // path would let clients add series without limit.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(exchange(server.port(), "GET", "/no/such/" + std::to_string(i)).status, 404);
  const std::string after = scrape(scraper);

  EXPECT_EQ(sample(after, adds) - sample(before, adds), 2);
  EXPECT_EQ(sample(after, refusedAdds) - sample(before, refusedAdds), 1);
  // Latency is counted whatever the status: two accepted adds and one refused make 3.
  EXPECT_EQ(sample(after, addLatency) - sample(before, addLatency), 3);
  // A histogram's buckets are cumulative, so the one for +Inf must equal the count of all
  // observations.
  EXPECT_EQ(sample(after, slowest), sample(after, addLatency));
  EXPECT_EQ(
      sample(after, "hilo_refused_credits_total") - sample(before, "hilo_refused_credits_total"),
      1);
  EXPECT_EQ(sample(after, R"(hilo_requests_total{route="other",status="404"})") -
                sample(before, R"(hilo_requests_total{route="other",status="404"})"),
            3);
  EXPECT_EQ(after.find("/no/such"), std::string::npos) << "made-up paths add no series";
  // The scrape's own connection is open while the answer is made, so the gauge can't be below 1.
  // Others may still be closing, hence no exact number.
  EXPECT_GE(sample(after, "hilo_open_connections"), 1);
  // A counter that has never moved must still be printed, with its type line directly before it,
  // so that a monitor can tell zero faults from a missing metric.
  EXPECT_NE(after.find("# TYPE hilo_storage_faults_total counter\nhilo_storage_faults_total 0\n"),
            std::string::npos);

  EXPECT_EQ(exchange(server.port(), "GET", "/metrics").status, 401);
  EXPECT_EQ(exchange(server.port(), "GET", "/metrics", "", "wrong").status, 401);
  EXPECT_EQ(exchange(server.consolePort(), "GET", "/admin/v1/players", "", scraper).status, 401)
      << "the scraper's token opens /metrics only";
}

// Sends one request per case, collects the ids echoed back, then checks that the log's request
// lines carry those same ids.
TEST(RequestIdTest, ASafeIdIsKeptAnyOtherReplacedAndEachIsEchoedAndLogged) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("log_level": "debug")"));
  struct Case {
    std::string offered;  // the X-Request-Id header sent; "" for none
    bool kept;
  };
  // The kept id mixes letters, digits, dashes, a dot, a colon and an underscore. The replaced ones
  // are absent, 65 characters long, or hold a space, a quote or bytes outside ASCII, which could
  // confuse a log line made of key=value fields.
  const std::vector<Case> cases = {
      {"trace-4bf92f3577b34da6.a3ce:929d_0e", true},
      {"", false},
      {std::string(65, 'a'), false},
      {"two words", false},
      {"quote\"d", false},
      {"caf\xC3\xA9", false},
  };
  std::set<std::string> seen;
  for (const auto& c : cases) {
    // An empty case sends no header at all rather than an empty one.
    auto r = exchange(server.port(), "GET", "/healthz", "", "",
                      c.offered.empty() ? "" : "X-Request-Id: " + c.offered + "\r\n");
    EXPECT_EQ(r.status, 200) << c.offered;
    const std::string id = r.header("x-request-id");
    if (c.kept) {
      EXPECT_EQ(id, c.offered);
    } else {
      EXPECT_NE(id, c.offered);
      EXPECT_FALSE(id.empty());
    }
    // insert reports whether the id was new, so a generated id that came up twice would fail here.
    EXPECT_TRUE(seen.insert(id).second) << "each request has its own id: " << id;
  }
  // The answer may reach the client before its log line reaches the file, so the log is read after
  // a short pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream log(server.logFile());
  int logged = 0;
  for (std::string line; std::getline(log, line);)
    if (line.find("event=request ") != std::string::npos) {
      const auto at = line.find(" request_id=");
      ASSERT_NE(at, std::string::npos) << line;
      // " request_id=" is 12 characters long, and everything after it is taken as the id. The
      // check therefore also needs the id to be the last field on the line.
      EXPECT_TRUE(seen.count(line.substr(at + 12))) << line;
      ++logged;
    }
  // Together with the check in the loop this means one request line per case: none missing, none
  // written twice.
  EXPECT_EQ(logged, static_cast<int>(cases.size()));
}

TEST(ConnectionCapTest, AnAnswerInProgressIsNeverCutAndIdleConnectionsGoOldestFirst) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("max_connections": 3)"));
  // Taken before any client connects, this is the number of sockets the server holds for itself.
  // The wait further down returns to it.
  const int listening = socketCount(server.pid());
  // Three connections busy writing answers their readers do not take: each has its first
  // bytes, and the server a moment more to fill the socket buffers.
  auto readers = slowProbeReaders(server.port(), 3, 80);
  // Bytes to read show that the server is busy answering this connection and doesn't count it as
  // idle.
  for (auto& r : readers) ASSERT_TRUE(r->readable(std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EdgeSocket late(server.port());
  EXPECT_TRUE(late.closedByPeer(std::chrono::seconds(5))) << "every connection busy: refused";
  // The first reader takes its answers now: all of them arrive.
  EXPECT_TRUE(readers[0]->send("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  // The last request asked for the connection to be closed, so reading up to the end of the stream
  // returns every answer still due.
  const std::string answers = readers[0]->receiveAll();
  std::size_t pages = 0;
  // Each probe page ends in this marker, so counting the markers counts whole pages, and a page
  // cut short is not counted.
  for (auto at = answers.find("</body></html>"); at != std::string::npos;
       at = answers.find("</body></html>", at + 1))
    ++pages;
  EXPECT_EQ(pages, 80u);
  // The health request was queued behind the 80 pages on the same connection, so its answer shows
  // that the server went on to the last request.
  EXPECT_NE(answers.find("{\"ok\":true}"), std::string::npos);
  readers.clear();
  // The server sees the readers go on their own threads; until then they hold their places
  // and the idle connections below would be refused rather than make room.
  EXPECT_TRUE(socketsFallTo(server.pid(), listening));

  std::vector<std::unique_ptr<EdgeSocket>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<EdgeSocket>(server.port()));
  // Lets the server accept all three before the next connection arrives, so the cap is reached and
  // it is clear which one is the oldest.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // This is the fourth connection under a cap of three. It is served because an idle one can be
  // closed, whereas `late` met only busy ones.
  auto scrape = exchange(server.port(), "GET", "/metrics", "", kTestAdminToken);
  EXPECT_EQ(scrape.status, 200);
  EXPECT_TRUE(idle[0]->closedByPeer()) << "the oldest idle one made room";
  EXPECT_FALSE(idle[2]->closedByPeer());
  // Counts `late`, turned away earlier. The closing of idle[0] shows up in this same scrape, as it
  // happened to let the scrape in.
  EXPECT_GE(sample(scrape.body, "hilo_refused_connections_total"), 1);
  EXPECT_GE(sample(scrape.body, "hilo_idle_connections_closed_total"), 1);
}

TEST(IdleTimeoutTest, SilentAndHalfSentConnectionsCloseWhileOneInUseStaysOpen) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("idle_timeout_seconds": 2)"));
  EdgeSocket silent(server.port());
  EdgeSocket halfSent(server.port());
  EdgeSocket inUse(server.port());
  // The header stops in the middle of a field and is never finished. Bytes that don't complete a
  // request must not keep a connection open.
  ASSERT_TRUE(halfSent.send("GET /healthz HTTP/1.1\r\nHo"));
  // Requests well inside the timeout, for more than twice its length: each moves the
  // deadline on, and none may find the connection closed under it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int answered = 0;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(inUse.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string answer = inUse.receive();
    ASSERT_NE(answer.find("200 OK"), std::string::npos) << "answer " << answered << ": " << answer;
    ++answered;
    // Well below the two-second timeout, so a connection closed in this loop would mean that the
    // deadline had not moved on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // No further waiting is allowed: the loop ran for five seconds, more than twice the timeout, so
  // both must be closed by now.
  EXPECT_TRUE(silent.closedByPeer(std::chrono::milliseconds(0)));
  EXPECT_TRUE(halfSent.closedByPeer(std::chrono::milliseconds(0)));
  // Left idle after its last answer, it goes too.
  EXPECT_FALSE(inUse.closedByPeer(std::chrono::milliseconds(0)));
  // Ten seconds is only an upper bound; the close is due about two seconds after the last answer.
  EXPECT_TRUE(inUse.closedByPeer(std::chrono::seconds(10)));
}

// The bodies of the complete answers at the start of `bytes`.
std::vector<json> answerBodies(const std::string& bytes) {
  std::vector<json> bodies;
  std::size_t at = 0;
  for (;;) {
    const auto end = bytes.find("\r\n\r\n", at);
    // No blank line yet means that the next header is incomplete, so the bodies found so far are
    // returned and the caller reads on.
    if (end == std::string::npos) return bodies;
    const auto length = bytes.find("Content-Length: ", at);
    // The length must lie within this answer's own header. One found past its end belongs to a
    // later answer.
    if (length == std::string::npos || length > end) return bodies;
    // The field name, colon and space are 16 characters; stoul then stops at the carriage return.
    const auto size = std::stoul(bytes.substr(length + 16));
    // The 4 is the blank line that ends the header. With that line at 90 and a body of 20 bytes,
    // 114 bytes must have arrived before the answer counts as complete.
    if (bytes.size() < end + 4 + size) return bodies;
    // With exceptions turned off, a body that isn't JSON becomes a discarded value, so it still
    // counts as an answer.
    bodies.push_back(json::parse(bytes.substr(end + 4, size), nullptr, false));
    at = end + 4 + size;
  }
}

// Sends the same request cut and joined in several ways over one connection, and uses the balance
// to show that each was carried out once and in order.
TEST(RequestFramingTest, BodiesSplitOrPipelinedAreEachReadWhole) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig());
  auto login = exchange(server.port(), "POST", "/v1/login/device",
                        json{{"title", "HILO"}, {"device_id", "framing"}, {"create", true}}.dump());
  ASSERT_EQ(login.status, 200) << login.body;
  // Each add is worth one coin, so the balance in an answer is also that request's number in the
  // sequence.
  const std::string body = json{{"code", "CO"}, {"amount", 1}}.dump();
  const std::string add =
      "POST /v1/currency/add HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
      login.json.value("session", "") +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  // The offset at which the body starts, used to cut the request exactly at that border or a few
  // bytes past it.
  const std::size_t headerSize = add.size() - body.size();
  struct Case {
    const char* name;
    std::vector<std::string> sends;  // with a pause between them
    std::size_t answers;
  };
  // In the last case the first send holds one whole request, then the second one's header and 3 of
  // its 24 body bytes; the other 21 follow after the pause. The server must answer the first and
  // keep the rest.
  const std::vector<Case> cases = {
      {"whole", {add}, 1},
      {"header, then body", {add.substr(0, headerSize), add.substr(headerSize)}, 1},
      {"header and half the body", {add.substr(0, headerSize + 5), add.substr(headerSize + 5)}, 1},
      {"two in one send", {add + add}, 2},
      {"one and a half, then the rest",
       {add + add.substr(0, headerSize + 3), add.substr(headerSize + 3)},
       2},
  };
  // All cases share the socket, so a byte left unread or read twice in one case spoils the next.
  EdgeSocket socket(server.port());
  int balance = 0;
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.sends.size(); ++i) {
      // The pause makes it likely that the server reads the parts separately; sent back to back
      // they could arrive as one.
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_TRUE(socket.send(c.sends[i])) << c.name;
    }
    std::string received;
    // Answers may come in pieces or several at a time, so everything received is parsed again
    // until enough whole ones are there.
    while (answerBodies(received).size() < c.answers) {
      const std::string more = socket.receive();
      ASSERT_FALSE(more.empty()) << c.name << ": " << received;
      received += more;
    }
    const auto bodies = answerBodies(received);
    ASSERT_EQ(bodies.size(), c.answers) << c.name << ": " << received;
    // The expected balance carries over from case to case: 1, 2, 3, then 4 and 5, then 6 and 7.
    for (const auto& answer : bodies) EXPECT_EQ(answer.value("balance", -1), ++balance) << c.name;
  }
}

// The parameter is the kind of database, which freshDatabase turns into a place to store the data.
class PlayerListingTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PlayerListingTest, PagesWalkEveryPlayerOnceInTheOrderTheyCame) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  ServerProcess server(db, testConfig());
  HttpClient http(server.port());
  std::vector<std::string> made;
  for (int i = 0; i < 7; ++i) made.push_back(loginDevice(http, "listed-" + std::to_string(i)).id);
  std::vector<std::string> walked;
  std::vector<std::size_t> sizes;
  std::string after;
  // Ten pages are more than seven players need, so a listing that never reached an empty page
  // would still end and fail the comparisons below.
  for (int page = 0; page < 10; ++page) {
    auto r = HttpClient(server.consolePort())
                 .get("/admin/v1/players?limit=3" + (after.empty() ? "" : "&after=" + after),
                      kTestAdminToken);
    ASSERT_EQ(outcome(r), "200") << r.body;
    // Recorded before the break, so the empty page that ends the walk appears in the sizes as the
    // final 0.
    sizes.push_back(r.json["players"].size());
    if (r.json["players"].empty()) break;
    for (const auto& p : r.json["players"]) walked.push_back(p["player_id"]);
    // The last id of a page is the cursor for the next. The listing has to go on after that
    // player, or the id would appear twice in `walked`.
    after = walked.back();
  }
  EXPECT_EQ(walked, made);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 1, 0}));
  EXPECT_EQ(HttpClient(server.consolePort())
                .get("/admin/v1/players", kTestAdminToken)
                .json["players"]
                .size(),
            7u)
      << "a first page of 100 by default";
  // Covers both sides of the range, text and an empty value for the limit, then a cursor that
  // names no player and one with a broken percent escape. Each must be refused rather than
  // replaced by a default.
  for (const std::string bad : {"limit=0", "limit=1001", "limit=ten", "limit=-1",
                                "limit=", "after=NOSUCHPLAYER", "after=%ZZ"})
    EXPECT_EQ(
        outcome(HttpClient(server.consolePort()).get("/admin/v1/players?" + bad, kTestAdminToken)),
        "400 InvalidRequest")
        << bad;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlayerListingTest, ::testing::ValuesIn(kServerKinds));

// `count` device accounts written straight into the server's SQLite file, in one transaction.
void seedAccounts(const std::string& file, int count) {
  // The server must not be running while this writes. A failed ASSERT leaves only this function,
  // so the caller notices missing accounts by its own count.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  // The parameter ?1 is used twice and bound once: 42 gives the player id P000000000000042 and the
  // device id seeded-42. Both differ from row to row.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO accounts(player_id, title, device_id, password_hash, "
                               "display_name, created) VALUES (printf('P%015d', ?1), 'HILO', "
                               "printf('seeded-%d', ?1), '', 'Seeded player', 1767225600)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  for (int i = 0; i < count; ++i) {
    sqlite3_bind_int(insert, 1, i);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // A statement that has been stepped must be reset before it can be bound and run again.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A page of the player listing read without building it: the players' ids in order. A hundred
// pages of a thousand players built as documents cost the test as much as the server's answers.
class ListedIds : public nlohmann::json_sax<json> {
 public:
  std::vector<std::string> ids;
  // Returning true tells the parser to go on. Values of the kinds not needed here are dropped as
  // they are read.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t& value) override {
    // A player's own id: a key of an object in the "players" array.
    if (idNext_) ids.push_back(value);
    // Cleared after any string, so one key lets through one value at most.
    idNext_ = false;
    return true;
  }
  bool binary(binary_t&) override { return true; }
  // The comma operator changes the depth and then returns true to continue.
  bool start_object(std::size_t) override { return ++depth_, true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool key(string_t& name) override {
    // The outer object is depth 1, the "players" array 2 and a player's object 3. A player_id
    // nested any deeper, or at the top level, is not taken.
    idNext_ = depth_ == 3 && name == "player_id";
    return true;
  }
  // Returning false makes sax_parse fail, so a damaged page ends the walk and shows up as a short
  // count.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
  bool idNext_ = false;
};

TEST(PlayerListingMemoryTest, ListingAHundredThousandPlayersAgainAndAgainKeepsMemoryFlat) {
  TempDir dir;
  // Freed memory goes back at once, so the resident size is what the server holds.
  ServerProcess server(dir.file("db.sqlite"), testConfig(),
                       {{"ASAN_OPTIONS", "quarantine_size_mb=0"}});
  // The first start creates the tables that the seeding fills. The server is then stopped, so that
  // the rows are written while nothing else has the file open.
  server.stop();
  seedAccounts(server.db(), 100'000);
  server.start();
  HttpClient http(server.port());
  // One walk through every player, a page of 1000 at a time; returns how many came.
  const auto walk = [&] {
    std::size_t seen = 0;
    std::string after;
    // A full walk takes 100 pages of 1000 and one empty page; the bound of 200 stops a listing
    // that never ends.
    for (int page = 0; page < 200; ++page) {
      HttpClient console(server.consolePort());
      console.statusAndBodyOnly(true);
      auto r =
          console.get("/admin/v1/players?limit=1000" + (after.empty() ? "" : "&after=" + after),
                      kTestAdminToken);
      ListedIds listed;
      // An error status, a page that doesn't parse and an empty page all end the walk. Only the
      // last is the normal end, and the expected total tells them apart.
      if (r.status != 200 || !json::sax_parse(r.body, &listed) || listed.ids.empty()) break;
      seen += listed.ids.size();
      after = listed.ids.back();
    }
    return seen;
  };
  // The first walk fills whatever the server keeps for good, so the baseline after it leaves the
  // later walks to show only growth that repeats.
  EXPECT_EQ(walk(), 100'000u);
  const double afterOne = residentMiB(server.pid());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(walk(), 100'000u);
  // One unpaged answer was 13 MB, built twice, and memory rose with every call.
  EXPECT_LT(residentMiB(server.pid()) - afterOne, 10.0);
}

}  // namespace
}  // namespace hilo::server::test
