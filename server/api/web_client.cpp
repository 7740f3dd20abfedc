/*
 * Serves files from a folder and builds the cross-origin headers the router adds. webClientFile()
 * is folderFile() with "/play" as the prefix. folderFile() first vets the path as text, then
 * resolves it on disk, checks that the result still lies under the root and reads the whole file
 * into the response. Its refusals inside the prefix share the one notFound() answer, so they look
 * alike to a caller.
 */
#include "server/api/web_client.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace hilo::server {

namespace fs = std::filesystem;

namespace {

HttpResponse notFound() {
  HttpResponse r;
  r.status = 404;
  r.contentType = "text/plain; charset=utf-8";
  r.body = "not found\n";
  r.error = "NotFound";
  return r;
}

// A versioned URL (?v=...) names one build's file forever; the page itself and plain names
// are checked again on every load so that a new build is picked up.
bool versioned(const std::string& query) {
  // Splits "a=1&v=7" at each '&' and finds "v=7"; a bare "v=" has size 2 and does not count.
  std::istringstream parts(query);
  std::string part;
  while (std::getline(parts, part, '&'))
    if (part.rfind("v=", 0) == 0 && part.size() > 2) return true;
  return false;
}

}  // namespace

std::string contentTypeFor(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".ico") return "image/x-icon";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

std::optional<HttpResponse> webClientFile(const std::string& root, const std::string& path,
                                          const std::string& query) {
  return folderFile(root, "/play", path, query);
}

std::optional<HttpResponse> folderFile(const std::string& root, std::string_view prefix,
                                       const std::string& path, const std::string& query) {
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  // Keeps "/playground" from matching "/play": the character after the prefix has to be a slash.
  if (path.size() > prefix.size() && path[prefix.size()] != '/') return std::nullopt;
  if (root.empty()) return notFound();
  if (path == prefix) {
    // The page's relative URLs need the trailing slash.
    HttpResponse r;
    r.status = 308;
    r.contentType = "text/plain; charset=utf-8";
    r.headers.emplace_back("Location", std::string(prefix) + "/");
    return r;
  }
  std::string rest = path.substr(prefix.size() + 1);
  if (rest.empty()) rest = "index.html";
  // Only plain names below the folder: no "..", no hidden files, no escapes or NULs.
  for (const char c : rest)
    if (c == '\\' || c == '%' || c == '\0') return notFound();
  // The test for an empty part also catches a rest that starts with a slash, as "/play//x" leaves
  // "/x"; joined below, an absolute path would replace the base folder altogether.
  std::istringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part.front() == '.') return notFound();
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return notFound();
  const fs::path file = fs::weakly_canonical(base / rest, ec);
  if (ec || !fs::is_regular_file(file, ec)) return notFound();
  // weakly_canonical() has resolved symbolic links by now, so a link leading out of the folder is
  // caught here. The comparison goes part by part: "web2" is not taken for "web", as it would be
  // by a text prefix.
  const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  if (end != base.end()) return notFound();
  std::ifstream in(file, std::ios::binary);
  if (!in) return notFound();
  std::ostringstream bytes;
  bytes << in.rdbuf();
  HttpResponse r;
  r.contentType = contentTypeFor(file.filename().string());
  r.body = std::move(bytes).str();
  r.headers.emplace_back("Cache-Control",
                         versioned(query) ? "public, max-age=31536000, immutable" : "no-cache");
  return r;
}

bool corsAllowed(const std::vector<std::string>& allowList, const std::string& origin) {
  if (origin.empty()) return false;
  for (const auto& allowed : allowList)
    if (allowed == origin) return true;
  return false;
}

void addCorsHeaders(HttpResponse& response, const std::string& origin) {
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  // The answer differs by origin, so a cache must not give one origin's copy to another.
  response.headers.emplace_back("Vary", "Origin");
}

HttpResponse corsPreflight(const std::string& origin) {
  HttpResponse r;
  r.status = 204;
  r.contentType = "text/plain; charset=utf-8";
  addCorsHeaders(r, origin);
  r.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  // A browser withholds a call whose own headers are not listed, so a new request header has to be
  // added here.
  r.headers.emplace_back("Access-Control-Allow-Headers",
                         "Authorization, Content-Type, Idempotency-Key");
  r.headers.emplace_back("Access-Control-Max-Age", "600");
  return r;
}

}  // namespace hilo::server
