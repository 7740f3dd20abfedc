// Requests and responses as the router sees them, free of any transport.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hilo::server {

// A request as the router sees it: no transport types, so tests and the fuzzer
// drive the router directly.
struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path with an optional query
  std::string authorization;
  std::string body;
  std::string remoteAddress;        // textual IPv4 or IPv6
  std::string idempotencyKey = {};  // the Idempotency-Key header; empty when none was sent
  std::string origin = {};          // the Origin header of a browser's request; empty when none
  std::string forwardedFor = {};    // the X-Forwarded-For header; trusted from set proxies only
  std::string forwardedProto = {};  // X-Forwarded-Proto; trusted from set proxies only
  std::string host = {};            // the Host header
  std::string cookie = {};          // the Cookie header
  std::string csrfToken = {};       // the X-CSRF-Token header of the operator console's calls
  std::string acceptEncoding = {};  // the Accept-Encoding header
  // The caller's country code by the geolocation table (the /geo answer), set by the router
  // for the calls whose rules weigh it.
  std::optional<std::string> country = {};
  // It came in on the operator console's listener, the only one that answers /admin.
  bool console = false;
  // Set by the connection once the login limits were counted for this request (the address's
  // at its header, the account's before it left for a hashing thread): not counted again.
  bool addressCounted = false;
  bool loginScreened = false;
  // Set by the router on the logins that may make an account: takes one from the caller's
  // address's allowance of new accounts in the title; false when it is spent.
  std::function<bool(const std::string& title)> newAccount = {};
};

// What a request's header says before its body is read: enough to refuse a login.
struct RequestHead {
  std::string_view method;
  std::string_view target;
  std::string_view remoteAddress;
  std::string_view forwardedFor;
  std::string_view origin;
  bool console = false;  // on the operator console's listener
};

// What a streamed body's producer did: appended a piece with more to follow, came to the end,
// or failed, which cuts the answer short so the client sees an unfinished transfer rather
// than a complete-looking one.
enum class StreamStep { More, End, Failed };

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  // The protocol error NAME for logs; empty on success.
  std::string error;
  // Further headers (Cache-Control, Location, CORS), name and value.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // Sent in place of `body` without a copy (a page shared by every reader); held until the
  // answer is written, then released.
  std::shared_ptr<const std::string> sharedBody = {};
  // A body too long to hold at once: sent chunked after `body`, each call appending the next
  // piece to its argument, on the connection's own thread, until it answers End or Failed.
  std::function<StreamStep(std::string&)> stream = {};
};

// Bodies past this many bytes are refused with PayloadTooLarge.
inline constexpr std::size_t kBodyLimit = 64 * 1024;

}  // namespace hilo::server
