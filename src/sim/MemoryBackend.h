// The simulated game backend: the server's own domain rules (hilo_backend) in process over an
// in-memory storage, on the simulated UTC clock. The game's calls are answered in the frame
// after the call, through `post`, subject to the faults set on `control`. The scenario's own
// setup (accounts, balances, settings) goes straight to the rules: it is neither counted nor
// failed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Backend.h"
#include "server/domain/backend.h"
#include "server/storage/memory_storage.h"
#include "sim/BackendControl.h"
#include "sim/SimServices.h"

namespace hilo::sim {

class MemoryBackend : public platform::Backend {
 public:
  static constexpr const char* kTitle = "HILO";

  MemoryBackend(const SimClock& clock, EventLog& events);

  // Queues an answer for the main thread's next frame.
  std::function<void(std::function<void()>)> post;
  BackendControl control;

  // The game's calls.
  void setTitleId(std::string titleId) override { title_ = std::move(titleId); }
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

  // The scenario's side. Player ids of accounts; nothing when there is none (and create is
  // false), or the rule's error message.
  server::Result<std::string> deviceAccount(const std::string& deviceId, bool create);
  std::optional<std::string> emailAccount(const std::string& email);
  server::Result<std::string> createEmailAccount(const std::string& email,
                                                 const std::string& password);
  server::Result<server::Done> setBalance(const std::string& playerId, const std::string& code,
                                          int value);
  std::optional<int> balance(const std::string& playerId, const std::string& code);
  void setSetting(const std::string& key, const std::string& value);
  // Whether credits must fit the title's earning rules; off until a scenario turns them on.
  void setEarningRules(bool on) { rules_.setEarningRules(on); }

  // The client's session: a fresh app run has none; a scenario may log the device in for it.
  void signOut() { session_.clear(); }
  const std::string& session() const { return session_; }
  server::Result<std::string> signInDevice(const std::string& deviceId);

 private:
  // Reads the simulated UTC clock in whole seconds.
  class ServerClock : public server::Clock {
   public:
    explicit ServerClock(const SimClock& clock) : clock_(clock) {}
    server::UnixSeconds now() const override;

   private:
    const SimClock& clock_;
  };

  // Runs one call under the faults and queues its answer; `arrived` runs when the answer
  // arrives, even for a caller that is gone.
  template <class T, class Run>
  void call(BackendOp op, std::vector<std::string> args, platform::LifetimeToken owner, Run run,
            platform::OnSuccess<T> success, platform::OnFailure failure,
            std::function<void()> arrived = {});
  // addCurrency or subtractCurrency.
  void change(BackendOp op, platform::LifetimeToken owner, std::string code, int amount,
              platform::OnSuccess<platform::CurrencyResult> success, platform::OnFailure failure,
              std::string key = {});
  template <class Run>
  void login(BackendOp op, std::vector<std::string> args, platform::LifetimeToken owner, Run run,
             platform::OnSuccess<platform::LoginResult> success, platform::OnFailure failure);

  EventLog& events_;
  ServerClock clock_;
  server::TitleRegistry titles_;
  server::MemoryStorage storage_;
  server::Backend rules_;
  std::string session_;
  std::string title_ = kTitle;  // of the game's logins; the scenario's setup uses kTitle
};

}  // namespace hilo::sim
