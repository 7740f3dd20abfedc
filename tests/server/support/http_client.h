#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace hilo::server::test {

struct Reply {
  int status = 0;  // 0: no answer (connection failed)
  std::string body;
  nlohmann::json json;                         // discarded when the body is not JSON
  std::string error() const;                   // the protocol error NAME, or "" on success
  std::map<std::string, std::string> headers;  // by lower-case name
  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? "" : it->second;
  }
};

// A blocking keep-alive HTTP/1.1 client for one server; reconnects when the server
// closed the connection. One per thread.
class HttpClient {
 public:
  // retryIdle: send once more when a reused connection turns out closed. Off for
  // money tests, where a resend could apply a change twice.
  explicit HttpClient(unsigned short port, bool retryIdle = true);
  ~HttpClient();

  // A non-empty idempotencyKey is sent as the Idempotency-Key header.
  Reply request(const std::string& method, const std::string& target, const std::string& body,
                const std::string& token = "", const std::string& contentType = "application/json",
                const std::string& idempotencyKey = "");
  Reply post(const std::string& target, const nlohmann::json& body, const std::string& token = "",
             const std::string& idempotencyKey = "");
  Reply get(const std::string& target, const std::string& token = "");
  // Writes bytes as they are and reads one response.
  Reply raw(const std::string& bytes);
  // Waits for each answer by polling its socket rather than sleeping in a read (for up to
  // 100 ms, then it sleeps): a client asleep through the server's work pays a wake-up of its
  // own on every call, which on an idle virtual machine costs tens of µs. For a benchmark of
  // one connection, where that would count against the server; it keeps a core busy.
  void pollForAnswers(bool on) { pollForAnswers_ = on; }
  // Replies carry their status and body only, no headers or parsed JSON: for a benchmark,
  // whose client shares the machine's cores with the server it measures.
  void statusAndBodyOnly(bool on) { statusAndBodyOnly_ = on; }

 private:
  bool connect();
  Reply readReply();

  unsigned short port_;
  bool retryIdle_;
  boost::asio::io_context io_;
  std::unique_ptr<boost::beast::tcp_stream> stream_;
  boost::beast::flat_buffer buffer_;
  std::string out_;
  bool pollForAnswers_ = false;
  bool statusAndBodyOnly_ = false;
};

}  // namespace hilo::server::test
