#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {

// A real hilo-server child process on a free loopback port.
class ServerProcess {
 public:
  // `db` is a SQLite path or postgres:// URL; `config` the JSON config file text.
  // "{dir}" in `db` and `prefix` stands for the process's own temp folder.
  // `prefix` runs before the server's own command line (a wrapper that execs it in place).
  ServerProcess(std::string db, std::string config, std::map<std::string, std::string> env = {},
                std::vector<std::string> prefix = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts again after stop() or kill() (the constructor starts it first) and waits until it
  // listens; throws when it does not, or when it runs already.
  void start();
  // For the next start().
  void setEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  // SIGTERM and wait; returns the exit status.
  int stop();
  // SIGKILL and wait.
  void kill();
  bool running() const { return pid_ > 0; }
  // Later starts listen on the ports the first one took, as behind a load balancer's fixed list.
  void keepPort() { samePort_ = true; }
  unsigned short port() const { return port_; }
  // The operator console's listener: /admin and /admin/v1 are answered there only.
  unsigned short consolePort() const { return consolePort_; }
  pid_t pid() const { return pid_; }
  const TempDir& dir() const { return dir_; }
  const std::string& db() const { return db_; }
  std::string logFile() const { return dir_.file("server.log"); }

 private:
  TempDir dir_;  // first: db_ and prefix_ may name it
  std::string db_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> prefix_;
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  bool samePort_ = false;
  unsigned short consolePort_ = 0;
};

// The config most tests use: quick password hashing, quiet logs, an admin token in
// the environment (kTestAdminToken).
std::string testConfig(const std::string& extra = "");
inline constexpr const char* kTestAdminToken = "test-admin-token-0123456789abcdef";

// HILO_TEST_PG_URL, or "" when PostgreSQL is not available to this run.
std::string postgresUrl();

// The CPU time (user and system) a process has used so far, in seconds; 0 when unreadable.
double cpuSeconds(pid_t pid);

}  // namespace hilo::server::test
