/*
 * Hashes and checks passwords, and makes and hashes random tokens and ids, all through libsodium.
 * Each public function first calls ensureSodium, so callers need no set-up step. Binary results
 * leave as hex text through toHex, and equalSecret builds on hashToken.
 */
#include "server/domain/secrets.h"

#include <sodium.h>

#include <cctype>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace hilo::server {

namespace {

// call_once leaves the flag unset when its function throws, so a failed start is tried again on
// the next call.
void ensureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  });
}

std::string toHex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex also writes a closing NUL, hence the extra byte that pop_back drops: 32 bytes
  // need 65 characters and leave 64.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::string hashPassword(std::string_view password, PasswordCost cost) {
  ensureSodium();
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (cost == PasswordCost::Moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    mem = crypto_pwhash_MEMLIMIT_MODERATE;
  } else if (cost == PasswordCost::Minimum) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  }
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  // The text carries its own salt and cost, so verifyPassword needs no PasswordCost and older
  // hashes still verify after the cost changes.
  return out;
}

bool verifyPassword(std::string_view password, const std::string& hash) {
  ensureSodium();
  if (hash.empty()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
  ensureSodium();
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  return toHex(raw, sizeof raw);
}

std::string hashToken(std::string_view token) {
  ensureSodium();
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, bytesOf(token), token.size(), nullptr, 0);
  return toHex(digest, sizeof digest);
}

bool equalSecret(std::string_view a, std::string_view b) {
  ensureSodium();
  // Hashing first makes the comparison length-independent too.
  const std::string ha = hashToken(a);
  const std::string hb = hashToken(b);
  // Both digests have the same length, so ha.size() is in bounds for hb as well.
  return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

// Gives two digits per byte: the 8 bytes asked for by Purchases::buy become 16 digits.
std::string randomHexId(std::size_t bytes) {
  ensureSodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex = toHex(raw.data(), raw.size());
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace hilo::server
