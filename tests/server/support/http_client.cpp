#include "tests/server/support/http_client.h"

#include <cctype>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

namespace hilo::server::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

std::string Reply::error() const {
  if (json.is_object() && json.contains("error") && json["error"].is_string())
    return json["error"].get<std::string>();
  return "";
}

HttpClient::HttpClient(unsigned short port, bool retryIdle) : port_(port), retryIdle_(retryIdle) {}

HttpClient::~HttpClient() {
  if (stream_) {
    beast::error_code ignored;
    stream_->socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  }
}

bool HttpClient::connect() {
  if (stream_ && stream_->socket().is_open()) return true;
  stream_ = std::make_unique<beast::tcp_stream>(io_);
  buffer_.clear();
  beast::error_code ec;
  stream_->socket().connect({net::ip::make_address("127.0.0.1"), port_}, ec);
  if (ec) {
    stream_.reset();
    return false;
  }
  stream_->socket().set_option(net::ip::tcp::no_delay(true), ec);
  return true;
}

Reply HttpClient::readReply() {
  Reply reply;
  http::response_parser<http::string_body> parser;
  parser.body_limit(16 * 1024 * 1024);
  beast::error_code ec;
  http::read(*stream_, buffer_, parser, ec);
  if (ec) {
    stream_.reset();
    return reply;
  }
  auto& res = parser.get();
  reply.status = static_cast<int>(res.result_int());
  reply.body = res.body();
  for (const auto& field : res) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = std::string(field.value());
  }
  reply.json = nlohmann::json::parse(reply.body, nullptr, false);
  if (!res.keep_alive()) stream_.reset();
  return reply;
}

Reply HttpClient::request(const std::string& method, const std::string& target,
                          const std::string& body, const std::string& token,
                          const std::string& contentType, const std::string& idempotencyKey) {
  // One retry covers a keep-alive connection the server closed while idle.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = stream_ != nullptr && retryIdle_;
    if (!connect()) return {};
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    if (!idempotencyKey.empty()) req.set("Idempotency-Key", idempotencyKey);
    if (!body.empty() || method == "POST") {
      req.set(http::field::content_type, contentType);
      req.body() = body;
    }
    req.keep_alive(true);
    req.prepare_payload();
    beast::error_code ec;
    http::write(*stream_, req, ec);
    if (ec) {
      stream_.reset();
      if (reused) continue;
      return {};
    }
    Reply reply = readReply();
    if (reply.status == 0 && reused) continue;
    return reply;
  }
  return {};
}

Reply HttpClient::post(const std::string& target, const nlohmann::json& body,
                       const std::string& token, const std::string& idempotencyKey) {
  return request("POST", target, body.dump(), token, "application/json", idempotencyKey);
}

Reply HttpClient::get(const std::string& target, const std::string& token) {
  return request("GET", target, "", token);
}

Reply HttpClient::raw(const std::string& bytes) {
  stream_.reset();
  if (!connect()) return {};
  beast::error_code ec;
  net::write(stream_->socket(), net::buffer(bytes), ec);
  if (ec) return {};
  return readReply();
}

}  // namespace hilo::server::test
