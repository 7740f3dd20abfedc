/*
 * Runs the server binary as a child process with its config, ports and log in a directory of its
 * own. start() builds arguments and environment, forks, then polls the port file until the child
 * has written its port, or throws. stop() and kill() end the child and reap it, and pid_ is above
 * 0 only while a child is held, which is what allows another start().
 */
#include "tests/server/support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hilo::server::test {

namespace {

// Searches from the beginning after each replacement, so `dir` must not itself contain "{dir}" or
// the loop would not end.
std::string withDir(std::string text, const std::string& dir) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
    text.replace(at, 5, dir);
  return text;
}

}  // namespace

// dir_ has to be initialised before db_, which uses its path, and the config must be on disk
// before start() launches the child.
ServerProcess::ServerProcess(std::string db, std::string config,
                             std::map<std::string, std::string> env,
                             std::vector<std::string> prefix)
    : db_(withDir(std::move(db), dir_.path().string())), env_(std::move(env)) {
  for (auto& p : prefix) prefix_.push_back(withDir(std::move(p), dir_.path().string()));
  std::ofstream(dir_.file("config.json")) << config;
  start();
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) kill();
}

void ServerProcess::start() {
  // A second start would leave the first process running unseen, on the same database.
  if (pid_ > 0) throw std::logic_error("hilo-server is running already");
  const std::string portFile = dir_.file("port");
  const std::string consolePortFile = dir_.file("console-port");
  // A port file left by an earlier run would be taken for the new child's answer in the wait
  // below.
  std::remove(portFile.c_str());
  std::remove(consolePortFile.c_str());
  std::vector<std::string> args = prefix_;
  const auto kept = [this](unsigned short port) {
    return samePort_ && port != 0 ? "127.0.0.1:" + std::to_string(port) : "127.0.0.1:0";
  };
  std::vector<std::string> own = {HILO_SERVER_BINARY,
                                  "--config",
                                  dir_.file("config.json"),
                                  "--db",
                                  db_,
                                  "--listen",
                                  kept(port_),
                                  "--port-file",
                                  portFile,
                                  "--console-listen",
                                  kept(consolePort_),
                                  "--console-port-file",
                                  consolePortFile};
  // The prefix comes first, so when there is one its first word is the program run. execve does
  // not search PATH, so that word must be a path.
  args.insert(args.end(), own.begin(), own.end());
  // Everything the child needs is built before fork: only async-signal-safe calls after.
  std::map<std::string, std::string> env = {{"HILO_ADMIN_TOKEN", kTestAdminToken}};
  // emplace keeps an existing key, so the test token wins over an inherited one; the assignment
  // from env_ below overrides both.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  for (const auto& [k, v] : env_) env[k] = v;
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  // These pointers reach into args and envText, so neither may change before execve.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int logFd = open(logFile().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (logFd < 0) throw std::runtime_error("cannot open the server log");
  // The death signal requested below follows the thread that forks, so start() must run on a
  // thread that outlives the server.
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A test that crashes must not leave its servers running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(logFd, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the exit handlers copied from the test process.
    _exit(127);
  }
  close(logFd);
  // Startup includes opening the store; generous for sanitizer builds.
  for (int i = 0; i < 600; ++i) {
    std::ifstream in(portFile);
    unsigned port = 0;
    // A missing or empty file fails the read, and the loop tries again: 600 rounds of 50 ms, about
    // 30 seconds.
    if (in >> port && port != 0) {
      port_ = static_cast<unsigned short>(port);
      // Written before the game's.
      std::ifstream console(consolePortFile);
      unsigned consolePort = 0;
      console >> consolePort;
      consolePort_ = static_cast<unsigned short>(consolePort);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its pid may be reused and must not be signalled
      // later.
      pid_ = -1;
      throw std::runtime_error("hilo-server exited at start; see " + logFile());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill();
  throw std::runtime_error("hilo-server did not start listening");
}

// Returns the raw wait status, to be read with WIFEXITED and the like, or -1 when nothing runs.
// The wait has no time limit.
int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

void ServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// `extra` is JSON members without braces, such as "threads_x": 1, joined after a comma.
std::string testConfig(const std::string& extra) {
  return std::string(R"({"password_cost": "minimum", "log_level": "warn", "threads": 8)") +
         (extra.empty() ? "" : ", " + extra) + "}";
}

std::string postgresUrl() {
  const char* url = std::getenv("HILO_TEST_PG_URL");
  return url == nullptr ? "" : url;
}

// Adds user and system clock ticks: 250 at 100 a second give 2.5. A process that is gone gives 0.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields counted after the command's closing parenthesis: the command may hold spaces.
  const auto end = text.rfind(')');
  if (end == std::string::npos) return 0;
  // Skips ") " to reach field 3; the loop then drops fields 3 to 13, leaving 14 and 15, the user
  // and system times.
  std::istringstream fields(text.substr(end + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace hilo::server::test
