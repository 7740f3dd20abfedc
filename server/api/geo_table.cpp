/*
 * Maps textual addresses to a country by numeric range. toKey turns IPv4 and IPv6 alike into 16
 * bytes, most significant first, so comparing two arrays compares the addresses. Both add methods
 * store inclusive ranges of such keys, and lookup scans them in the order they were added, so a
 * narrow range must be added before a wider one around it.
 */
#include "server/api/geo_table.h"

#include <boost/asio/ip/address.hpp>

namespace hilo::server {

namespace {

using Key = std::array<unsigned char, 16>;

bool toKey(const std::string& text, Key& key) {
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(text, ec);
  if (ec) return false;
  if (address.is_v4()) {
    key = boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4()).to_bytes();
  } else {
    key = address.to_v6().to_bytes();
  }
  return true;
}

}  // namespace

Result<Done> GeoTable::addRange(const std::string& from, const std::string& to, GeoAnswer answer) {
  Range r{{}, {}, std::move(answer)};
  if (!toKey(from, r.from) || !toKey(to, r.to) || r.to < r.from)
    return fail(ErrorCode::InvalidRequest, "bad geo range " + from + " - " + to);
  ranges_.push_back(std::move(r));
  return Done{};
}

Result<Done> GeoTable::addCidr(const std::string& cidr, GeoAnswer answer) {
  const auto slash = cidr.find('/');
  Range r{{}, {}, std::move(answer)};
  if (slash == std::string::npos || !toKey(cidr.substr(0, slash), r.from))
    return fail(ErrorCode::InvalidRequest, "bad geo cidr " + cidr);
  const bool v4 = cidr.find(':') == std::string::npos;
  int bits = -1;
  try {
    bits = std::stoi(cidr.substr(slash + 1));
  } catch (const std::exception&) {
    bits = -1;
  }
  if (bits < 0 || bits > (v4 ? 32 : 128))
    return fail(ErrorCode::InvalidRequest, "bad geo cidr " + cidr);
  // The mapped prefix fills the first 96 bits, so an IPv4 /8 is a /104 here.
  if (v4) bits += 96;
  r.to = r.from;
  for (int bit = bits; bit < 128; ++bit) {
    const auto mask = static_cast<unsigned char>(0x80 >> (bit % 8));
    r.from[static_cast<std::size_t>(bit / 8)] &= static_cast<unsigned char>(~mask);
    r.to[static_cast<std::size_t>(bit / 8)] |= mask;
  }
  ranges_.push_back(std::move(r));
  return Done{};
}

const GeoAnswer& GeoTable::lookup(const std::string& address) const {
  Key key{};
  if (!toKey(address, key)) return fallback_;
  for (const auto& r : ranges_)
    if (r.from <= key && key <= r.to) return r.answer;
  return fallback_;
}

}  // namespace hilo::server
