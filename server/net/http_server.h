// The HTTP/1.1 server on a fixed thread pool.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/api/router.h"
#include "server/net/connection.h"

namespace hilo::server {

struct HttpServerOptions {
  std::size_t threads = 4;
  std::chrono::seconds idleTimeout{60};
};

// HTTP/1.1 over a fixed pool of threads sharing one io_context; connections are
// multiplexed on them, never a thread each.
class HttpServer {
 public:
  HttpServer(Router& router, HttpServerOptions options);
  ~HttpServer();

  // Binds host:port (port 0 picks a free one); returns the bound port. Throws on failure.
  unsigned short listen(const std::string& host, unsigned short port);
  // Serves until SIGTERM, SIGINT or stop(); returns once every in-flight request is
  // answered and every connection is closed.
  void run();
  // Thread-safe; begins the same shutdown a SIGTERM does.
  void stop();

 private:
  void accept();
  void beginShutdown();

  Router& router_;
  HttpServerOptions options_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  ConnectionRegistry registry_;
  std::vector<std::thread> threads_;
};

}  // namespace hilo::server
