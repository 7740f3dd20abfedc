// The route table and the helpers its handlers answer with.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "server/api/http_types.h"
#include "server/api/json_fields.h"

namespace hilo::server {

// A handler gets the request and its bearer token (empty when none was sent).
using RouteHandler = std::function<HttpResponse(const HttpRequest&, std::string_view bearer)>;

// (method, path) -> handler.
using RouteTable = std::map<std::pair<std::string, std::string>, RouteHandler>;

// The JSON of a successful result, or its error.
template <typename T, typename ToJson>
HttpResponse answer(const Result<T>& result, ToJson&& toJson) {
  if (!result) return errorResponse(result.error());
  return jsonResponse(toJson(result.value()));
}

// Reads the body, then runs `run` with the fields; a body fault answers InvalidRequest.
template <typename Run>
HttpResponse withFields(const HttpRequest& request, Run&& run) {
  auto fields = JsonFields::parse(request.body);
  if (!fields) return errorResponse(fields.error());
  return run(*fields);
}

}  // namespace hilo::server
