// The HTTP client: GET with the body text, the error text and the number of body bytes received,
// and URL-encoded form posts. Completions run on the main thread between frames, never inside
// the call, and only while the caller's lifetime token is alive.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Lifetime.h"

namespace hilo::platform {

struct HttpGetResult {
  bool ok = false;        // a 2xx answer arrived in full
  std::string body;       // empty on failure
  std::string error;      // empty on success
  std::size_t bytes = 0;  // body bytes received, also of a failed GET
};

struct HttpPostResult {
  bool ok = false;        // the endpoint answered 2xx
  bool answered = false;  // the endpoint answered at all (any status)
  std::string error;
};

// Fields in the order they are sent; names and values are encoded by the client.
using FormFields = std::vector<std::pair<std::string, std::string>>;
// Extra request headers: name, value.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class Http {
 public:
  virtual ~Http() = default;
  virtual void get(LifetimeToken owner, std::string url,
                   std::function<void(const HttpGetResult&)> done) = 0;
  void postForm(LifetimeToken owner, std::string url, FormFields fields,
                std::function<void(const HttpPostResult&)> done) {
    postForm(std::move(owner), std::move(url), std::move(fields), {}, std::move(done));
  }
  virtual void postForm(LifetimeToken owner, std::string url, FormFields fields,
                        HttpHeaders headers, std::function<void(const HttpPostResult&)> done) = 0;
};

}  // namespace hilo::platform
