// Protected credential storage of a desktop: the user's keyring through libsecret when a secret
// service answers on the session bus; otherwise a file only the user can read (0600), sealed
// with libsodium's secretbox under a random key kept in a second 0600 file beside it. Secrets
// never reach the log.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Credentials.h"

namespace hilo::platform {
class Log;
}

namespace hilo::services {

// The sealed file, used alone where no keyring answers (and by tests).
class SealedFileCredentials : public platform::Credentials {
 public:
  // `dir` holds "credentials.sealed" and "credentials.key"; both are made on the first save.
  SealedFileCredentials(std::filesystem::path dir, platform::Log* log);

  std::optional<std::string> load(std::string_view name) const override;
  bool save(std::string_view name, std::string_view secret) override;
  bool remove(std::string_view name) override;

  std::filesystem::path secretsFile() const { return dir_ / "credentials.sealed"; }
  std::filesystem::path keyFile() const { return dir_ / "credentials.key"; }

 private:
  using Secrets = std::map<std::string, std::string, std::less<>>;
  // Nothing when the file is there but cannot be opened with the key (a warning says so).
  std::optional<Secrets> read() const;
  bool write(const Secrets& secrets);
  // The key, made when `create` and there is none.
  std::optional<std::string> key(bool create) const;
  void warn(const std::string& line) const;

  std::filesystem::path dir_;
  platform::Log* log_;
};

// The keyring entry of one secret: attribute "application" = "hilo", "name" = the name.
class KeyringCredentials : public platform::Credentials {
 public:
  // Nothing when no secret service answers.
  static std::unique_ptr<KeyringCredentials> connect(platform::Log* log);

  std::optional<std::string> load(std::string_view name) const override;
  bool save(std::string_view name, std::string_view secret) override;
  bool remove(std::string_view name) override;

 private:
  explicit KeyringCredentials(platform::Log* log) : log_(log) {}
  platform::Log* log_;
};

// The keyring when one answers, else the sealed file in `dir`.
std::unique_ptr<platform::Credentials> openDesktopCredentials(const std::filesystem::path& dir,
                                                              platform::Log* log);

}  // namespace hilo::services
