// The address-to-country table behind the location answer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "server/core/result.h"

namespace hilo::server {

struct GeoAnswer {
  std::string country;
  std::string countryCode;
};

// Address ranges to countries; the first range holding the address answers, the
// default answers otherwise. IPv4 addresses also match as IPv4-mapped IPv6.
class GeoTable {
 public:
  GeoTable() = default;
  explicit GeoTable(GeoAnswer fallback) : fallback_(std::move(fallback)) {}

  // `from` and `to` are textual addresses of one family, from <= to.
  Result<Done> addRange(const std::string& from, const std::string& to, GeoAnswer answer);
  // "10.0.0.0/8" or "2001:db8::/32".
  Result<Done> addCidr(const std::string& cidr, GeoAnswer answer);
  const GeoAnswer& lookup(const std::string& address) const;

 private:
  using Key = std::array<unsigned char, 16>;
  struct Range {
    Key from;
    Key to;
    GeoAnswer answer;
  };
  std::vector<Range> ranges_;
  GeoAnswer fallback_{"United States", "US"};
};

}  // namespace hilo::server
