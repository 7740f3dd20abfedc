// The HTTP/1.1 server on a fixed set of threads, each with its own event loop.
#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/api/router.h"
#include "server/net/connection.h"
#include "server/net/descriptors.h"
#include "server/net/repeated_log.h"

namespace hilo::server {

struct HttpServerOptions {
  std::size_t threads = 4;
  std::chrono::seconds idleTimeout{60};
  // Open connections at most; 0: defaultConnectionCap() of the descriptor limit. At the cap a
  // new connection closes the one idle the longest, or is closed itself when none is idle.
  std::size_t maxConnections = 0;
  // Runs on SIGHUP (log rotation), which otherwise changes nothing.
  std::function<void()> onHangup;
  // The operator console's listener: its requests are marked so (HttpRequest::console).
  bool console = false;
};

// HTTP/1.1 over a fixed set of threads, each running its own io_context: a connection
// lives on one of them and each of its requests is read, answered and written on that
// thread, with no hand-off between threads. New connections go to the thread holding
// the fewest; accepting and signals run on the thread that calls run().
class HttpServer {
 public:
  HttpServer(Router& router, HttpServerOptions options);
  ~HttpServer();

  // Binds host:port (port 0 picks a free one); returns the bound port. Throws on failure.
  unsigned short listen(const std::string& host, unsigned short port);
  // Serves until SIGTERM, SIGINT or stop() (SIGHUP runs options.onHangup); returns once every
  // in-flight request is answered and every connection is closed.
  void run();
  // Thread-safe; begins the same shutdown a SIGTERM does.
  void stop();
  std::size_t maxConnections() const { return options_.maxConnections; }

 private:
  struct Loop {
    boost::asio::io_context io{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep;
    std::atomic<std::size_t> connections{0};
    std::size_t index = 0;
  };

  void accept();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket, Loop& loop);
  Loop& leastLoaded();
  // Accepting again only after `pause`: an error that persists must not spin the loop.
  void acceptAfter(std::chrono::milliseconds pause);
  void outOfDescriptorsBelowCap();
  void beginShutdown();
  void waitForSignal();

  Router& router_;
  HttpServerOptions options_;
  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer acceptPause_;
  ReserveDescriptor reserve_;
  RepeatedLog acceptFailed_{"accept_failed"};
  RepeatedLog atCap_{"connection_cap"};
  // The cap in force: below maxConnections for a minute after accept ran out of descriptors.
  std::size_t cap_ = 0;
  std::chrono::steady_clock::time_point lastShortage_{};
  boost::asio::signal_set signals_;
  ConnectionRegistry registry_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::vector<std::thread> threads_;
  std::size_t nextLoop_ = 0;
};

}  // namespace hilo::server
