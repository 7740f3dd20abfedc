#include "server/net/http_server.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <csignal>

namespace hilo::server {

namespace net = boost::asio;

HttpServer::HttpServer(Router& router, HttpServerOptions options)
    : router_(router),
      options_(options),
      acceptor_(io_),
      acceptPause_(io_),
      signals_(io_, SIGTERM, SIGINT, SIGHUP),
      registry_(std::max<std::size_t>(1, options.threads)) {
  for (std::size_t i = 0; i < std::max<std::size_t>(1, options.threads); ++i) {
    auto loop = std::make_unique<Loop>();
    loop->index = i;
    loop->keep.emplace(loop->io.get_executor());
    // Makes the loop open its descriptors now (its reactor), so they are counted below.
    net::ip::tcp::socket{loop->io};
    loops_.push_back(std::move(loop));
  }
  if (options_.maxConnections == 0)
    options_.maxConnections = connectionCapBeside(descriptorLimit(), openDescriptors());
  cap_ = options_.maxConnections;
}

HttpServer::~HttpServer() {
  io_.stop();
  for (auto& loop : loops_) loop->io.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
}

unsigned short HttpServer::listen(const std::string& host, unsigned short port) {
  const net::ip::tcp::endpoint endpoint(net::ip::make_address(host), port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(net::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(net::socket_base::max_listen_connections);
  return acceptor_.local_endpoint().port();
}

void HttpServer::run() {
  waitForSignal();
  accept();
  for (auto& loop : loops_) threads_.emplace_back([&io = loop->io] { io.run(); });
  io_.run();
  for (auto& t : threads_) t.join();
  threads_.clear();
  spdlog::info("event=stopped");
}

void HttpServer::stop() {
  net::post(io_, [this] { beginShutdown(); });
}

HttpServer::Loop& HttpServer::leastLoaded() {
  // Ties go round the loops, so an idle server spreads its first connections.
  Loop* best = nullptr;
  for (std::size_t i = 0; i < loops_.size(); ++i) {
    Loop& loop = *loops_[(nextLoop_ + i) % loops_.size()];
    if (best == nullptr || loop.connections.load(std::memory_order_relaxed) <
                               best->connections.load(std::memory_order_relaxed))
      best = &loop;
  }
  nextLoop_ = (nextLoop_ + 1) % loops_.size();
  return *best;
}

void HttpServer::accept() {
  Loop& loop = leastLoaded();
  acceptor_.async_accept(loop.io,
                         [this, &loop](boost::system::error_code ec, net::ip::tcp::socket socket) {
                           onAccept(ec, std::move(socket), loop);
                         });
}

void HttpServer::onAccept(boost::system::error_code ec, net::ip::tcp::socket socket, Loop& loop) {
  if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec == net::error::connection_aborted) return accept();  // the client gave up first
  if (ec) {
    router_.metrics().acceptErrors.fetch_add(1, std::memory_order_relaxed);
    acceptFailed_.warn("detail=\"" + ec.message() + "\"");
    const bool outOfDescriptors = ec.value() == EMFILE || ec.value() == ENFILE;
    if (!outOfDescriptors) return acceptAfter(std::chrono::milliseconds(100));
    return outOfDescriptorsBelowCap();
  }
  if (cap_ < options_.maxConnections &&
      std::chrono::steady_clock::now() - lastShortage_ > std::chrono::seconds(60))
    cap_ = options_.maxConnections;
  if (registry_.size() >= cap_) {
    if (registry_.closeOldestIdle()) {
      router_.metrics().idleClosed.fetch_add(1, std::memory_order_relaxed);
    } else {
      router_.metrics().refusedConnections.fetch_add(1, std::memory_order_relaxed);
      atCap_.warn("open=" + std::to_string(registry_.size()) +
                  " detail=\"every connection is busy; a new one was closed\"");
      boost::system::error_code ignored;
      socket.close(ignored);
      return accept();
    }
  }
  socket.set_option(net::ip::tcp::no_delay(true), ec);
  std::make_shared<Connection>(std::move(socket), router_, registry_, loop.index,
                               options_.idleTimeout, loop.connections, options_.console)
      ->start();
  // The idle ones asked to close do so on their own threads: past a few still closing, wait
  // for them rather than run out of descriptors.
  if (registry_.size() > cap_ + 8) return acceptAfter(std::chrono::milliseconds(1));
  accept();
}

void HttpServer::outOfDescriptorsBelowCap() {
  // Something else holds descriptors the cap counted on: the cap comes down to what is open
  // less a margin for a while, and that margin of idle connections closes now, so the backlog
  // is served at full speed again with one idle connection closed for each new one.
  const std::size_t open = registry_.size();
  const std::size_t margin = std::max<std::size_t>(8, open / 16);
  cap_ = std::max<std::size_t>(1, open > margin ? open - margin : 1);
  lastShortage_ = std::chrono::steady_clock::now();
  std::size_t closed = 0;
  while (closed < margin && registry_.closeOldestIdle()) ++closed;
  router_.metrics().idleClosed.fetch_add(closed, std::memory_order_relaxed);
  // Nothing idle to close: a quick close for one waiting client rather than a timeout.
  if (closed == 0) reserve_.acceptAndClose(acceptor_.native_handle());
  acceptAfter(std::chrono::milliseconds(closed == 0 ? 50 : 5));
}

void HttpServer::acceptAfter(std::chrono::milliseconds pause) {
  acceptPause_.expires_after(pause);
  acceptPause_.async_wait([this](boost::system::error_code ec) {
    if (!ec && acceptor_.is_open()) accept();
  });
}

void HttpServer::beginShutdown() {
  net::post(io_, [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    signals_.cancel(ignored);
    registry_.shutdownAll();
    // Each loop ends once its last connection has closed.
    for (auto& loop : loops_) net::post(loop->io, [&loop] { loop->keep.reset(); });
  });
}

void HttpServer::waitForSignal() {
  signals_.async_wait([this](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    if (signal == SIGHUP) {
      if (options_.onHangup) options_.onHangup();
      return waitForSignal();
    }
    spdlog::info("event=signal signal={} action=shutdown", signal);
    beginShutdown();
  });
}

}  // namespace hilo::server
