// A hilo-server child process on a free loopback port with its own temporary SQLite file.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace hilo::test {

class ServerProcess {
 public:
  // The built server binary, or empty when this build has none.
  static std::string binary();

  // What a test adds: members of the config file (`"test_mode": true`) and NAME=VALUE lines of
  // the server's environment (`HILO_ADMIN_TOKEN=...`).
  struct Options {
    std::string configMembers;
    std::vector<std::string> environment;
    std::string database = {};  // another server's SQLite file to share; empty: a file of its own
    int port = 0;               // 0: any free port
  };

  // Starts the server and waits until it listens; baseUrl() is empty when it did not start.
  ServerProcess() : ServerProcess(Options{}) {}
  explicit ServerProcess(const Options& options);
  ~ServerProcess();
  // Stops the server (SIGTERM, waited for) and starts it again on the same port and database.
  void stop();
  bool restart();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& baseUrl() const { return baseUrl_; }
  // The operator console's listener, where /admin/v1 is answered.
  const std::string& consoleUrl() const { return consoleUrl_; }
  // The server's SQLite file, for the operator's admin commands.
  std::string dbPath() const { return dir_ + "/db.sqlite"; }
  // What `hilo-server admin ARGS --db <this server's file>` prints.
  std::string admin(const std::string& args) const;

 private:
  void spawn(const Options& options);

  Options options_;
  std::string dir_;
  std::string baseUrl_;
  std::string consoleUrl_;
  pid_t pid_ = -1;
};

}  // namespace hilo::test
