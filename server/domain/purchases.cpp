#include "server/domain/purchases.h"

#include <limits>

#include "server/domain/secrets.h"

namespace hilo::server {

Result<PurchaseAnswer> Purchases::buy(const Title& title, const std::string& playerId,
                                      const std::string& itemId, std::int64_t price,
                                      const std::string& currency) {
  if (price < 0 || price > std::numeric_limits<std::int32_t>::max())
    return fail(ErrorCode::InvalidRequest, "price must be 0 to 2147483647");
  if (!title.hasCurrency(currency))
    return fail(ErrorCode::CurrencyNotFound, "the title defines no currency " + currency);
  const CatalogItem* item = title.item(itemId);
  if (item == nullptr) return fail(ErrorCode::ItemNotFound, "no such catalog item");
  if (item->currency != currency || item->price != price)
    return fail(ErrorCode::WrongPrice, "that is not the item's price in that currency");
  PurchaseRecord record;
  record.purchaseId = randomHexId(8);
  record.playerId = playerId;
  record.itemId = item->itemId;
  record.price = item->price;
  record.currency = item->currency;
  record.time = clock_.now();
  auto balance = storage_.purchase(record);
  if (!balance) return balance.error();
  return PurchaseAnswer{record.purchaseId, record.itemId, record.price, record.currency, *balance};
}

}  // namespace hilo::server
