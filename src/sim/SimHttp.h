// The scripted HTTP of a headless app. A GET whose address contains "geo" is the geolocation
// service; any other GET is the connectivity probe. Answers come in the frame after the call,
// through `post`. Form posts that reach the endpoint are kept for `expect posted`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "sim/SimServices.h"

namespace hilo::sim {

class SimHttp : public platform::Http {
 public:
  static constexpr const char* kDefaultGeo = R"({"country":"United States","countryCode":"US"})";

  explicit SimHttp(EventLog& events) : events_(events) {}

  std::function<void(std::function<void()>)> post;
  // Body sizes of successive probe GETs; the last one repeats; 0 fails the GET.
  std::vector<std::size_t> probeSizes{100000};
  std::optional<std::string> geoBody{kDefaultGeo};  // empty: the GET fails
  bool postsFail = false;

  struct Post {
    std::string url;
    platform::FormFields fields;
    platform::HttpHeaders headers;
  };
  const std::vector<Post>& posts() const { return posts_; }

  void setProbeSizes(std::vector<std::size_t> sizes);

  void get(platform::LifetimeToken owner, std::string url,
           std::function<void(const platform::HttpGetResult&)> done) override;
  using platform::Http::postForm;
  void postForm(platform::LifetimeToken owner, std::string url, platform::FormFields fields,
                platform::HttpHeaders headers,
                std::function<void(const platform::HttpPostResult&)> done) override;

 private:
  platform::HttpGetResult probe();
  platform::HttpGetResult geo() const;

  EventLog& events_;
  std::size_t probeIndex_ = 0;
  std::vector<Post> posts_;
};

}  // namespace hilo::sim
