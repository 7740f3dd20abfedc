/*
 * Answers the operator console's browser requests under /admin: a form sign-in trades the admin
 * token for a session cookie, and later calls are let through on that cookie instead of the token.
 * Console::handle picks sign-in, sign-out, session state or a page file, while authorise is the
 * separate check that sign-out also goes through. Session state and authorise both find the
 * session with sessionOf, which tries the request's cookies against the shared ConsoleSessions.
 * Changes need a matching Origin too, and after sign-in the session's CSRF token, which the page
 * gets from GET /admin/session.
 */
#include "server/api/console.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "server/api/form.h"
#include "server/api/json_fields.h"
#include "server/api/web_client.h"
#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

// The page loads only its own script and style; nothing inline, nothing framed.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

void addPageHeaders(HttpResponse& r) {
  r.headers.emplace_back("Content-Security-Policy", kPolicy);
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Not no-referrer: with it the browser sends "Origin: null" on the sign-in form.
  r.headers.emplace_back("Referrer-Policy", "same-origin");
}

HttpResponse withPageHeaders(HttpResponse r) {
  addPageHeaders(r);
  return r;
}

// 303 makes the browser fetch the new location with GET, so reloading the page after the sign-in
// form does not post the token again.
HttpResponse seeOther(const std::string& location) {
  HttpResponse r;
  r.status = 303;
  r.contentType = "text/plain; charset=utf-8";
  r.body = "see " + location + "\n";
  r.headers.emplace_back("Location", location);
  r.headers.emplace_back("Cache-Control", "no-store");
  return withPageHeaders(std::move(r));
}

// Max-Age is the session's longest life, 28800 seconds with the default 8 hours; the shorter idle
// end is kept by the session record, not the cookie. An empty value with Max-Age 0 makes the
// browser drop the cookie, which works only while Path matches the one it was set with.
std::string cookie(const std::string& value, std::int64_t maxAge, bool tls) {
  std::string c = std::string(kConsoleCookie) + "=" + value +
                  "; Path=/admin; Max-Age=" + std::to_string(maxAge) +
                  "; HttpOnly; SameSite=Strict";
  if (tls) c += "; Secure";
  return c;
}

}  // namespace

// Cuts the header at each ';', trims blanks and splits at the first '=', so a value may itself
// contain '='. For the name b, "a=1; b=x=y; b" gives just "x=y": the last part has no '=' and is
// skipped.
std::vector<std::string> cookieValues(std::string_view header, std::string_view name) {
  std::vector<std::string> out;
  while (!header.empty()) {
    const auto end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
    while (!pair.empty() && (pair.front() == ' ' || pair.front() == '\t')) pair.remove_prefix(1);
    while (!pair.empty() && (pair.back() == ' ' || pair.back() == '\t')) pair.remove_suffix(1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
    out.emplace_back(pair.substr(eq + 1));
  }
  return out;
}

// A missing Origin or Host counts as foreign. The scheme comes from tls, so a flag that differs
// from what the browser used makes even the console's own page fail here.
bool sameOrigin(const HttpRequest& request, bool tls) {
  if (request.origin.empty() || request.host.empty()) return false;
  return equalNoCase(request.origin, std::string(tls ? "https://" : "http://") + request.host);
}

Console::Console(Storage& store, const Clock& clock, ConsoleOptions options, FileCache& files)
    : options_(std::move(options)),
      files_(files),
      sessions_(store, clock, options_.idleSeconds, options_.maxSeconds) {}

// A browser may send several cookies of this name, so they are tried in order until one is live.
// The lookup renews that session's idle time, even for a mere GET /admin/session.
std::optional<ConsoleSession> Console::sessionOf(const HttpRequest& request) {
  for (const auto& value : cookieValues(request.cookie, kConsoleCookie))
    if (auto s = sessions_.use(value)) return s;
  return std::nullopt;
}

HttpResponse Console::handle(const HttpRequest& request, const std::string& path,
                             const std::string& adminTokenHash, bool tls) {
  if (path == "/admin/sign-in" && request.method == "POST")
    return withPageHeaders(signIn(request, adminTokenHash, tls));
  if (path == "/admin/sign-out" && request.method == "POST")
    return withPageHeaders(signOut(request, tls));
  if (path == "/admin/session" && request.method == "GET") return withPageHeaders(session(request));
  if (request.method == "GET" || request.method == "HEAD") {
    if (auto file =
            folderFile(files_, options_.root, "/admin", {path, "", request.acceptEncoding})) {
      // Never cached: an old page must not outlive a fix.
      for (auto& [name, value] : file->headers)
        if (name == "Cache-Control") value = "no-store";
      return withPageHeaders(std::move(*file));
    }
  }
  return errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
}

HttpResponse Console::limited(const std::string& path) const {
  if (path == "/admin/sign-in") return seeOther("/admin/?signin=limited");
  return errorResponse(fail(ErrorCode::RateLimited, "too many admin calls from this address"));
}

HttpResponse Console::signIn(const HttpRequest& request, const std::string& adminTokenHash,
                             bool tls) {
  // A page elsewhere must not sign this browser in to a console of its choosing.
  if (!sameOrigin(request, tls))
    return errorResponse(fail(ErrorCode::Forbidden, "the sign-in came from another origin"));
  // With no admin token hash nobody can sign in, and the page is told so before the form is
  // parsed.
  if (adminTokenHash.empty()) return seeOther("/admin/?signin=none");
  std::string given;
  if (auto form = parseForm(request.body)) {
    if (auto it = form->find("token"); it != form->end()) given = it->second;
  }
  // A body that does not parse or lacks the token field leaves given empty and ends as a wrong
  // token.
  if (given.empty() || !equalSecret(hashToken(given), adminTokenHash)) {
    spdlog::warn("event=console_sign_in ok=false remote={}", request.remoteAddress);
    return seeOther("/admin/?signin=wrong");
  }
  auto made = sessions_.create();
  if (!made) return errorResponse(made.error());
  const ConsoleSession& s = *made;
  spdlog::info("event=console_sign_in ok=true remote={}", request.remoteAddress);
  HttpResponse r = seeOther("/admin/");
  r.headers.emplace_back("Set-Cookie", cookie(s.id, sessions_.maxSeconds(), tls));
  return r;
}

HttpResponse Console::signOut(const HttpRequest& request, bool tls) {
  auto allowed = authorise(request, tls);
  // A session that has already ended still gets its cookie cleared; only a foreign origin or a bad
  // CSRF token stops the sign-out, so another page cannot force it.
  if (!allowed && allowed.error().code == ErrorCode::Forbidden)
    return errorResponse(allowed.error());
  for (const auto& value : cookieValues(request.cookie, kConsoleCookie)) sessions_.remove(value);
  HttpResponse r = jsonResponse(nlohmann::json{{"ok", true}});
  r.headers.emplace_back("Set-Cookie", cookie("", 0, tls));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

HttpResponse Console::session(const HttpRequest& request) {
  // Signed out is a plain answer here: the page asks before it knows.
  auto s = sessionOf(request);
  HttpResponse r = jsonResponse(
      s ? nlohmann::json{{"signed_in", true}, {"csrf", s->csrf}, {"expires", formatUtc(s->expires)}}
        : nlohmann::json{{"signed_in", false}});
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Result<std::string> Console::authorise(const HttpRequest& request, bool tls) {
  auto s = sessionOf(request);
  if (!s) return fail(ErrorCode::NotAuthenticated, "sign in to the console");
  // Names the session in the audit trail without giving away its id: the start of its hash.
  std::string tag = hashToken(s->id).substr(0, 12);
  // Reading needs only the session; other methods, HEAD included, go on to the origin and CSRF
  // checks.
  if (request.method == "GET") return tag;
  if (!sameOrigin(request, tls))
    return fail(ErrorCode::Forbidden, "the request came from another origin");
  if (request.csrfToken.empty() || !equalSecret(request.csrfToken, s->csrf))
    return fail(ErrorCode::Forbidden, "the console's CSRF token is missing or wrong");
  return tag;
}

}  // namespace hilo::server
