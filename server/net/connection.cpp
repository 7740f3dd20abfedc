#include "server/net/connection.h"
#include "server/core/log_text.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/range/iterator_range.hpp>
#include <cstdio>

#include "server/core/request_id.h"

namespace hilo::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kWriteTimeout{30};
constexpr std::chrono::seconds kLingerTimeout{2};

// Headers that two parties could read two ways: refused, never guessed at.
const char* ambiguousHeaders(const http::request<http::string_body>& message) {
  if (message.count(http::field::authorization) > 1) return "more than one Authorization header";
  const auto codings = message.count(http::field::transfer_encoding);
  if (codings > 1) return "more than one Transfer-Encoding header";
  if (codings == 1) {
    beast::string_view te = message[http::field::transfer_encoding];
    while (!te.empty() && (te.front() == ' ' || te.front() == '\t')) te.remove_prefix(1);
    while (!te.empty() && (te.back() == ' ' || te.back() == '\t')) te.remove_suffix(1);
    if (!beast::iequals(te, "chunked")) return "only Transfer-Encoding: chunked is accepted";
  }
  return nullptr;
}

}  // namespace

ConnectionRegistry::ConnectionRegistry(std::size_t shards)
    : shards_(std::max<std::size_t>(1, shards)) {}

bool ConnectionRegistry::add(const std::shared_ptr<Connection>& c, std::size_t shard) {
  Shard& s = shards_[shard % shards_.size()];
  std::lock_guard lock(s.mutex);
  // Checked under the shard's lock: shutdownAll() sets it before it takes each one, so a
  // connection is either refused here or reached there.
  if (stopping_.load()) return false;
  s.live[c.get()].connection = c;
  size_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void ConnectionRegistry::remove(const Connection* c, std::size_t shard) {
  Shard& s = shards_[shard % shards_.size()];
  std::lock_guard lock(s.mutex);
  auto it = s.live.find(c);
  if (it == s.live.end()) return;
  unlinkIdle(s, it->second);
  s.live.erase(it);
  size_.fetch_sub(1, std::memory_order_relaxed);
}

void ConnectionRegistry::idle(const Connection* c, std::size_t shard) {
  Shard& s = shards_[shard % shards_.size()];
  std::lock_guard lock(s.mutex);
  auto it = s.live.find(c);
  if (it == s.live.end() || it->second.idle) return;
  it->second.idleAt = s.idle.insert(s.idle.end(), Idle{c, std::chrono::steady_clock::now()});
  it->second.idle = true;
}

void ConnectionRegistry::busy(const Connection* c, std::size_t shard) {
  Shard& s = shards_[shard % shards_.size()];
  std::lock_guard lock(s.mutex);
  auto it = s.live.find(c);
  if (it != s.live.end()) unlinkIdle(s, it->second);
}

void ConnectionRegistry::unlinkIdle(Shard& shard, Entry& e) {
  if (!e.idle) return;
  shard.idle.erase(e.idleAt);
  e.idle = false;
}

bool ConnectionRegistry::closeOldestIdle() {
  // Only at the cap: a look at each shard's oldest, then the oldest of those taken, unless
  // its shard's changed meanwhile, when the look starts again.
  for (;;) {
    Shard* oldestShard = nullptr;
    std::chrono::steady_clock::time_point oldestSince{};
    const Connection* oldest = nullptr;
    for (auto& s : shards_) {
      std::lock_guard lock(s.mutex);
      if (s.idle.empty()) continue;
      if (oldest == nullptr || s.idle.front().since < oldestSince) {
        oldestShard = &s;
        oldestSince = s.idle.front().since;
        oldest = s.idle.front().connection;
      }
    }
    if (oldest == nullptr) return false;
    std::shared_ptr<Connection> target;
    {
      std::lock_guard lock(oldestShard->mutex);
      if (oldestShard->idle.empty() || oldestShard->idle.front().connection != oldest) continue;
      auto& entry = oldestShard->live.at(oldest);
      unlinkIdle(*oldestShard, entry);
      target = entry.connection.lock();
    }
    // Already on its way out: the next oldest goes instead.
    if (!target) continue;
    target->shutdown();
    return true;
  }
}

void ConnectionRegistry::shutdownAll() {
  stopping_.store(true);
  std::vector<std::shared_ptr<Connection>> targets;
  for (auto& s : shards_) {
    std::lock_guard lock(s.mutex);
    for (auto& [key, entry] : s.live)
      if (auto c = entry.connection.lock()) targets.push_back(std::move(c));
  }
  for (auto& c : targets) c->shutdown();
}

Connection::Connection(net::ip::tcp::socket socket, Router& router, ConnectionRegistry& registry,
                       std::size_t loop, std::chrono::seconds idleTimeout,
                       std::atomic<std::size_t>& loopConnections, bool console)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      router_(router),
      registry_(registry),
      loop_(loop),
      idleTimeout_(idleTimeout),
      loopConnections_(loopConnections),
      console_(console) {
  loopConnections_.fetch_add(1, std::memory_order_relaxed);
  router_.metrics().openConnections.fetch_add(1, std::memory_order_relaxed);
  beast::error_code ec;
  auto endpoint = socket_.remote_endpoint(ec);
  if (!ec) remote_ = endpoint.address().to_string();
  // Writes are tried at once and finished by the event loop when the socket is full.
  socket_.non_blocking(true, ec);
}

Connection::~Connection() {
  router_.metrics().openConnections.fetch_sub(1, std::memory_order_relaxed);
  registry_.remove(this, loop_);
  loopConnections_.fetch_sub(1, std::memory_order_relaxed);
}

void Connection::start() {
  if (!registry_.add(shared_from_this(), loop_)) return close();
  // Idle from the start: its thread may take a while to begin reading, and a connection that
  // never sends must still be the first to make room.
  registry_.idle(this, loop_);
  net::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read(); });
}

void Connection::shutdown() {
  net::post(socket_.get_executor(), [self = shared_from_this()] {
    self->stopping_ = true;
    if (!self->busy_) self->close();
  });
}

void Connection::read() {
  if (stopping_) return close();
  registry_.idle(this, loop_);
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  parser_->header_limit(16 * 1024);
  expireAfter(idleTimeout_);
  http::async_read_header(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
}

void Connection::onHeader(beast::error_code ec) {
  if (ec) return onRead(ec);
  registry_.busy(this, loop_);
  auto& head = parser_->get();
  addressCounted_ = false;
  if (ambiguousHeaders(head) == nullptr) {
    const auto view = [](beast::string_view v) { return std::string_view(v.data(), v.size()); };
    auto verdict =
        router_.atHeader({view(head.method_string()), view(head.target()), remote_,
                          view(head["X-Forwarded-For"]), view(head[http::field::origin])});
    addressCounted_ = verdict.addressCounted;
    if (verdict.refusal) return refuseAtHeader(std::move(*verdict.refusal));
  }
  auto readBody = [self = shared_from_this()] {
    http::async_read(self->socket_, self->buffer_, *self->parser_,
                     [self](beast::error_code e, std::size_t) { self->onRead(e); });
  };
  // libcurl and others wait for this before sending a larger body.
  if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
    // A small request's body usually came with its header: parsed here, without a trip
    // through the event loop.
    parser_->eager(true);
    while (!parser_->is_done() && buffer_.size() != 0) {
      const auto used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        break;
      }
      if (ec) return onRead(ec);
    }
    if (parser_->is_done()) return onRead(ec);
    return readBody();
  }
  static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  net::async_write(socket_, net::buffer(kContinue),
                   [self = shared_from_this(), readBody](beast::error_code e, std::size_t) {
                     if (e) return self->close();
                     readBody();
                   });
}

void Connection::onRead(beast::error_code ec) {
  // Shutdown closed this idle connection after the request arrived but before this
  // ran: the request was never started, and must not be, as its answer cannot be sent.
  if (stopping_ || !socket_.is_open()) return close();
  if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
      ec == beast::error::timeout || ec == net::error::connection_reset || ec == net::error::eof)
    return close();
  begin();
  const RequestIdScope scope(requestId_);
  if (ec == http::error::body_limit) {
    method_ = "?";
    path_ = "?";
    return respond(errorResponse(fail(ErrorCode::PayloadTooLarge, "the body is over 64 KiB")),
                   false);
  }
  if (ec) {
    method_ = "?";
    path_ = "?";
    return respond(errorResponse(fail(ErrorCode::InvalidRequest, "malformed HTTP request")), false);
  }
  auto& message = parser_->get();
  if (const char* why = ambiguousHeaders(message)) {
    method_ = std::string(message.method_string());
    path_ = "?";
    return respond(errorResponse(fail(ErrorCode::InvalidRequest, why)), false);
  }
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  request.authorization = std::string(message[http::field::authorization]);
  request.idempotencyKey = std::string(message["Idempotency-Key"]);
  request.origin = std::string(message[http::field::origin]);
  request.body = std::move(message.body());
  request.remoteAddress = remote_;
  request.forwardedFor = std::string(message["X-Forwarded-For"]);
  request.forwardedProto = std::string(message["X-Forwarded-Proto"]);
  request.host = std::string(message[http::field::host]);
  for (const auto& field : boost::make_iterator_range(message.equal_range(http::field::cookie)))
    request.cookie += (request.cookie.empty() ? "" : "; ") + std::string(field.value());
  request.csrfToken = std::string(message["X-CSRF-Token"]);
  request.acceptEncoding = std::string(message[http::field::accept_encoding]);
  request.console = console_;
  request.addressCounted = addressCounted_;
  method_ = request.method;
  path_ = request.target.substr(0, request.target.find('?'));
  const bool keepAlive = message.keep_alive();
  if (HashPool* pool = router_.hashingPool(request)) {
    // Refused here, a login never waits for a hashing thread.
    if (auto refused = router_.screenLogin(request)) return respond(std::move(*refused), keepAlive);
    return handOff(*pool, std::move(request), keepAlive);
  }
  respond(answer(request), keepAlive);
}

void Connection::begin() {
  busy_ = true;
  started_ = std::chrono::steady_clock::now();
  const beast::string_view offered = parser_->get()["X-Request-Id"];
  requestId_ =
      acceptableRequestId({offered.data(), offered.size()}) ? std::string(offered) : newRequestId();
}

void Connection::refuseAtHeader(HttpResponse response) {
  begin();
  const RequestIdScope scope(requestId_);
  auto& message = parser_->get();
  method_ = std::string(message.method_string());
  const beast::string_view target = message.target();
  path_ = std::string(target.substr(0, target.find('?')));
  // A body still to come is not waited for: the answer closes the connection instead. No
  // "100 Continue" is sent, so a client that waits for one sends no body at all.
  bool keepAlive =
      message.keep_alive() && !beast::iequals(message[http::field::expect], "100-continue");
  if (keepAlive) {
    parser_->eager(true);
    beast::error_code ec;
    while (!parser_->is_done() && buffer_.size() != 0 && !ec)
      buffer_.consume(parser_->put(buffer_.data(), ec));
    keepAlive = parser_->is_done() && !ec;
  }
  respond(std::move(response), keepAlive);
}

HttpResponse Connection::answer(const HttpRequest& request) {
  try {
    return router_.handle(request);
  } catch (const std::exception& e) {
    // A bug must cost one request, never the process or a half-done write.
    spdlog::error("event=handler_exception path={} detail={}", path_, logQuoted(e.what()));
    return errorResponse(fail(ErrorCode::ServiceUnavailable, "internal error"));
  }
}

void Connection::handOff(HashPool& pool, HttpRequest request, bool keepAlive) {
  // The idle deadline was the header's: this loop runs on while the hash does, and must not
  // close the connection under its answer.
  expireAfter(kWriteTimeout);
  const std::string origin = request.origin;
  // The loop stays alive until the answer is back on it, even once shutdown let it go.
  auto work = [self = shared_from_this(), request = std::move(request), keepAlive, id = requestId_,
               loop = net::make_work_guard(socket_.get_executor())]() mutable {
    const RequestIdScope scope(id);
    HttpResponse response = self->answer(request);
    // The connection moves along, so its last owner lets it go on its own thread.
    net::post(loop.get_executor(),
              [self = std::move(self), response = std::move(response), keepAlive, id]() mutable {
                const RequestIdScope back(id);
                self->respond(std::move(response), keepAlive);
              });
    loop.reset();
  };
  if (!pool.trySubmit(std::move(work))) respond(router_.slotsBusy(origin), keepAlive);
}

void Connection::respond(HttpResponse response, bool keepAlive) {
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started_);
  const auto micros = took.count();
  if (response.status >= 500)
    spdlog::warn("event=request method={} path={} status={} error={} remote={} us={}", method_,
                 path_, response.status, response.error, remote_, micros);
  else
    spdlog::debug("event=request method={} path={} status={} error={} remote={} us={}", method_,
                  path_, response.status, response.error, remote_, micros);
  router_.metrics().request(router_.routeLabel(method_, path_), response.status, response.error,
                            took);
  keepAlive = keepAlive && !stopping_;
  // A HEAD answer says the length of the body a GET would get, and sends none.
  std::optional<std::size_t> headLength;
  if (method_ == "HEAD")
    headLength = response.sharedBody ? response.sharedBody->size() : response.body.size();
  if (response.stream && !headLength) return streamOut(std::move(response), keepAlive);
  if (response.sharedBody && !headLength) {
    sharedBody_ = std::move(response.sharedBody);
    sharedResponse_ = {};
    sharedResponse_.body() = {sharedBody_->data(), sharedBody_->size()};
    return write(sharedResponse_, sharedSerializer_, response, keepAlive, headLength);
  }
  response_ = {};
  if (!headLength) response_.body() = std::move(response.body);
  write(response_, serializer_, response, keepAlive, headLength);
}

template <typename Message>
void Connection::head(Message& message, const HttpResponse& response, bool keepAlive) {
  message.version(11);
  message.result(static_cast<http::status>(response.status));
  message.set(http::field::server, "hilo-server");
  message.set(http::field::content_type, response.contentType);
  message.set("X-Request-Id", requestId_);
  for (const auto& [name, value] : response.headers) message.set(name, value);
  message.keep_alive(keepAlive);
}

template <typename Message, typename Serializer>
void Connection::write(Message& message, std::optional<Serializer>& serializer,
                       const HttpResponse& response, bool keepAlive,
                       std::optional<std::size_t> headLength) {
  head(message, response, keepAlive);
  message.prepare_payload();
  if (headLength) message.content_length(*headLength);
  auto& sr = serializer.emplace(message);
  // An answer the socket takes whole goes out here, without a trip through the event loop;
  // the rest of a larger one waits for the reader.
  beast::error_code ec;
  while (!sr.is_done() && !ec) http::write_some(socket_, sr, ec);
  if (sr.is_done() || ec != net::error::would_block) return onWrite(keepAlive, ec);
  expireAfter(kWriteTimeout);
  http::async_write(socket_, sr,
                    [self = shared_from_this(), keepAlive](beast::error_code e, std::size_t) {
                      self->onWrite(keepAlive, e);
                    });
}

void Connection::onWrite(bool keepAlive, beast::error_code ec) {
  busy_ = false;
  serializer_.reset();
  sharedSerializer_.reset();
  sharedBody_.reset();
  if (ec) return close();
  // A plain close here could reset the connection and lose the answer just sent.
  if (!keepAlive || stopping_) return lingeringClose();
  read();
}

void Connection::streamOut(HttpResponse response, bool keepAlive) {
  stream_ = std::move(response.stream);
  streamEnded_ = false;
  piece_ = std::move(response.body);
  streamHead_ = {};
  head(streamHead_, response, keepAlive);
  streamHead_.chunked(true);
  auto& sr = streamSerializer_.emplace(streamHead_);
  expireAfter(kWriteTimeout);
  http::async_write_header(
      socket_, sr, [self = shared_from_this(), keepAlive](beast::error_code e, std::size_t) {
        if (e) return self->endStream(keepAlive, e);
        self->sendPiece(keepAlive);
      });
}

void Connection::sendPiece(bool keepAlive) {
  while (piece_.empty() && !streamEnded_) {
    StreamStep step = StreamStep::Failed;
    try {
      step = stream_(piece_);
    } catch (const std::exception& e) {
      spdlog::error("event=handler_exception path={} detail={}", path_, logQuoted(e.what()));
    }
    if (step == StreamStep::Failed) {
      // No last chunk: the client must not take what came for the whole answer.
      spdlog::warn("event=stream_cut path={} remote={}", path_, remote_);
      return endStream(false, net::error::operation_aborted);
    }
    streamEnded_ = step == StreamStep::End;
  }
  frame_.clear();
  if (!piece_.empty()) {
    char size[20];
    const int n = std::snprintf(size, sizeof size, "%zx\r\n", piece_.size());
    frame_.append(size, static_cast<std::size_t>(n)).append(piece_).append("\r\n");
    piece_.clear();
  }
  if (streamEnded_) frame_ += "0\r\n\r\n";
  expireAfter(kWriteTimeout);
  net::async_write(socket_, net::buffer(frame_),
                   [self = shared_from_this(), keepAlive](beast::error_code e, std::size_t) {
                     if (e || self->streamEnded_) return self->endStream(keepAlive, e);
                     self->sendPiece(keepAlive);
                   });
}

void Connection::endStream(bool keepAlive, beast::error_code ec) {
  stream_ = nullptr;
  streamSerializer_.reset();
  // A long answer's pieces are let go, not kept for the connection's next answer.
  std::string().swap(piece_);
  std::string().swap(frame_);
  onWrite(keepAlive, ec);
}

void Connection::lingeringClose() {
  beast::error_code ignored;
  socket_.shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  expireAfter(kLingerTimeout);
  socket_.async_read_some(net::buffer(drain_),
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return self->close();
                            self->lingeringClose();
                          });
}

void Connection::close() {
  beast::error_code ignored;
  socket_.shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  timer_.cancel();
}

void Connection::expireAfter(std::chrono::steady_clock::duration after) {
  deadline_ = std::chrono::steady_clock::now() + after;
  if (!armed_ || deadline_ < armedFor_) arm(deadline_);
}

void Connection::arm(std::chrono::steady_clock::time_point at) {
  armed_ = true;
  armedFor_ = at;
  timer_.expires_at(at);
  // Weak: a wait must not keep a finished connection alive for a whole timeout.
  timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    if (auto self = weak.lock()) self->onTimer(ec);
  });
}

void Connection::onTimer(beast::error_code ec) {
  if (ec == net::error::operation_aborted) return;  // re-armed or closed meanwhile
  armed_ = false;
  if (!socket_.is_open()) return;
  if (std::chrono::steady_clock::now() < deadline_) return arm(deadline_);
  // Whatever waits on the socket ends with operation_aborted and closes the connection.
  beast::error_code ignored;
  socket_.close(ignored);
}

}  // namespace hilo::server
