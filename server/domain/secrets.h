// Password hashes, session tokens and their hashes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hilo::server {

// How much work an argon2id password hash costs. Interactive is the default;
// Minimum exists only so tests that register many accounts stay quick.
enum class PasswordCost { Interactive, Moderate, Minimum };

// An argon2id hash in libsodium's self-describing text form.
// Admin tokens shorter than this are refused: guessing must stay out of reach.
inline constexpr std::size_t kMinAdminToken = 32;

std::string hashPassword(std::string_view password, PasswordCost cost);
bool verifyPassword(std::string_view password, const std::string& hash);

// 32 random bytes as 64 lower-case hex digits: a session token.
std::string newToken();

// BLAKE2b-256 of a token as hex; what storage keeps instead of the token.
std::string hashToken(std::string_view token);

// Compares two texts in time independent of where they differ.
bool equalSecret(std::string_view a, std::string_view b);

// `bytes` random bytes as upper-case hex digits (player and purchase ids).
std::string randomHexId(std::size_t bytes);

}  // namespace hilo::server
