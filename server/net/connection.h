// One HTTP connection and the registry that closes them all at shutdown.
#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/api/router.h"

namespace hilo::server {

class Connection;

// The live connections, so shutdown can reach each one, and those idle between requests,
// oldest first, so the cap on connections can make room for a new one. Kept in one shard per
// event loop: a request's idle/busy marks take only its own loop's lock, never one every loop
// thread contends for.
class ConnectionRegistry {
 public:
  explicit ConnectionRegistry(std::size_t shards = 1);

  // False once shutdown has begun: the caller closes the connection instead. `shard` is the
  // connection's event loop, the same in every call for it.
  bool add(const std::shared_ptr<Connection>& c, std::size_t shard);
  void remove(const Connection* c, std::size_t shard);
  // Waiting for a request's header: the connection may be closed to make room.
  void idle(const Connection* c, std::size_t shard);
  // A request is in progress: it is answered first.
  void busy(const Connection* c, std::size_t shard);
  std::size_t size() const { return size_.load(std::memory_order_relaxed); }
  // Asks the connection idle the longest to close; false when none is idle.
  bool closeOldestIdle();
  // Asks every connection to close once its current request is answered.
  void shutdownAll();

 private:
  struct Idle {
    const Connection* connection;
    std::chrono::steady_clock::time_point since;
  };
  struct Entry {
    std::weak_ptr<Connection> connection;
    std::list<Idle>::iterator idleAt;
    bool idle = false;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<const Connection*, Entry> live;
    std::list<Idle> idle;  // oldest first
  };
  static void unlinkIdle(Shard& shard, Entry& e);

  std::vector<Shard> shards_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> size_{0};
};

// One keep-alive HTTP/1.1 connection. All its work runs on the one thread of its
// socket's io_context, so a request is answered on the thread that read it; only a request
// that hashes a password is answered on the hashing pool, and written back on that thread.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `loop` numbers the event loop the socket's io_context is; it picks the registry's shard.
  Connection(boost::asio::ip::tcp::socket socket, Router& router, ConnectionRegistry& registry,
             std::size_t loop, std::chrono::seconds idleTimeout,
             std::atomic<std::size_t>& loopConnections, bool console = false);
  ~Connection();

  void start();
  // Closes at once when idle, else right after the response in progress.
  void shutdown();

 private:
  void read();
  void onHeader(boost::beast::error_code ec);
  void onRead(boost::beast::error_code ec);
  // The request's id, start time and busy mark, for its answer and the metrics.
  void begin();
  // Answers a login that its header alone refused, without reading its body into a request;
  // the connection stays open only when the body had come with the header.
  void refuseAtHeader(HttpResponse response);
  // The router's answer; a handler's exception answers ServiceUnavailable.
  HttpResponse answer(const HttpRequest& request);
  // Answers on one of the pool's threads and writes the answer back on this one; a full
  // pool answers RateLimited at once.
  void handOff(HashPool& pool, HttpRequest request, bool keepAlive);
  void respond(HttpResponse response, bool keepAlive);
  // The status line and headers of every answer.
  template <typename Message>
  void head(Message& message, const HttpResponse& response, bool keepAlive);
  template <typename Message, typename Serializer>
  void write(Message& message, std::optional<Serializer>& serializer, const HttpResponse& response,
             bool keepAlive, std::optional<std::size_t> headLength);
  void onWrite(bool keepAlive, boost::beast::error_code ec);
  // A streamed answer (HttpResponse::stream): the header, then one chunk a piece, each asked
  // for once the one before is written, so it holds one piece at a time.
  void streamOut(HttpResponse response, bool keepAlive);
  void sendPiece(bool keepAlive);
  void endStream(bool keepAlive, boost::beast::error_code ec);
  // Half-closes and drains what the client still sends, so it reads our answer
  // instead of a reset.
  void lingeringClose();
  void close();
  // Ends whatever waits on the socket once `after` has passed. The timer is re-armed only
  // when the new deadline comes before the one it is set for; otherwise it fires at that
  // one and sets itself for the rest, so a request costs no timer call.
  void expireAfter(std::chrono::steady_clock::duration after);
  void arm(std::chrono::steady_clock::time_point at);
  void onTimer(boost::beast::error_code ec);

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point armedFor_;
  bool armed_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  boost::beast::http::response<boost::beast::http::string_body> response_;
  // An answer whose body is shared (HttpResponse::sharedBody), written without a copy.
  boost::beast::http::response<boost::beast::http::span_body<const char>> sharedResponse_;
  std::shared_ptr<const std::string> sharedBody_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>>
      serializer_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::span_body<const char>>>
      sharedSerializer_;
  boost::beast::http::response<boost::beast::http::empty_body> streamHead_;
  std::optional<boost::beast::http::response_serializer<boost::beast::http::empty_body>>
      streamSerializer_;
  std::function<StreamStep(std::string&)> stream_;
  std::string piece_;  // produced, not yet framed
  std::string frame_;  // being written
  bool streamEnded_ = false;
  std::array<char, 4096> drain_{};
  Router& router_;
  ConnectionRegistry& registry_;
  std::size_t loop_;
  std::chrono::seconds idleTimeout_;
  std::atomic<std::size_t>& loopConnections_;  // the count its thread is chosen by
  bool console_;                               // on the operator console's listener
  std::string remote_;
  std::string method_;
  std::string path_;
  std::string requestId_;
  std::chrono::steady_clock::time_point started_;
  bool busy_ = false;
  bool stopping_ = false;
  bool addressCounted_ = false;  // this request's login token was taken at its header
};

}  // namespace hilo::server
