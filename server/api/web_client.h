// The browser client's files under /play/, and the CORS answers for a separate web origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api/http_types.h"

namespace hilo::server {

// GET /play/... from `root` (a folder; empty: no web client). Nullopt when the path is not
// under /play/. Paths that leave the folder, hidden names and missing files answer 404.
std::optional<HttpResponse> webClientFile(const std::string& root, const std::string& path,
                                          const std::string& query);

// The same for any folder served under `prefix` ("/play", "/admin"): `prefix` alone is
// redirected to `prefix` + "/", which serves index.html.
std::optional<HttpResponse> folderFile(const std::string& root, std::string_view prefix,
                                       const std::string& path, const std::string& query);

// The content type a file name's extension calls for.
std::string contentTypeFor(const std::string& name);

// True when `origin` is on the allow-list (exact match; "*" is never honoured with a session).
bool corsAllowed(const std::vector<std::string>& allowList, const std::string& origin);

// Adds the CORS headers for an allowed origin to a response.
void addCorsHeaders(HttpResponse& response, const std::string& origin);

// The answer to a preflight OPTIONS request from an allowed origin.
HttpResponse corsPreflight(const std::string& origin);

}  // namespace hilo::server
