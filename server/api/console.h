// The operator console under /admin/: its page, sign-in with the admin token into a cookie
// session, and the checks that let a browser's /admin/v1 calls through.
#pragma once

#include <cstdint>
#include <string>

#include "server/api/console_sessions.h"
#include "server/api/file_cache.h"
#include "server/api/http_types.h"
#include "server/core/clock.h"
#include "server/core/result.h"

namespace hilo::server {

struct ConsoleOptions {
  // Folder of the console's page (index.html, console.js, console.css); empty: none.
  std::string root;
  std::int64_t idleSeconds = 30 * 60;
  std::int64_t maxSeconds = 8 * 3600;
};

// The cookie that carries a console session id (never the admin token).
inline constexpr const char* kConsoleCookie = "hilo_console";

class Console {
 public:
  // The page's files come through `files`, shared with the other served folders.
  Console(Storage& store, const Clock& clock, ConsoleOptions options, FileCache& files);

  // /admin and every /admin/... but /admin/v1/...: GET of the page's files, GET /admin/session
  // ({"signed_in", "csrf", "expires"}), POST /admin/sign-in (a form with the token), POST
  // /admin/sign-out. `tls`: the browser reached us over TLS (a trusted proxy says so); the cookie
  // is then Secure.
  HttpResponse handle(const HttpRequest& request, const std::string& path,
                      const std::string& adminTokenHash, bool tls);
  // The answer when the admin rate limit refuses a console request: the sign-in form says so.
  HttpResponse limited(const std::string& path) const;
  // A /admin/v1 call without a bearer token: it needs a live console session, and unless it is
  // a GET, the session's CSRF token in X-CSRF-Token and this server's own Origin. Answers the
  // session's tag for the audit trail.
  Result<std::string> authorise(const HttpRequest& request, bool tls);

 private:
  HttpResponse signIn(const HttpRequest& request, const std::string& adminTokenHash, bool tls);
  HttpResponse signOut(const HttpRequest& request, bool tls);
  HttpResponse session(const HttpRequest& request);
  std::optional<ConsoleSession> sessionOf(const HttpRequest& request);

  ConsoleOptions options_;
  FileCache& files_;
  ConsoleSessions sessions_;
};

// The values of every cookie named `name` in a Cookie header, in order.
std::vector<std::string> cookieValues(std::string_view header, std::string_view name);

// True when a browser's Origin header names this server as the request reached it.
bool sameOrigin(const HttpRequest& request, bool tls);

}  // namespace hilo::server
