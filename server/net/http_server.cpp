#include "server/net/http_server.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <cerrno>
#include <csignal>

namespace hilo::server {

namespace net = boost::asio;

HttpServer::HttpServer(Router& router, HttpServerOptions options)
    : router_(router),
      options_(options),
      io_(static_cast<int>(options.threads)),
      acceptor_(net::make_strand(io_)),
      acceptPause_(acceptor_.get_executor()),
      signals_(io_, SIGTERM, SIGINT) {
  if (options_.maxConnections == 0)
    options_.maxConnections = defaultConnectionCap(descriptorLimit());
}

HttpServer::~HttpServer() {
  io_.stop();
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
  signals_.async_wait([this](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    spdlog::info("event=signal signal={} action=shutdown", signal);
    beginShutdown();
  });
  accept();
  for (std::size_t i = 1; i < options_.threads; ++i) threads_.emplace_back([this] { io_.run(); });
  io_.run();
  for (auto& t : threads_) t.join();
  threads_.clear();
  spdlog::info("event=stopped");
}

void HttpServer::stop() {
  net::post(acceptor_.get_executor(), [this] { beginShutdown(); });
}

void HttpServer::accept() {
  acceptor_.async_accept(net::make_strand(io_),
                         [this](boost::system::error_code ec, net::ip::tcp::socket socket) {
                           onAccept(ec, std::move(socket));
                         });
}

void HttpServer::onAccept(boost::system::error_code ec, net::ip::tcp::socket socket) {
  if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec == net::error::connection_aborted) return accept();  // the client gave up first
  if (ec) {
    router_.metrics().acceptErrors.fetch_add(1, std::memory_order_relaxed);
    acceptFailed_.warn("detail=\"" + ec.message() + "\"");
    const bool outOfDescriptors = ec.value() == EMFILE || ec.value() == ENFILE;
    if (!outOfDescriptors) return acceptAfter(std::chrono::milliseconds(100));
    // Room for the next one, and a quick close for this one rather than a timeout.
    if (registry_.closeOldestIdle())
      router_.metrics().idleClosed.fetch_add(1, std::memory_order_relaxed);
    reserve_.acceptAndClose(acceptor_.native_handle());
    return acceptAfter(std::chrono::milliseconds(50));
  }
  if (registry_.size() >= options_.maxConnections) {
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
  std::make_shared<Connection>(std::move(socket), router_, registry_, options_.idleTimeout)
      ->start();
  accept();
}

void HttpServer::acceptAfter(std::chrono::milliseconds pause) {
  acceptPause_.expires_after(pause);
  acceptPause_.async_wait([this](boost::system::error_code ec) {
    if (!ec && acceptor_.is_open()) accept();
  });
}

void HttpServer::beginShutdown() {
  net::post(acceptor_.get_executor(), [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
    signals_.cancel(ignored);
    registry_.shutdownAll();
  });
}

}  // namespace hilo::server
