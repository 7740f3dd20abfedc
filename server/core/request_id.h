// The id of the request a thread is serving, for its log lines and its answer.
#pragma once

#include <string>
#include <string_view>

namespace hilo::server {

// A caller's X-Request-Id is kept only when it is 1 to 64 letters, digits, '-', '_', '.' or ':',
// so it can go into a log line or a header as it is.
bool acceptableRequestId(std::string_view id);

// A fresh id: this process's random prefix and a counter.
std::string newRequestId();

// The id of the request being served on this thread; empty between requests. Work handed to
// another thread sets it there too, so this holds for everything logged on its way.
std::string_view currentRequestId();

// Sets this thread's current id for its lifetime, then clears it.
class RequestIdScope {
 public:
  explicit RequestIdScope(std::string_view id);
  ~RequestIdScope();
  RequestIdScope(const RequestIdScope&) = delete;
  RequestIdScope& operator=(const RequestIdScope&) = delete;
};

}  // namespace hilo::server
