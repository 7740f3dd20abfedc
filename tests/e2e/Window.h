// The one launcher of the window tests: a real hilo-server on loopback, a virtual display
// (xvfb-run) and the desktop client playing a step file, what it printed kept. A test derives its
// fixture from WindowTest, which skips where the machine cannot run it and gives each test a
// fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "support/ServerProcess.h"

namespace hilo::test {

struct Played {
  int status = -1;
  std::string output;
};

// How the client is started; the defaults are the usual window test's.
struct Launch {
  std::string scene = "StartScene";
  int seed = 11;
  bool fixedStep = true;
  bool steppedClock = false;  // time away passes at once (app/DeviceClock.h)
  // With the fixed step: game time runs ahead of the wall clock while no request waits, the
  // device clock following it (stepped); off for a test of the real clock.
  bool unpaced = true;
  std::string opener = "true";         // the program that opens web, store and mail targets
  std::string settings;                // a settings file's JSON; empty: none
  std::string options;                 // more of the client's options
  std::string environment;             // NAME=value words the client starts with
  std::string audio = "dummy";         // SDL's audio driver
  bool anotherWindow = false;          // an xmessage window beside the client's for the focus
  std::string wrapper;                 // a command the client runs under, its command line after
  std::string program;                 // empty: this build's client
  std::filesystem::path dataDir = {};  // empty: the test's folder
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The server's options, read by SetUp; a fixture overrides it for test mode or an admin token.
  virtual ServerProcess::Options serverOptions() const { return {}; }
  // Whether the test moves the focus to another window (needs xdotool and xmessage).
  virtual bool needsAnotherWindow() const { return false; }

  ServerProcess& server() { return *server_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Runs the client with these steps; `name` names the script and output files in the folder.
  Played play(const std::string& name, const std::string& steps, const Launch& launch = {});

 private:
  std::unique_ptr<ServerProcess> server_;
  std::filesystem::path dir_;
};

// A step file of tests/e2e/steps, with every {NAME} of `values` replaced by its value.
std::string stepFile(const std::string& name,
                     const std::map<std::string, std::string>& values = {});
std::string readAll(const std::filesystem::path& file);
// Whether `program` is on the PATH.
bool onPath(const char* program);
// How often `part` occurs in `text`.
int count(const std::string& text, const std::string& part);
// What `curl -s ARGS` prints.
std::string curl(const std::string& args);

}  // namespace hilo::test
