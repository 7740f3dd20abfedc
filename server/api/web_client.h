// The browser client's files under /play/, and the CORS answers for a separate web origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api/file_cache.h"
#include "server/api/http_types.h"

namespace hilo::server {

// What a file request asks for: the path, its query, and the request's Accept-Encoding.
struct FileRequest {
  std::string path;
  std::string query;
  std::string acceptEncoding = {};
};

// GET or HEAD of /play/... from `root` (a folder; empty: no web client), with the page's
// security headers. Nullopt when the path is not under /play/. Paths that leave the folder,
// hidden names and missing files answer 404; past the cache's readers, 503.
std::optional<HttpResponse> webClientFile(FileCache& cache, const std::string& root,
                                          const FileRequest& request);

// The same for any folder served under `prefix` ("/play", "/admin"): `prefix` alone is
// redirected to `prefix` + "/", which serves index.html. A file's "NAME.br" or "NAME.gz"
// beside it is sent instead, with its Content-Encoding, when the request accepts that coding.
std::optional<HttpResponse> folderFile(FileCache& cache, const std::string& root,
                                       std::string_view prefix, const FileRequest& request);

// The codings an Accept-Encoding header accepts, by name ("gzip", "br"); q=0 refuses one.
bool acceptsCoding(std::string_view acceptEncoding, std::string_view coding);

// The content type a file name's extension calls for.
std::string contentTypeFor(const std::string& name);

// ASCII letters compared without case, as header names and schemes are.
bool equalNoCase(std::string_view a, std::string_view b);

// True when `origin` is on the allow-list (exact match; "*" is never honoured with a session).
bool corsAllowed(const std::vector<std::string>& allowList, const std::string& origin);

// Adds `name` to a response's Vary header, making one when it has none.
void addVary(HttpResponse& response, std::string_view name);

// Adds the CORS headers for an allowed origin to a response.
void addCorsHeaders(HttpResponse& response, const std::string& origin);

// The answer to a preflight OPTIONS request from an allowed origin.
HttpResponse corsPreflight(const std::string& origin);

}  // namespace hilo::server
