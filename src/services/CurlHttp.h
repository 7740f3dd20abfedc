// The HTTP client over libcurl on its own worker thread.
#pragma once

#include "platform/Http.h"
#include "services/CurlWorker.h"

namespace hilo::services {

// application/x-www-form-urlencoded: unreserved characters kept, everything else %XX.
std::string encodeForm(const platform::FormFields& fields);

class CurlHttp : public platform::Http {
 public:
  static constexpr std::size_t kMaxGetBytes = 8 << 20;
  static constexpr std::size_t kMaxPostAnswerBytes = 64 << 10;

  explicit CurlHttp(MainThreadPost post, CurlOptions options = {});

  void get(platform::LifetimeToken owner, std::string url,
           std::function<void(const platform::HttpGetResult&)> done) override;
  using platform::Http::postForm;
  void postForm(platform::LifetimeToken owner, std::string url, platform::FormFields fields,
                platform::HttpHeaders headers,
                std::function<void(const platform::HttpPostResult&)> done) override;
  // Requests whose handler has not run yet.
  std::size_t unanswered() const { return worker_.unanswered(); }

 private:
  CurlWorker worker_;
};

}  // namespace hilo::services
