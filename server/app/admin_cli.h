// `hilo-server admin ...`: the operator's actions from the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "server/domain/backend.h"

namespace hilo::server {

// What `hilo-server admin …` was asked to do.
struct AdminArgs {
  std::string command;
  std::string playerId;
  std::string code;
  std::int64_t balance = 0;
  std::int64_t payoutId = 0;
  std::string status;
  std::string title = "HILO";
  std::string key;
  std::string value;
  std::string action;
  // Listings: rows after this id, at most `limit` (0: all of them).
  std::int64_t after = 0;
  std::int64_t limit = 0;
};

// Adds the admin subcommands under `admin`.
void addAdminCommands(CLI::App& admin, AdminArgs& args);

// Prints JSON on stdout; returns the process exit code (0 on success).
int runAdmin(const AdminArgs& args, Backend& backend);

// `hilo-server admin hash-token` reads a token on stdin and prints its hash.
int runHashToken();

}  // namespace hilo::server
