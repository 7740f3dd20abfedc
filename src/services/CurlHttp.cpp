/*
 * Offers GET and form POST on top of the worker thread. Each call builds a request, wraps the
 * caller's handler with its owner's lifetime token and submits both; the worker's raw response is
 * then translated into the platform's result type just before the handler is called. An HTTP
 * status outside 200 to 299 counts as a failure, just as a broken transfer does.
 */
#include "services/CurlHttp.h"

namespace hilo::services {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Works on bytes, so each byte of a multi-byte character is escaped by itself. The loop variable
// is unsigned because a negative char would index outside kHex. Byte 0xC3 gives 12 and 3, hence
// %C3; a space becomes %20, not a plus sign.
void encodeInto(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

bool success(const HttpResponse& r) {
  return r.transferred && r.status >= 200 && r.status < 300;
}

// Meant for responses that success() has refused; a transfer without an answer has no status, so
// its own error text is used.
std::string failure(const HttpResponse& r) {
  if (!r.transferred) return r.error;
  return "HTTP status " + std::to_string(r.status);
}

}  // namespace

// Fields a = "1 2" and b = "&" give a=1%202&b=%26, so separators inside values cannot be mistaken
// for real ones.
std::string encodeForm(const platform::FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    encodeInto(out, name);
    out += '=';
    encodeInto(out, value);
  }
  return out;
}

CurlHttp::CurlHttp(MainThreadPost post, CurlOptions options) : worker_(std::move(post), options) {}

void CurlHttp::get(platform::LifetimeToken owner, std::string url,
                   std::function<void(const platform::HttpGetResult&)> done) {
  HttpRequest request;
  request.url = std::move(url);
  request.maxBytes = kMaxGetBytes;
  request.followRedirects = true;  // public pages move between http and https
  auto deliver = platform::guarded(std::move(owner), std::move(done));
  worker_.submit(std::move(request), [deliver](const HttpResponse& r) {
    platform::HttpGetResult result;
    result.ok = success(r);
    // Set for failures too, so the caller can account for data received in vain.
    result.bytes = r.bytes;
    if (result.ok)
      result.body = r.body;
    else
      result.error = failure(r);
    deliver(result);
  });
}

void CurlHttp::postForm(platform::LifetimeToken owner, std::string url, platform::FormFields fields,
                        platform::HttpHeaders headers,
                        std::function<void(const platform::HttpPostResult&)> done) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  for (auto& [name, value] : headers) {
    // A line break would start another header or end them: never sent.
    if ((name + value).find_first_of("\r\n") != std::string::npos) {
      auto deliver = platform::guarded(std::move(owner), std::move(done));
      platform::HttpPostResult refused;
      refused.error = "a header holds a line break";
      // The refusal takes the normal route through the worker, so the handler runs later on the
      // main thread and not inside this call. The outcome of the empty request is ignored.
      worker_.submit({}, [deliver, refused](const HttpResponse&) { deliver(refused); });
      return;
    }
    request.headers.push_back(name + ": " + value);
  }
  request.body = encodeForm(fields);
  request.maxBytes = kMaxPostAnswerBytes;
  auto deliver = platform::guarded(std::move(owner), std::move(done));
  worker_.submit(std::move(request), [deliver](const HttpResponse& r) {
    platform::HttpPostResult result;
    result.ok = success(r);
    // Tells a server that replied with, say, 404 (answered but not ok) from one that gave no
    // complete answer.
    result.answered = r.transferred;
    if (!result.ok) result.error = failure(r);
    deliver(result);
  });
}

}  // namespace hilo::services
