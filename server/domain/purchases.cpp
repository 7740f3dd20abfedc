/*
 * Sells a catalog item to a player. buy builds the purchase record with a new id and the current
 * time, then hands once two callbacks: one turns a WriteOutcome into an answer, the other runs
 * apply. apply checks the request against the title, fills the record from the catalog and has
 * storage make the purchase, passing along the KeyedWrite it was given.
 */
#include "server/domain/purchases.h"

#include <limits>

#include "server/domain/idempotency.h"
#include "server/domain/secrets.h"

namespace hilo::server {

Result<PurchaseAnswer> Purchases::buy(const Title& title, const std::string& playerId,
                                      const std::string& itemId, std::int64_t price,
                                      const std::string& currency, std::string_view key) {
  PurchaseRecord record;
  record.purchaseId = randomHexId(8);
  record.playerId = playerId;
  record.itemId = itemId;
  record.currency = currency;
  record.time = clock_.now();
  return once<PurchaseAnswer>(
      storage_, playerId, key, reason::kPurchase,
      [&](const WriteOutcome& o) {
        // Only reached once the price matched the catalog's.
        return PurchaseAnswer{record.purchaseId, record.itemId, static_cast<std::int32_t>(price),
                              record.currency, o.balance};
      },
      [&](const KeyedWrite* keyed) { return apply(title, record, price, keyed); }, record.time);
}

Result<PurchaseAnswer> Purchases::apply(const Title& title, const PurchaseRecord& request,
                                        std::int64_t price, const KeyedWrite* keyed) {
  // The price is still 64 bits wide here, so a value past the 32-bit range is refused rather than
  // narrowed to one that might match.
  if (price < 0 || price > std::numeric_limits<std::int32_t>::max())
    return fail(ErrorCode::InvalidRequest, "price must be 0 to 2147483647");
  if (!title.hasCurrency(request.currency))
    return fail(ErrorCode::CurrencyNotFound, "the title defines no currency " + request.currency);
  const CatalogItem* item = title.item(request.itemId);
  if (item == nullptr) return fail(ErrorCode::ItemNotFound, "no such catalog item");
  if (item->currency != request.currency || item->price != price)
    return fail(ErrorCode::WrongPrice, "that is not the item's price in that currency");
  PurchaseRecord record = request;
  record.itemId = item->itemId;
  record.price = item->price;
  record.currency = item->currency;
  auto balance = storage_.purchase(record, keyed);
  // hasCurrency has already passed, so this error concerns the player's stored balances, and at()
  // below is sure to find the code.
  if (!balance && balance.error().code == ErrorCode::CurrencyNotFound) {
    // The title gained this currency after the account was made.
    auto opened = storage_.openBalance(record.playerId, record.currency,
                                       title.currencies.at(record.currency), clock_.now());
    if (!opened) return opened.error();
    // Tried once more with the same record, so the purchase id stays the same; a second failure
    // goes to the caller.
    balance = storage_.purchase(record, keyed);
  }
  if (!balance) return balance.error();
  return PurchaseAnswer{record.purchaseId, record.itemId, record.price, record.currency, *balance};
}

}  // namespace hilo::server
