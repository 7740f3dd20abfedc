#include "server/api/web_client.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "server/api/json_fields.h"
#include "server/core/error.h"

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

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The game's page: its own scripts and the WebAssembly they compile, its manifest and service
// worker, calls to this server only, never framed, and a window of its own. The page's one inline
// script and its inline style and handler need 'unsafe-inline' until they move into files.
constexpr const char* kGamePolicy =
    "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self'; "
    "worker-src 'self' blob:; manifest-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; "
    "frame-ancestors 'none'";

void addGamePageHeaders(HttpResponse& r) {
  r.headers.emplace_back("Content-Security-Policy", kGamePolicy);
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
  r.headers.emplace_back("Referrer-Policy", "same-origin");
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

std::optional<HttpResponse> webClientFile(FileCache& cache, const std::string& root,
                                          const FileRequest& request) {
  auto r = folderFile(cache, root, "/play", request);
  if (r) addGamePageHeaders(*r);
  return r;
}

bool acceptsCoding(std::string_view header, std::string_view coding) {
  bool any = false;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = trimmed(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const auto semi = item.find(';');
    const std::string_view name = trimmed(item.substr(0, semi));
    bool refused = false;
    if (semi != std::string_view::npos) {
      std::string_view param = trimmed(item.substr(semi + 1));
      if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
        param.remove_prefix(2);
        // q=0, 0.0, 0.00, 0.000: a weight of nothing refuses the coding.
        refused = !param.empty() && param.find_first_not_of("0.") == std::string_view::npos;
      }
    }
    if (equalNoCase(name, coding)) return !refused;
    if (name == "*") any = !refused;
  }
  return any;
}

std::optional<HttpResponse> folderFile(FileCache& cache, const std::string& root,
                                       std::string_view prefix, const FileRequest& request) {
  const std::string& path = request.path;
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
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
  std::istringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part.front() == '.') return notFound();
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return notFound();
  const auto inside = [&base](const fs::path& name) -> std::optional<fs::path> {
    std::error_code e;
    const fs::path file = fs::weakly_canonical(base / name, e);
    if (e || !fs::is_regular_file(file, e)) return std::nullopt;
    const auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (end != base.end()) return std::nullopt;
    return file;
  };
  const auto file = inside(rest);
  if (!file) return notFound();
  HttpResponse r;
  FileCache::Read read;
  // Only a file with a compressed copy varies by Accept-Encoding: a Vary on every answer would
  // keep a service worker's cache lookups (which send no Accept-Encoding) from matching.
  bool varies = false;
  // Brotli first: smaller than gzip where the build made both.
  std::error_code age;
  const auto fileTime = fs::last_write_time(*file, age);
  for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    const auto variant = inside(rest + suffix);
    if (!variant) continue;
    // A copy older than its file is of an earlier build: the file itself goes instead.
    std::error_code e;
    if (age || fs::last_write_time(*variant, e) < fileTime || e) continue;
    varies = true;
    if (!acceptsCoding(request.acceptEncoding, coding)) continue;
    read = cache.read(*variant);
    if (read.outcome == FileCache::Outcome::Missing) continue;
    if (read.outcome == FileCache::Outcome::Ok) r.headers.emplace_back("Content-Encoding", coding);
    if (read.outcome != FileCache::Outcome::Missing) break;
  }
  if (read.outcome == FileCache::Outcome::Missing) read = cache.read(*file);
  if (read.outcome == FileCache::Outcome::Busy)
    return errorResponse(fail(ErrorCode::ServiceUnavailable, "too many readers of served files"));
  if (read.outcome == FileCache::Outcome::Missing) return notFound();
  r.contentType = contentTypeFor(file->filename().string());
  r.sharedBody = std::move(read.bytes);
  r.headers.emplace_back("Cache-Control", versioned(request.query)
                                              ? "public, max-age=31536000, immutable"
                                              : "no-cache");
  if (varies) addVary(r, "Accept-Encoding");
  return r;
}

void addVary(HttpResponse& response, std::string_view name) {
  for (auto& [header, value] : response.headers)
    if (equalNoCase(header, "Vary")) {
      value += ", ";
      value += name;
      return;
    }
  response.headers.emplace_back("Vary", std::string(name));
}

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool corsAllowed(const std::vector<std::string>& allowList, const std::string& origin) {
  if (origin.empty()) return false;
  for (const auto& allowed : allowList)
    if (allowed == origin) return true;
  return false;
}

void addCorsHeaders(HttpResponse& response, const std::string& origin) {
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  addVary(response, "Origin");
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
