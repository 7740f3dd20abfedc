/*
 * Answers two questions: whether the machine has a usable network interface, found by scanning the
 * system's address list, and whether a URL's host is this machine, found by cutting the URL down
 * to its host.
 */
#include "services/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace hilo::services {

platform::Reachability readReachability(bool loopbackCounts) {
  ifaddrs* list = nullptr;
  // Unknown is not offline: a failed read keeps the game running.
  if (getifaddrs(&list) != 0) return platform::Reachability::Local;
  bool found = false;
  for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface without an address still gets an entry, with a null pointer here.
    if (!i->ifa_addr) continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING)) continue;
    if ((flags & IFF_LOOPBACK) && !loopbackCounts) continue;
    found = true;
  }
  freeifaddrs(list);
  return found ? platform::Reachability::Local : platform::Reachability::None;
}

bool isLoopbackUrl(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with("[")) return rest.starts_with("[::1]");
  const std::string_view host = rest.substr(0, rest.find(':'));
  // Digits and dots only, so a name such as 127.example.com does not pass for a loopback address.
  const bool numeric = host.find_first_not_of("0123456789.") == std::string_view::npos;
  return host == "localhost" || (numeric && host.starts_with("127."));
}

}  // namespace hilo::services
