/*
 * Plays scripted runs of the client on a virtual X display against a server process started for
 * the test. SetUp skips when a tool or the server is missing, then starts the server and makes a
 * temporary folder; play() needs both. It writes the steps there, builds one shell command, blocks
 * until that ends and hands back the status and the combined output.
 */
#include "Window.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace hilo::test {

namespace {

const char* xvfbRun() {
  const char* xvfb = std::getenv("XVFB_RUN");
  return xvfb && *xvfb ? xvfb : nullptr;
}

// Runs the client and keeps the other window up for the whole run; hilo's window is the one in
// front at first.
constexpr const char* kBesideAnotherWindow =
    "xmessage -geometry 200x80+700+0 'another app' &\nother=$!\n\"$@\"\nstatus=$?\n"
    "kill $other\nexit $status\n";

}  // namespace

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overlapping matches count, since the search moves on by one character: "aa" is found twice in
// "aaa".
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string curl(const std::string& args) {
  std::string out;
  FILE* p = popen(("curl -s " + args).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::string stepFile(const std::string& name, const std::map<std::string, std::string>& values) {
  const fs::path file = fs::path(HILO_E2E_STEPS) / name;
  std::string text = readAll(file);
  // The failure does not stop the test; the empty text is returned, and play() refuses to run it.
  if (text.empty()) ADD_FAILURE() << "no step file " << file;
  for (const auto& [key, value] : values) {
    const std::string mark = "{" + key + "}";
    // The search resumes behind the inserted value, so a value that contains its own mark is not
    // expanded again without end.
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

void WindowTest::SetUp() {
  if (!xvfbRun()) GTEST_SKIP() << "xvfb-run not found (apt-get install xvfb)";
  if (needsAnotherWindow() && (!onPath("xdotool") || !onPath("xmessage")))
    GTEST_SKIP() << "xdotool or xmessage missing";
  if (ServerProcess::binary().empty()) GTEST_SKIP() << "this build has no hilo-server";
  server_ = std::make_unique<ServerProcess>(serverOptions());
  ASSERT_FALSE(server_->baseUrl().empty()) << "hilo-server did not start";
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string dirTemplate =
      (fs::temp_directory_path() / ("hilo-" + std::string(test->name()) + "-XXXXXX")).string();
  // mkdtemp overwrites the X's in place, hence the writable string. dir_ is set only once the
  // folder exists, so TearDown, which also runs after a skip, has nothing to remove before that.
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  dir_ = dirTemplate;
}

void WindowTest::TearDown() {
  // A failed test's folder stays for its screenshots and logs.
  if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
}

Played WindowTest::play(const std::string& name, const std::string& steps, const Launch& launch) {
  Played run;
  // Without steps the client would run until the test's time runs out.
  if (steps.empty()) {
    ADD_FAILURE() << name << ": no steps to play";
    return run;
  }
  const fs::path script = dir_ / (name + ".txt"), out = dir_ / (name + ".out");
  std::ofstream(script) << steps;
  // The tests read the client's plain log lines from its standard error.
  std::string command = "HILO_VERBOSE=1 " + launch.environment +
                        " SDL_AUDIODRIVER=" + launch.audio + " " + xvfbRun() +
                        " -a -s '-screen 0 1024x1024x24' ";
  // The script receives the rest of the command line as its arguments, wrapper included, and exits
  // with that command's status, so run.status still reflects the client's run.
  if (launch.anotherWindow) {
    std::ofstream(dir_ / "beside.sh") << kBesideAnotherWindow;
    command += "sh " + (dir_ / "beside.sh").string() + " ";
  }
  if (!launch.wrapper.empty()) command += launch.wrapper + " ";
  command += (launch.program.empty() ? std::string(HILO_BIN) : launch.program) + " --opener " +
             launch.opener + " --scene " + launch.scene + " --server " + server_->baseUrl() +
             " --seed " + std::to_string(launch.seed) + " --width 540 --height 960 --data-dir " +
             (launch.dataDir.empty() ? dir_ : launch.dataDir).string();
  if (launch.fixedStep) command += " --fixed-step";
  // Unpaced counts only together with a fixed step, and it brings the stepped clock along: unpaced
  // alone adds neither option.
  const bool unpaced = launch.fixedStep && launch.unpaced;
  if (launch.steppedClock || unpaced) command += " --clock stepped";
  if (unpaced) command += " --unpaced";
  if (!launch.settings.empty()) {
    std::ofstream(dir_ / "settings.json") << launch.settings;
    command += " --settings " + (dir_ / "settings.json").string();
  }
  command += " " + launch.options + " --script " + script.string() + " > " + out.string() + " 2>&1";
  // This is the raw wait status, not the exit code: on Linux an exit code of 1 arrives as 256, and
  // 0 stays 0.
  run.status = std::system(command.c_str());
  run.output = readAll(out);
  return run;
}

}  // namespace hilo::test
