/*
 * Writes console requests as raw HTTP/1.1 text and sends each over a new HttpClient, so the stored
 * cookie and CSRF token alone carry the session from one request to the next. The constructor
 * signs in and fetches that token; later calls pass through send(), which adds both.
 */
#include "tests/server/support/console_client.h"

namespace hilo::server::test {

ConsoleClient::ConsoleClient(unsigned short port, const std::string& adminToken) : port_(port) {
  const Reply r = send("POST", "/admin/sign-in", "token=" + adminToken,
                       "application/x-www-form-urlencoded", true);
  const std::string set = r.header("set-cookie");
  // Returning here leaves csrf_ empty, which is what makes ok() false.
  if (r.status != 303 || set.empty()) return;
  // Drops the attributes: "a=1; Path=/" becomes "a=1". It must be set before the next line, whose
  // get() sends it.
  cookie_ = set.substr(0, set.find(';'));
  csrf_ = get("/admin/session").json.value("csrf", "");
}

Reply ConsoleClient::send(const std::string& method, const std::string& target,
                          const std::string& body, const std::string& contentType,
                          bool change) const {
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  std::string bytes = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  if (!cookie_.empty()) bytes += "Cookie: " + cookie_ + "\r\n";
  // Built from port_, so it still matches Host after moveTo().
  if (change) bytes += "Origin: http://" + host + "\r\n";
  if (change && !csrf_.empty()) bytes += "X-CSRF-Token: " + csrf_ + "\r\n";
  if (!body.empty()) bytes += "Content-Type: " + contentType + "\r\n";
  bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return HttpClient(port_).raw(bytes + body);
}

Reply ConsoleClient::get(const std::string& target) const {
  return send("GET", target, "", "", false);
}

Reply ConsoleClient::post(const std::string& target, const nlohmann::json& body) const {
  return send("POST", target, body.dump(), "application/json", true);
}

bool ConsoleClient::signedIn() const {
  return get("/admin/session").json.value("signed_in", false);
}

Reply ConsoleClient::signOut() const {
  return send("POST", "/admin/sign-out", "{}", "application/json", true);
}

}  // namespace hilo::server::test
