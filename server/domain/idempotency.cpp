/*
 * Turns answers and errors into the JSON text kept under an idempotency key, and reads them back.
 * once() writes through keptText(); on a repeat it tries keptError() first and fromKeptText()
 * after, so an "error" member is what tells a refusal from an answer. A reader that returns false
 * leaves `out` as it was.
 */
#include "server/domain/idempotency.h"

#include <nlohmann/json.hpp>

namespace hilo::server {

namespace {

using nlohmann::json;

json parsed(const std::string& text) {
  // With exceptions off, bad text comes back as a discarded value; is_object() is false for it, so
  // each reader's first test covers it.
  return json::parse(text, nullptr, false);
}

}  // namespace

bool isValidIdempotencyKey(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  // Bytes from 0x80 up fail on either kind of char: negative ones are below 0x20, unsigned ones
  // above 0x7e.
  for (char c : key)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

std::string keptText(const CurrencyAnswer& a) {
  return json{{"code", a.code}, {"balance", a.balance}}.dump();
}

std::string keptText(const PurchaseAnswer& a) {
  return json{{"purchase_id", a.purchaseId},
              {"item_id", a.itemId},
              {"price", a.price},
              {"currency", a.currency},
              {"balance", a.balance}}
      .dump();
}

std::string keptText(const PayoutRecord& a) {
  return json{{"id", a.id},
              {"player_id", a.playerId},
              {"purchase_id", a.purchaseId},
              {"provider", a.provider},
              {"fields", a.fields},
              {"status", a.status},
              {"time", a.time}}
      .dump();
}

std::string keptText(const Error& e) {
  // By name: the enum's numbering is not a stored format.
  return json{{"error", std::string(errorName(e.code))}, {"message", e.message}}.dump();
}

bool fromKeptText(const std::string& text, CurrencyAnswer& out) {
  const json j = parsed(text);
  if (!j.is_object() || !j.contains("code") || !j.contains("balance")) return false;
  out = {j["code"].get<std::string>(), j["balance"].get<std::int32_t>()};
  return true;
}

bool fromKeptText(const std::string& text, PurchaseAnswer& out) {
  const json j = parsed(text);
  if (!j.is_object() || !j.contains("purchase_id") || !j.contains("balance")) return false;
  // Only purchase_id and balance are required; the other members fall back to empty or 0.
  out = {j["purchase_id"].get<std::string>(), j.value("item_id", ""),
         j.value("price", std::int32_t{0}), j.value("currency", ""),
         j["balance"].get<std::int32_t>()};
  return true;
}

bool fromKeptText(const std::string& text, PayoutRecord& out) {
  const json j = parsed(text);
  if (!j.is_object() || !j.contains("id") || !j.contains("purchase_id")) return false;
  // Values go by position, so they must follow PayoutRecord's member order; the trailing ones are
  // not in the kept text.
  out = {j["id"].get<std::int64_t>(),
         j.value("player_id", ""),
         j["purchase_id"].get<std::string>(),
         j.value("provider", ""),
         j.value("fields", ""),
         j.value("status", ""),
         j.value("time", UnixSeconds{0}),
         "",
         0,
         "",
         0,
         ""};
  return true;
}

bool keptError(const std::string& text, Error& out) {
  const json j = parsed(text);
  if (!j.is_object() || !j.contains("error") || !j["error"].is_string()) return false;
  const std::string name = j["error"].get<std::string>();
  for (int c = 0; c < 256; ++c) {
    if (errorName(static_cast<ErrorCode>(c)) != name) continue;
    out = {static_cast<ErrorCode>(c), j.value("message", "")};
    return true;
  }
  // An unknown name still counts as an error, so replay() does not go on to read the text as an
  // answer.
  out = {ErrorCode::ServiceUnavailable, j.value("message", "")};
  return true;
}

}  // namespace hilo::server
