/*
 * Answers HTTP calls from scripted values. Each call settles its result and logs an event at once,
 * so changing the script afterwards does not alter an answer already under way. Only delivery is
 * deferred: a closure holding the result goes to `post`, with the caller's callback wrapped by
 * platform::guarded under the owner's token.
 */
#include "sim/SimHttp.h"

#include <algorithm>
#include <cctype>

namespace hilo::sim {

namespace {

// Matches "geo" anywhere in the address, in any letter case.
bool isGeoAddress(const std::string& url) {
  std::string lower(url);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("geo") != std::string::npos;
}

platform::HttpGetResult failedGet() {
  platform::HttpGetResult r;
  r.error = "Could not connect to server";
  return r;
}

}  // namespace

void SimHttp::setProbeSizes(std::vector<std::size_t> sizes) {
  probeSizes = std::move(sizes);
  probeIndex_ = 0;
}

// Each call uses up one scripted size and then stays on the last. With {100000, 0} the first probe
// gets 100000 bytes and all later ones fail. The empty check must come first, since size() - 1
// would wrap around.
platform::HttpGetResult SimHttp::probe() {
  if (probeSizes.empty()) return failedGet();
  const std::size_t size = probeSizes[std::min(probeIndex_, probeSizes.size() - 1)];
  ++probeIndex_;
  if (size == 0) return failedGet();
  platform::HttpGetResult r;
  r.ok = true;
  r.body.assign(size, 'x');
  r.bytes = size;
  return r;
}

platform::HttpGetResult SimHttp::geo() const {
  if (!geoBody) return failedGet();
  platform::HttpGetResult r;
  r.ok = true;
  r.body = *geoBody;
  r.bytes = geoBody->size();
  return r;
}

void SimHttp::get(platform::LifetimeToken owner, std::string url,
                  std::function<void(const platform::HttpGetResult&)> done) {
  platform::HttpGetResult result = isGeoAddress(url) ? geo() : probe();
  events_.add("http", "GET " + url +
                          (result.ok ? " " + std::to_string(result.bytes) + " bytes" : " failed"));
  // Without `post` the callback never runs, though the event is logged and a probe size is used
  // up.
  if (!post) return;
  post([deliver = platform::guarded(std::move(owner), std::move(done)),
        result = std::move(result)] { deliver(result); });
}

void SimHttp::postForm(platform::LifetimeToken owner, std::string url, platform::FormFields fields,
                       platform::HttpHeaders headers,
                       std::function<void(const platform::HttpPostResult&)> done) {
  platform::HttpPostResult result;
  result.ok = !postsFail;
  result.answered = !postsFail;
  if (postsFail) result.error = "Could not connect to server";
  // Field names only: a form may carry a password.
  std::string names;
  // Runs before the push_back below, which moves the fields away.
  for (const auto& f : fields) names += " " + f.first;
  events_.add("http", "POST " + url + names + (result.ok ? "" : " failed"));
  if (result.ok) posts_.push_back({url, std::move(fields), std::move(headers)});
  if (!post) return;
  post([deliver = platform::guarded(std::move(owner), std::move(done)),
        result = std::move(result)] { deliver(result); });
}

}  // namespace hilo::sim
