/*
 * Blocking IPv4 loopback sockets for tests, and a one-shot HTTP request built on top of them. The
 * constructor connects and records the result instead of throwing, so callers look at connected()
 * before they send. exchange() writes a request with Connection: close, reads until the peer
 * closes, and splits the collected text into a Reply; a failure on the way returns the Reply with
 * status 0.
 */
#include "tests/server/support/edge_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <sstream>

namespace hilo::server::test {

EdgeSocket::EdgeSocket(unsigned short port, int receiveBuffer, std::chrono::seconds timeout)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) return;
  // Set before connect, because TCP picks the window scale it offers in the handshake from this
  // size.
  if (receiveBuffer > 0)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // Whole seconds only; the kernel reads a value of zero as no time limit.
  timeval tv{static_cast<time_t>(timeout.count()), 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // On Linux the send timeout bounds connect() as well as writes.
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

EdgeSocket::~EdgeSocket() {
  if (fd_ >= 0) close(fd_);
}

bool EdgeSocket::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a write to a
    // closed connection return an error, where SIGPIPE would end the whole test binary.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string EdgeSocket::receive(std::size_t size) {
  std::string chunk(size, '\0');
  const ssize_t n = recv(fd_, chunk.data(), chunk.size(), 0);
  chunk.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return chunk;
}

std::string EdgeSocket::receiveAll() {
  std::string all;
  for (std::string chunk = receive(); !chunk.empty(); chunk = receive()) all += chunk;
  return all;
}

bool EdgeSocket::readable(std::chrono::milliseconds wait) {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

bool EdgeSocket::closedByPeer(std::chrono::milliseconds wait) {
  if (!readable(wait)) return false;
  char byte = 0;
  // MSG_PEEK leaves the byte queued for a later receive().
  const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // Zero is an orderly close, and an error such as a reset counts as closed too. Unread bytes give
  // n == 1, so the answer is false until they are read, even if a close follows them.
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

Reply exchange(unsigned short port, const std::string& method, const std::string& target,
               const std::string& body, const std::string& token, const std::string& extraHeaders) {
  EdgeSocket socket(port);
  Reply reply;
  if (!socket.connected()) return reply;
  std::string request =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  // A POST without a body still states Content-Length: 0.
  if (!body.empty() || method == "POST")
    request +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  // extraHeaders must end each of its lines with "\r\n", since the blank line that ends the head
  // follows directly.
  request += extraHeaders + "\r\n" + body;
  if (!socket.send(request)) return reply;
  const std::string answer = socket.receiveAll();
  const auto end = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 404 Not Found" gives 404.
  reply.status = std::stoi(answer.substr(9, 3));
  std::istringstream head(answer.substr(0, end));
  std::string line;
  std::getline(head, line);
  while (std::getline(head, line)) {
    // getline splits at '\n' and leaves the '\r' of the line ending behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  reply.body = answer.substr(end + 4);
  reply.json = nlohmann::json::parse(reply.body, nullptr, false);
  return reply;
}

}  // namespace hilo::server::test
