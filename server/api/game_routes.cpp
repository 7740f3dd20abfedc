/*
 * Serves the game clients' /v1 calls by turning requests into Backend calls and their results into
 * JSON. addGameRoutes fills the route table, and its POST handlers go through withFields, which
 * hands the body's fields to a helper here. A helper reads its fields in turn, answers with the
 * first one that fails, and otherwise gives the backend's result and a shaping function to answer.
 * The two logins and the registration also pass their result through noted, which records the
 * caller's address.
 */
#include "server/api/game_routes.h"

#include "server/api/json_shapes.h"

namespace hilo::server {

namespace {

using nlohmann::json;

json currencyJson(const CurrencyAnswer& a) {
  return {{"code", a.code}, {"balance", a.balance}};
}

json loginJson(const LoginAnswer& a) {
  return {{"player_id", a.playerId}, {"session", a.session}};
}

// The caller's allowance of new accounts in `title`, as the router set it.
AccountAllowance allowanceOf(const HttpRequest& r, const std::string& title) {
  // Without an allowance from the router the result is an empty AccountAllowance. Otherwise the
  // function holds the request by reference and its own copy of the title, so it must be called
  // only while the request is being served.
  if (!r.newAccount) return {};
  return [&r, title] { return r.newAccount(title); };
}

// Keeps where a login came from, for the payout review's accounts sharing an address.
Result<LoginAnswer> noted(Backend& backend, Result<LoginAnswer> login, const HttpRequest& r) {
  // A refused login is passed on without being recorded, since it has no player id to record.
  if (login) backend.noteLogin(login->playerId, r.remoteAddress);
  return login;
}

HttpResponse loginDevice(Backend& backend, const JsonFields& f, const HttpRequest& r) {
  auto title = f.text("title");
  if (!title) return errorResponse(title.error());
  auto device = f.text("device_id");
  if (!device) return errorResponse(device.error());
  auto create = f.flag("create");
  if (!create) return errorResponse(create.error());
  return answer(
      noted(backend, backend.loginWithDevice({*title, *device, *create, allowanceOf(r, *title)}),
            r),
      [](const LoginAnswer& a) {
        json out = loginJson(a);
        out["created"] = a.created;
        return out;
      });
}

HttpResponse loginEmail(Backend& backend, const JsonFields& f, const HttpRequest& r) {
  auto title = f.text("title");
  if (!title) return errorResponse(title.error());
  auto email = f.text("email");
  if (!email) return errorResponse(email.error());
  auto password = f.text("password");
  if (!password) return errorResponse(password.error());
  return answer(noted(backend, backend.loginWithEmail(*title, *email, *password), r), loginJson);
}

HttpResponse registerUser(Backend& backend, const JsonFields& f, const HttpRequest& req) {
  RegisterRequest r;
  // Each pair carries a pointer into r, so one loop fills the four text fields in this order; the
  // first bad one ends the call and later ones are not looked at.
  for (auto [name, target] :
       {std::pair{"title", &r.title}, std::pair{"display_name", &r.displayName},
        std::pair{"email", &r.email}, std::pair{"password", &r.password}}) {
    auto value = f.text(name);
    if (!value) return errorResponse(value.error());
    *target = std::move(value).value();
  }
  auto both = f.flagOr("require_both_username_and_email", false);
  if (!both) return errorResponse(both.error());
  r.requireBothUsernameAndEmail = *both;
  // Only after the loop, since the allowance copies r.title and would otherwise be asked about an
  // empty title.
  r.mayCreate = allowanceOf(req, r.title);
  return answer(noted(backend, backend.registerUser(r), req), loginJson);
}

HttpResponse playerInfo(Backend& backend, const JsonFields& f, std::string_view bearer) {
  PlayerInfoRequest r;
  auto player = f.text("player_id");
  if (!player) return errorResponse(player.error());
  r.playerId = *player;
  for (auto [name, target] : {std::pair{"profile", &r.profile}, std::pair{"account", &r.account},
                              std::pair{"currencies", &r.currencies}}) {
    auto value = f.flagOr(name, false);
    if (!value) return errorResponse(value.error());
    *target = *value;
  }
  return answer(backend.playerInfo(bearer, r), [](const PlayerInfo& info) {
    // Starts as an object because a default json is null: with no section set the answer must
    // still be {}. A section the backend left unset is absent, not null.
    json out = json::object();
    if (info.profile)
      out["profile"] = {{"player_id", info.profile->playerId},
                        {"display_name", info.profile->displayName}};
    if (info.account)
      out["account"] = {{"created", info.account->created}, {"email", info.account->email}};
    if (info.currencies) out["currencies"] = balancesJson(*info.currencies);
    return out;
  });
}

// The direction comes from the route through subtract, not from the body, so both currency routes
// share the reading of code and amount.
HttpResponse changeCurrency(Backend& backend, const JsonFields& f, std::string_view bearer,
                            bool subtract, const HttpRequest& r) {
  const std::string_view key = r.idempotencyKey;
  auto code = f.text("code");
  if (!code) return errorResponse(code.error());
  auto amount = f.integer("amount");
  if (!amount) return errorResponse(amount.error());
  // The idempotency key goes with both directions, the caller's country only with an addition.
  auto result = subtract ? backend.subtractCurrency(bearer, *code, *amount, key)
                         : backend.addCurrency(bearer, *code, *amount, key, r.country);
  return answer(result, currencyJson);
}

HttpResponse purchase(Backend& backend, const JsonFields& f, std::string_view bearer,
                      std::string_view key) {
  auto item = f.text("item_id");
  if (!item) return errorResponse(item.error());
  auto price = f.integer("price");
  if (!price) return errorResponse(price.error());
  auto currency = f.text("currency");
  if (!currency) return errorResponse(currency.error());
  // The reply is built from PurchaseAnswer, not from the request's fields, so it shows the price
  // and currency the backend gives.
  return answer(backend.purchaseItem(bearer, *item, *price, *currency, key),
                [](const PurchaseAnswer& a) {
                  return json{{"purchase_id", a.purchaseId},
                              {"item_id", a.itemId},
                              {"price", a.price},
                              {"currency", a.currency},
                              {"balance", a.balance}};
                });
}

}  // namespace

void addGameRoutes(RouteTable& table, Backend& backend) {
  // The handlers stay in the table after this function returns, so they copy this pointer, and the
  // backend must outlive the table. The inner lambdas can capture by reference because their
  // result is returned within the same call.
  Backend* b = &backend;
  table[{"POST", "/v1/login/device"}] = [b](const HttpRequest& r, std::string_view) {
    return withFields(r, [&](const JsonFields& f) { return loginDevice(*b, f, r); });
  };
  table[{"POST", "/v1/login/email"}] = [b](const HttpRequest& r, std::string_view) {
    return withFields(r, [&](const JsonFields& f) { return loginEmail(*b, f, r); });
  };
  table[{"POST", "/v1/register"}] = [b](const HttpRequest& r, std::string_view) {
    return withFields(r, [&](const JsonFields& f) { return registerUser(*b, f, r); });
  };
  table[{"POST", "/v1/player-info"}] = [b](const HttpRequest& r, std::string_view bearer) {
    return withFields(r, [&](const JsonFields& f) { return playerInfo(*b, f, bearer); });
  };
  table[{"POST", "/v1/inventory"}] = [b](const HttpRequest& r, std::string_view bearer) {
    return withFields(r, [&](const JsonFields&) {
      return answer(b->inventory(bearer), [](const Balances& all) {
        return json{{"currencies", balancesJson(all)}};
      });
    });
  };
  table[{"POST", "/v1/currency/add"}] = [b](const HttpRequest& r, std::string_view bearer) {
    return withFields(r,
                      [&](const JsonFields& f) { return changeCurrency(*b, f, bearer, false, r); });
  };
  table[{"POST", "/v1/currency/subtract"}] = [b](const HttpRequest& r, std::string_view bearer) {
    return withFields(r,
                      [&](const JsonFields& f) { return changeCurrency(*b, f, bearer, true, r); });
  };
  table[{"POST", "/v1/purchase"}] = [b](const HttpRequest& r, std::string_view bearer) {
    return withFields(
        r, [&](const JsonFields& f) { return purchase(*b, f, bearer, r.idempotencyKey); });
  };
  // The bearer is ignored, so the time is answered without a login.
  table[{"GET", "/v1/time"}] = [b](const HttpRequest&, std::string_view) {
    return jsonResponse(json{{"time", b->serverTime()}});
  };
  table[{"GET", "/v1/title-settings"}] = [b](const HttpRequest&, std::string_view bearer) {
    return answer(b->titleSettings(bearer), [](const std::map<std::string, std::string>& s) {
      // An object from the start, so a title without settings answers {"settings": {}} rather than
      // a null.
      json out = json::object();
      for (const auto& [key, value] : s) out[key] = value;
      return json{{"settings", out}};
    });
  };
}

}  // namespace hilo::server
