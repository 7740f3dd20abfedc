/*
 * Turns each backend call into a JSON request over HTTP and its answer into a typed result. The
 * public methods build a body and go through send, which adds the headers and hands the request to
 * worker_; settle then sorts the answer into success or failure. Login and registration also store
 * the session that send attaches to later requests, so they have to be answered before calls that
 * need a session. Callbacks are wrapped with the owner's lifetime token.
 */
#include "services/HttpBackend.h"

#include <nlohmann/json.hpp>

#include "services/BackendAnswers.h"

namespace hilo::services {

namespace {

using nlohmann::json;

// The common fate of an answer: a transport failure, a protocol error, an unreadable body, or
// the parsed result.
template <class T, class Parse>
void settle(const HttpResponse& r, Parse parse, const platform::OnSuccess<T>& success,
            const platform::OnFailure& failure) {
  // The order matters: without a completed transfer there is no status to judge, and without
  // status 200 the body is not parsed as a result. Any other code, 204 included, becomes a
  // failure. Exactly one of the two callbacks is called for each answer.
  if (!r.transferred) return failure({"ConnectionFailed", r.error});
  if (r.status != 200) return failure(answers::error(r.status, r.body));
  std::optional<T> value = parse(r.body);
  if (!value) return failure({"InvalidAnswer", "the answer lacks a member or has a wrong one"});
  success(*value);
}

std::string dump(const json& j) {
  // By default the library throws on text that is not valid UTF-8. With replace, a bad byte in a
  // name or password goes out as U+FFFD instead, and the request is still sent.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

HttpBackend::HttpBackend(MainThreadPost post, HttpBackendSettings settings, CurlOptions options)
    : settings_(std::move(settings)), worker_(std::move(post), options) {}

void HttpBackend::send(const char* method, const char* path, std::string body,
                       std::function<void(const HttpResponse&)> onAnswer, const std::string& key) {
  HttpRequest request;
  request.method = method;
  request.url = settings_.baseUrl + path;
  request.body = std::move(body);
  // Sets the size limit for the answer's body on every request, whichever method makes it.
  request.maxBytes = kMaxAnswerBytes;
  if (request.method == "POST") request.headers.push_back("Content-Type: application/json");
  // The session is read when the request is built, not when it leaves. A call made before the
  // login answer has arrived goes out with the earlier session, or without the header if there was
  // none.
  if (!session_->empty()) request.headers.push_back("Authorization: Bearer " + *session_);
  // An empty key means an ordinary call, and the header is left out.
  if (!key.empty()) request.headers.push_back("Idempotency-Key: " + key);
  worker_.submit(std::move(request), std::move(onAnswer));
}

// Shared by the calls that open a session. Unlike answerTo, it has a side effect in its parse
// step: the new session is stored before settle calls success, so the success callback can make
// authorised calls at once.
void HttpBackend::login(platform::LifetimeToken owner, const char* path, std::string body,
                        platform::OnSuccess<platform::LoginResult> success,
                        platform::OnFailure failure) {
  // The token is copied here and on the next line, since both callbacks need it; moving it into
  // the first would leave the second without its owner.
  auto ok = platform::guarded(owner, std::move(success));
  auto fail = platform::guarded(owner, std::move(failure));
  // Captures the session pointer rather than this, so the answer writes to the same string that
  // send reads without reaching through the backend object.
  send("POST", path, std::move(body), [session = session_, ok, fail](const HttpResponse& r) {
    // The session changes even when the caller is gone: the backend opened it.
    auto parse = [&session](std::string_view text) -> std::optional<platform::LoginResult> {
      auto a = answers::login(text);
      // An unreadable answer returns before the assignment, so the earlier session stays in force;
      // so does a failed transfer or a status other than 200, where parse is not run.
      if (!a) return std::nullopt;
      *session = a->session;
      return a->result;
    };
    settle<platform::LoginResult>(r, parse, ok, fail);
  });
}

namespace {

// A call whose answer matters only to its owner.
template <class T, class Parse>
std::function<void(const HttpResponse&)> answerTo(platform::LifetimeToken owner, Parse parse,
                                                  platform::OnSuccess<T> success,
                                                  platform::OnFailure failure) {
  // Parse functions given here only convert the body. The wrapped callbacks are copied into the
  // returned function, so nothing refers back to the caller's arguments once the request is
  // queued.
  return [ok = platform::guarded(owner, std::move(success)),
          fail = platform::guarded(owner, std::move(failure)),
          parse](const HttpResponse& r) { settle<T>(r, parse, ok, fail); };
}

}  // namespace

void HttpBackend::loginWithDeviceId(platform::LifetimeToken owner, std::string deviceId,
                                    bool createAccount,
                                    platform::OnSuccess<platform::LoginResult> success,
                                    platform::OnFailure failure) {
  // A list made up of pairs that start with a string becomes a JSON object, not an array. The
  // title travels in the login and registration bodies only; later calls rely on the session
  // header.
  const json body = {
      {"title", settings_.titleId}, {"device_id", deviceId}, {"create", createAccount}};
  login(std::move(owner), "/v1/login/device", dump(body), std::move(success), std::move(failure));
}

void HttpBackend::loginWithEmail(platform::LifetimeToken owner, std::string email,
                                 std::string password,
                                 platform::OnSuccess<platform::LoginResult> success,
                                 platform::OnFailure failure) {
  const json body = {{"title", settings_.titleId}, {"email", email}, {"password", password}};
  login(std::move(owner), "/v1/login/email", dump(body), std::move(success), std::move(failure));
}

void HttpBackend::registerUser(platform::LifetimeToken owner, std::string displayName,
                               std::string email, std::string password,
                               bool requireBothUsernameAndEmail,
                               platform::OnSuccess<platform::LoginResult> success,
                               platform::OnFailure failure) {
  const json body = {{"title", settings_.titleId},
                     {"display_name", displayName},
                     {"email", email},
                     {"password", password},
                     {"require_both_username_and_email", requireBothUsernameAndEmail}};
  login(std::move(owner), "/v1/register", dump(body), std::move(success), std::move(failure));
}

void HttpBackend::getPlayerInfo(platform::LifetimeToken owner, std::string playerId,
                                platform::OnSuccess<platform::PlayerInfo> success,
                                platform::OnFailure failure) {
  // The three flags ask for the profile, account and currencies together, so one answer feeds the
  // whole PlayerInfo.
  const json body = {
      {"player_id", playerId}, {"profile", true}, {"account", true}, {"currencies", true}};
  send("POST", "/v1/player-info", dump(body),
       answerTo<platform::PlayerInfo>(std::move(owner), answers::playerInfo, std::move(success),
                                      std::move(failure)));
}

void HttpBackend::getInventory(platform::LifetimeToken owner,
                               platform::OnSuccess<platform::Balances> success,
                               platform::OnFailure failure) {
  // The body is an empty object rather than empty text because send labels every POST as JSON. It
  // names no player; only the session header can tell whose inventory is meant.
  send("POST", "/v1/inventory", "{}",
       answerTo<platform::Balances>(std::move(owner), answers::inventory, std::move(success),
                                    std::move(failure)));
}

// The amount is sent as given, and the direction lies in the path alone.
void HttpBackend::change(const char* path, platform::LifetimeToken owner, std::string code,
                         int amount, platform::OnSuccess<platform::CurrencyResult> success,
                         platform::OnFailure failure, const std::string& key) {
  send("POST", path, dump({{"code", code}, {"amount", amount}}),
       answerTo<platform::CurrencyResult>(std::move(owner), answers::currency, std::move(success),
                                          std::move(failure)),
       key);
}

void HttpBackend::changeCurrencyOnce(platform::LifetimeToken owner, std::string code, int amount,
                                     std::string idempotencyKey,
                                     platform::OnSuccess<platform::CurrencyResult> success,
                                     platform::OnFailure failure) {
  // The sign picks the path and the amount goes out without it: 50 adds 50, -50 subtracts 50, and
  // 0 is sent as adding 0. A caller repeating the same change must pass the same key, so that the
  // server can recognise the repeat.
  change(amount >= 0 ? "/v1/currency/add" : "/v1/currency/subtract", std::move(owner),
         std::move(code), amount >= 0 ? amount : -amount, std::move(success), std::move(failure),
         idempotencyKey);
}

void HttpBackend::addCurrency(platform::LifetimeToken owner, std::string code, int amount,
                              platform::OnSuccess<platform::CurrencyResult> success,
                              platform::OnFailure failure) {
  // No key is passed, so a repeated call is a separate change; changeCurrencyOnce is the variant
  // to use for retries. The sign is not examined here.
  change("/v1/currency/add", std::move(owner), std::move(code), amount, std::move(success),
         std::move(failure));
}

void HttpBackend::subtractCurrency(platform::LifetimeToken owner, std::string code, int amount,
                                   platform::OnSuccess<platform::CurrencyResult> success,
                                   platform::OnFailure failure) {
  change("/v1/currency/subtract", std::move(owner), std::move(code), amount, std::move(success),
         std::move(failure));
}

void HttpBackend::purchaseItem(platform::LifetimeToken owner, std::string itemId, int price,
                               std::string currency,
                               platform::OnSuccess<platform::PurchaseResult> success,
                               platform::OnFailure failure) {
  // The price and currency the caller expects go along with the item, and the outcome is taken
  // from the answer; nothing is deducted locally.
  const json body = {{"item_id", itemId}, {"price", price}, {"currency", currency}};
  send("POST", "/v1/purchase", dump(body),
       answerTo<platform::PurchaseResult>(std::move(owner), answers::purchase, std::move(success),
                                          std::move(failure)));
}

void HttpBackend::getServerTime(platform::LifetimeToken owner,
                                platform::OnSuccess<platform::TimePoint> success,
                                platform::OnFailure failure) {
  // A GET carries an empty body and no content type, but it still gets the session header when a
  // session is open.
  send("GET", "/v1/time", {},
       answerTo<platform::TimePoint>(std::move(owner), answers::serverTime, std::move(success),
                                     std::move(failure)));
}

void HttpBackend::getTitleSettings(platform::LifetimeToken owner,
                                   platform::OnSuccess<platform::TitleSettings> success,
                                   platform::OnFailure failure) {
  // Can be called before login, since send simply omits the session header while the session is
  // empty.
  send("GET", "/v1/title-settings", {},
       answerTo<platform::TitleSettings>(std::move(owner), answers::titleSettings,
                                         std::move(success), std::move(failure)));
}

}  // namespace hilo::services
