// Plain loopback sockets for tests that hold many connections or read slowly.
#pragma once

#include <chrono>
#include <string>

#include "tests/server/support/http_client.h"

namespace hilo::server::test {

// One TCP connection to the server; reads and writes time out, so a server that stops
// answering fails a test instead of hanging it.
class EdgeSocket {
 public:
  // receiveBuffer > 0 shrinks the socket's receive buffer first: a reader that is slow.
  explicit EdgeSocket(unsigned short port, int receiveBuffer = 0,
                      std::chrono::seconds timeout = std::chrono::seconds(20));
  ~EdgeSocket();
  EdgeSocket(const EdgeSocket&) = delete;
  EdgeSocket& operator=(const EdgeSocket&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes);
  // Up to `size` bytes once some arrive; "" at the peer's close, a reset or a timeout.
  std::string receive(std::size_t size = 65536);
  // Everything until the peer closes (or the timeout).
  std::string receiveAll();
  // Whether bytes (or the peer's close) wait to be read, looking for up to `wait`.
  bool readable(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Whether the server has closed this connection, looking for up to `wait`.
  bool closedByPeer(std::chrono::milliseconds wait = std::chrono::milliseconds(500));

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// One request on a fresh connection that closes after the answer; status 0 when none came.
Reply exchange(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body = "", const std::string& token = "",
               const std::string& extraHeaders = "");

}  // namespace hilo::server::test
