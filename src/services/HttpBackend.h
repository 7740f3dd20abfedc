// The game backend client over HTTP+JSON to hilo-server (docs/protocol.md). The session token of
// the latest login lives in memory only and is never logged. Transport failures reach the
// failure handler as "ConnectionFailed", unreadable answers as "InvalidAnswer".
#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"
#include "services/CurlWorker.h"

namespace hilo::services {

struct HttpBackendSettings {
  std::string baseUrl = "http://127.0.0.1:8670";
  std::string titleId = "HILO";
};

class HttpBackend : public platform::Backend {
 public:
  static constexpr std::size_t kMaxAnswerBytes = 64 << 10;

  HttpBackend(MainThreadPost post, HttpBackendSettings settings, CurlOptions options = {});

  void setTitleId(std::string titleId) override { settings_.titleId = std::move(titleId); }

  void loginWithDeviceId(platform::LifetimeToken owner, std::string deviceId, bool createAccount,
                         platform::OnSuccess<platform::LoginResult> success,
                         platform::OnFailure failure) override;
  void loginWithEmail(platform::LifetimeToken owner, std::string email, std::string password,
                      platform::OnSuccess<platform::LoginResult> success,
                      platform::OnFailure failure) override;
  void registerUser(platform::LifetimeToken owner, std::string displayName, std::string email,
                    std::string password, bool requireBothUsernameAndEmail,
                    platform::OnSuccess<platform::LoginResult> success,
                    platform::OnFailure failure) override;
  void getPlayerInfo(platform::LifetimeToken owner, std::string playerId,
                     platform::OnSuccess<platform::PlayerInfo> success,
                     platform::OnFailure failure) override;
  void getInventory(platform::LifetimeToken owner, platform::OnSuccess<platform::Balances> success,
                    platform::OnFailure failure) override;
  void addCurrency(platform::LifetimeToken owner, std::string code, int amount,
                   platform::OnSuccess<platform::CurrencyResult> success,
                   platform::OnFailure failure) override;
  void subtractCurrency(platform::LifetimeToken owner, std::string code, int amount,
                        platform::OnSuccess<platform::CurrencyResult> success,
                        platform::OnFailure failure) override;
  void changeCurrencyOnce(platform::LifetimeToken owner, std::string code, int amount,
                          std::string idempotencyKey,
                          platform::OnSuccess<platform::CurrencyResult> success,
                          platform::OnFailure failure) override;
  void purchaseItem(platform::LifetimeToken owner, std::string itemId, int price,
                    std::string currency, platform::OnSuccess<platform::PurchaseResult> success,
                    platform::OnFailure failure) override;
  void getServerTime(platform::LifetimeToken owner,
                     platform::OnSuccess<platform::TimePoint> success,
                     platform::OnFailure failure) override;
  void getTitleSettings(platform::LifetimeToken owner,
                        platform::OnSuccess<platform::TitleSettings> success,
                        platform::OnFailure failure) override;

  // The session of the latest login, empty before one answered; read on the main thread.
  const std::string& session() const { return *session_; }
  // Calls whose handler has not run yet.
  std::size_t unanswered() const { return worker_.unanswered(); }

 private:
  // Sends one call; `onAnswer` runs on the main thread with the answer, whatever the owner.
  void send(const char* method, const char* path, std::string body,
            std::function<void(const HttpResponse&)> onAnswer, const std::string& key = {});
  void login(platform::LifetimeToken owner, const char* path, std::string body,
             platform::OnSuccess<platform::LoginResult> success, platform::OnFailure failure);
  void change(const char* path, platform::LifetimeToken owner, std::string code, int amount,
              platform::OnSuccess<platform::CurrencyResult> success, platform::OnFailure failure,
              const std::string& key = {});

  HttpBackendSettings settings_;
  // Shared with answers in flight, so a login answer that outlives this client is harmless.
  std::shared_ptr<std::string> session_ = std::make_shared<std::string>();
  CurlWorker worker_;
};

}  // namespace hilo::services
