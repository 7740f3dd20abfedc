// Logins and registration.
#pragma once

#include "server/domain/answers.h"
#include "server/domain/hash_slots.h"
#include "server/domain/secrets.h"
#include "server/domain/sessions.h"
#include "server/domain/title.h"

namespace hilo::server {

// Device and e-mail logins and registration; each success opens a session.
class Accounts {
 public:
  Accounts(Storage& storage, const TitleRegistry& titles, const Clock& clock, Sessions& sessions,
           PasswordCost cost, std::size_t hashSlots = 0);

  Result<LoginAnswer> loginWithDevice(const DeviceLoginRequest& request);
  Result<LoginAnswer> loginWithEmail(const std::string& title, const std::string& email,
                                     const std::string& password);
  Result<LoginAnswer> registerUser(const RegisterRequest& request);
  // The threads e-mail logins and registrations are best run on: called there, they hash
  // under the slot their work was taken with and give it back right after the hash; called
  // elsewhere, they take one of the same slots.
  HashPool& hashPool() { return pool_; }

 private:
  Result<const Title*> titleOf(const std::string& id) const;
  AccountRecord newAccount(const Title& title) const;
  Result<LoginAnswer> openFor(const AccountRecord& account, bool created);
  Result<HashSlots::Slot> hashSlot();
  // The account the e-mail address names when the password is its own, checked under a slot.
  Result<AccountRecord> passwordAccount(const std::string& title, const std::string& address,
                                        const std::string& password);

  Storage& storage_;
  const TitleRegistry& titles_;
  const Clock& clock_;
  Sessions& sessions_;
  PasswordCost cost_;
  // Verified against when the e-mail is unknown, so timing does not tell.
  std::string decoyHash_;
  HashPool pool_;
};

}  // namespace hilo::server
