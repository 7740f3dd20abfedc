/*
 * Runs the server binary as a child process for a test, in a fresh temporary directory that holds
 * its config, its port files and, unless another is named, its database. The constructor makes the
 * directory and spawns; the spawn returns once the port file holds a port, the child has exited or
 * the time is up. A filled baseUrl_ is the sign of success, and a pid_ above zero marks a child
 * still to be reaped. A restart reuses the directory and port, while destruction stops the child
 * before deleting its files.
 */
#include "support/ServerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace hilo::test {

std::string ServerProcess::admin(const std::string& args) const {
  std::string out;
  // The shell splits args, so quoting is up to the caller; only standard output is captured.
  FILE* p = popen((binary() + " admin " + args + " --db " + dbPath()).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::string ServerProcess::binary() {
#ifdef HILO_SERVER_BINARY
  if (std::filesystem::exists(HILO_SERVER_BINARY)) return HILO_SERVER_BINARY;
#endif
  return {};
}

ServerProcess::ServerProcess(const Options& options) : options_(options) {
  char pattern[] = "/tmp/hilo-unit-server-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array. On failure dir_ stays empty and
  // the destructor removes nothing.
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  spawn(options);
}

void ServerProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool ServerProcess::restart() {
  stop();
  Options again = options_;
  again.port = std::stoi(baseUrl_.substr(baseUrl_.rfind(':') + 1));
  if (again.database.empty()) again.database = dbPath();
  // A port file left from the last run would end the wait in spawn before the new server listens.
  std::filesystem::remove(dir_ + "/port");
  std::filesystem::remove(dir_ + "/port.console");
  baseUrl_.clear();
  spawn(again);
  return !baseUrl_.empty();
}

void ServerProcess::spawn(const Options& options) {
  const std::string config = dir_ + "/config.json";
  const std::string portFile = dir_ + "/port";
  std::ofstream(config) << R"({"password_cost": "minimum", "log_level": "warn")"
                        << (options.configMembers.empty() ? "" : ", " + options.configMembers)
                        << "}";
  const std::string db = options.database.empty() ? dir_ + "/db.sqlite" : options.database;
  std::vector<std::string> args = {binary(),
                                   "--config",
                                   config,
                                   "--db",
                                   db,
                                   "--listen",
                                   "127.0.0.1:" + std::to_string(options.port),
                                   "--port-file",
                                   portFile,
                                   "--console-listen",
                                   "127.0.0.1:0",
                                   "--console-port-file",
                                   portFile + ".console"};
  // These pointers reach into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's lines come before the inherited ones, so a lookup taking the first match finds
  // them.
  std::vector<std::string> env = options.environment;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    return;
  }
  // A bound on waiting, not a measurement: a server that never listens fails the test. An
  // ASan build on a loaded machine can take many seconds to open its database.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(portFile);
    int port = 0;
    // Fails while the file is absent or empty, and the loop polls again.
    if (in >> port && port > 0) {
      baseUrl_ = "http://127.0.0.1:" + std::to_string(port);
      std::ifstream console(portFile + ".console");
      int consolePort = 0;
      console >> consolePort;
      consoleUrl_ = "http://127.0.0.1:" + std::to_string(consolePort);
      return;
    }
    int status = 0;
    // The child ended before listening and is now reaped; clearing pid_ keeps stop() from
    // signalling a stale id.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::~ServerProcess() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

}  // namespace hilo::test
