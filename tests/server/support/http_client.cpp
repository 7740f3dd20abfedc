/*
 * Blocking HTTP calls over one Beast connection that is kept between requests. post() and get() go
 * through request(), which builds the bytes in out_, connects if needed, writes them and lets
 * readReply() parse the answer. A null stream_ means there is no connection: failures and answers
 * that end keep-alive reset it, and the next call connects anew. Network failures are reported as
 * a Reply with status 0, not as exceptions.
 */
#include "tests/server/support/http_client.h"

#include <poll.h>

#include <cctype>
#include <chrono>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

namespace hilo::server::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

std::string Reply::error() const {
  // The json of a default Reply is null and that of an unparsable body is discarded; neither is an
  // object, so both give "".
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
  // is_open() only tells that this side has not closed its socket. A close by the server shows up
  // later, in the write or the read.
  if (stream_ && stream_->socket().is_open()) return true;
  stream_ = std::make_unique<beast::tcp_stream>(io_);
  // Bytes left from the old connection would otherwise be parsed as the start of the next answer.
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
  // 16 MiB, above Beast's default limit for response bodies.
  parser.body_limit(16 * 1024 * 1024);
  beast::error_code ec;
  // With bytes already buffered the answer may be here in full, and the socket might not become
  // readable again.
  if (pollForAnswers_ && buffer_.size() == 0) {
    pollfd ready{stream_->socket().native_handle(), POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // A poll with timeout 0 returns at once, so this spins until the socket is ready, poll fails
    // or 100 ms have passed. The read below then blocks as usual.
    while (::poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
    }
  }
  http::read(*stream_, buffer_, parser, ec);
  if (ec) {
    stream_.reset();
    return reply;
  }
  auto& res = parser.get();
  reply.status = static_cast<int>(res.result_int());
  reply.body = std::move(res.body());
  const bool keepAlive = res.keep_alive();
  // json stays null on this path, so error() returns "" even for a failed call.
  if (statusAndBodyOnly_) {
    if (!keepAlive) stream_.reset();
    return reply;
  }
  for (const auto& field : res) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = std::string(field.value());
  }
  reply.json = nlohmann::json::parse(reply.body, nullptr, false);
  if (!keepAlive) stream_.reset();
  return reply;
}

Reply HttpClient::request(const std::string& method, const std::string& target,
                          const std::string& body, const std::string& token,
                          const std::string& contentType, const std::string& idempotencyKey) {
  // The request's bytes, built in one reused buffer and sent with one call.
  out_.clear();
  out_.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  if (!token.empty()) out_.append("Authorization: Bearer ").append(token).append("\r\n");
  if (!idempotencyKey.empty())
    out_.append("Idempotency-Key: ").append(idempotencyKey).append("\r\n");
  if (!body.empty() || method == "POST") {
    out_.append("Content-Type: ").append(contentType).append("\r\n");
    out_.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  }
  out_.append("\r\n").append(body);
  // One retry covers a keep-alive connection the server closed while idle.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Taken before connect(), which would make stream_ non-null in any case. After a failure
    // stream_ is reset, so the second attempt counts as fresh and its failure is final.
    const bool reused = stream_ != nullptr && retryIdle_;
    if (!connect()) return {};
    beast::error_code ec;
    net::write(stream_->socket(), net::buffer(out_), ec);
    if (ec) {
      stream_.reset();
      if (reused) continue;
      return {};
    }
    Reply reply = readReply();
    // The write to a connection the server has closed can still succeed locally; the failure then
    // appears only here, as a missing answer.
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
  // Starts on a new connection, so the bytes do not follow an earlier request.
  stream_.reset();
  if (!connect()) return {};
  beast::error_code ec;
  net::write(stream_->socket(), net::buffer(bytes), ec);
  if (ec) return {};
  return readReply();
}

}  // namespace hilo::server::test
