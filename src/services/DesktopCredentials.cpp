/*
 * Stores named secrets either in the user's keyring or in one sealed file, and
 * openDesktopCredentials picks between them. The sealed file is handled as a whole: load, save and
 * remove each read and decrypt the full map, and a change encrypts and writes it all again. The
 * key sits in its own file, which the first write of a non-empty map creates. Key and file buffers
 * pass through plain strings, so the helpers wipe them once they are used.
 */
#include "services/DesktopCredentials.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Log.h"

namespace hilo::services {

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
// The sealed file: a format byte, the nonce, then the box.
constexpr unsigned char kFormat = 1;

// A buffer that is wiped when it goes.
struct Wiped {
  std::string bytes;
  ~Wiped() { sodium_memzero(bytes.data(), bytes.size()); }
};

std::optional<std::string> readWhole(const std::filesystem::path& file) {
  // O_NOFOLLOW refuses a symbolic link in place of the file, and O_CLOEXEC keeps the descriptor
  // out of programs the game starts.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      // The part already read may belong to the key, so it is wiped before the failure is
      // returned.
      sodium_memzero(out.data(), out.size());
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  sodium_memzero(buf, sizeof buf);
  ::close(fd);
  return out;
}

// Writes a file readable by its owner only, whole or not at all (a temporary renamed over it).
bool writeWhole(const std::filesystem::path& file, std::string_view bytes) {
  // The temporary lies in the same directory because rename replaces a file atomically only within
  // one file system. A leftover from an interrupted run has to go first, or O_EXCL would make the
  // open fail.
  const std::filesystem::path tmp = file.string() + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open is narrowed by the umask; this sets exactly 0600.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from done until all are
    // written.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even when an earlier step failed.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Lowest byte first, whatever the machine's own order: 300 (0x012C) becomes 2C 01 00 00.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool getU32(std::string_view in, std::size_t& at, std::uint32_t& v) {
  // Relies on at never passing the end of in; otherwise the unsigned subtraction would wrap to a
  // huge number.
  if (in.size() - at < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 4;
  return true;
}

bool getText(std::string_view in, std::size_t& at, std::string& out) {
  std::uint32_t n = 0;
  // The length is compared with what is left rather than added to at, so a huge value cannot
  // overflow the check. On failure at may already stand past the length, so callers give up on the
  // whole input.
  if (!getU32(in, at, n) || in.size() - at < n) return false;
  out.assign(in.substr(at, n));
  at += n;
  return true;
}

unsigned char* bytesOf(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

// ---- the sealed file ----

SealedFileCredentials::SealedFileCredentials(std::filesystem::path dir, platform::Log* log)
    : dir_(std::move(dir)), log_(log) {
  // sodium_init returns 1 when the library is already running, so making a second object raises no
  // warning.
  if (sodium_init() < 0) warn("credentials: libsodium did not start");
}

void SealedFileCredentials::warn(const std::string& line) const {
  if (log_) log_->warning(line);
}

// Returns a copy of the key that the caller must wipe. A key file of the wrong size gives nothing
// and is left untouched, even with create set.
std::optional<std::string> SealedFileCredentials::key(bool create) const {
  if (auto k = readWhole(keyFile())) {
    if (k->size() == kKeyBytes) return k;
    sodium_memzero(k->data(), k->size());
    warn("credentials: the key file has the wrong size");
    return std::nullopt;
  }
  if (!create) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  std::string k(kKeyBytes, '\0');
  randombytes_buf(k.data(), k.size());
  if (!writeWhole(keyFile(), k)) {
    sodium_memzero(k.data(), k.size());
    warn("credentials: cannot write the key file " + keyFile().string());
    return std::nullopt;
  }
  return k;
}

// The two empty-looking results differ: an empty map lets callers carry on, while nullopt means
// sealed data exists but could not be used.
std::optional<SealedFileCredentials::Secrets> SealedFileCredentials::read() const {
  auto sealed = readWhole(secretsFile());
  if (!sealed) return Secrets{};  // nothing stored yet
  auto k = key(false);
  // The format byte and the 24 byte nonce make 25, and the 16 byte tag brings the smallest
  // acceptable file to 41 bytes.
  const std::size_t head = 1 + crypto_secretbox_NONCEBYTES;
  // The size test comes before the first byte is looked at, and it also keeps the subtraction that
  // sizes the plain text from going below zero.
  if (!k || sealed->size() < head + crypto_secretbox_MACBYTES ||
      static_cast<unsigned char>((*sealed)[0]) != kFormat) {
    if (k) sodium_memzero(k->data(), k->size());
    warn("credentials: the sealed file cannot be opened");
    return std::nullopt;
  }
  Wiped plain;
  plain.bytes.resize(sealed->size() - head - crypto_secretbox_MACBYTES);
  // The box is authenticated, so a wrong key or a changed byte in it makes this fail instead of
  // yielding garbage.
  const bool opened =
      crypto_secretbox_open_easy(bytesOf(plain.bytes), bytesOf(*sealed) + head,
                                 sealed->size() - head, bytesOf(*sealed) + 1, bytesOf(*k)) == 0;
  sodium_memzero(k->data(), k->size());
  if (!opened) {
    warn("credentials: the sealed file does not open with its key");
    return std::nullopt;
  }
  Secrets out;
  std::size_t at = 0;
  std::uint32_t count = 0;
  if (!getU32(plain.bytes, at, count)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name, secret;
    // A text that runs past the end rejects the whole file; callers never get part of the map.
    if (!getText(plain.bytes, at, name) || !getText(plain.bytes, at, secret)) return std::nullopt;
    out.emplace(std::move(name), std::move(secret));
  }
  return out;
}

bool SealedFileCredentials::write(const Secrets& secrets) {
  if (secrets.empty()) {
    // Nothing left to protect: no file at all.
    ::unlink(secretsFile().c_str());
    return true;
  }
  // The key is in place before anything is sealed, so a failure here leaves the stored secrets
  // file as it was.
  auto k = key(true);
  if (!k) return false;
  Wiped plain;
  // The layout that read expects is a count, then length and bytes for each name and secret. One
  // entry "a" with "bc" takes 4 + 4 + 1 + 4 + 2 = 15 bytes, which gives a 56 byte file.
  putU32(plain.bytes, static_cast<std::uint32_t>(secrets.size()));
  for (const auto& [name, secret] : secrets) {
    putU32(plain.bytes, static_cast<std::uint32_t>(name.size()));
    plain.bytes += name;
    putU32(plain.bytes, static_cast<std::uint32_t>(secret.size()));
    plain.bytes += secret;
  }
  std::string sealed(
      1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.bytes.size(), '\0');
  sealed[0] = static_cast<char>(kFormat);
  // The key is reused from write to write, so each write needs a fresh nonce; repeating one under
  // the same key would break the encryption.
  randombytes_buf(bytesOf(sealed) + 1, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytesOf(sealed) + 1 + crypto_secretbox_NONCEBYTES, bytesOf(plain.bytes),
                        plain.bytes.size(), bytesOf(sealed) + 1, bytesOf(*k));
  sodium_memzero(k->data(), k->size());
  if (writeWhole(secretsFile(), sealed)) return true;
  warn("credentials: cannot write " + secretsFile().string());
  return false;
}

std::optional<std::string> SealedFileCredentials::load(std::string_view name) const {
  auto secrets = read();
  if (!secrets) return std::nullopt;
  auto it = secrets->find(name);
  if (it == secrets->end()) return std::nullopt;
  return it->second;
}

bool SealedFileCredentials::save(std::string_view name, std::string_view secret) {
  auto secrets = read();
  // An unreadable file is replaced rather than kept: its key is gone or it was tampered with.
  if (!secrets) secrets = Secrets{};
  secrets->insert_or_assign(std::string(name), std::string(secret));
  return write(*secrets);
}

bool SealedFileCredentials::remove(std::string_view name) {
  auto secrets = read();
  // Writing an empty map deletes the unreadable file, so the named secret goes together with all
  // others in it.
  if (!secrets) return write({});
  auto it = secrets->find(name);
  // A name that is not stored counts as removed, and the file is not rewritten.
  if (it == secrets->end()) return true;
  secrets->erase(it);
  return write(*secrets);
}

// ---- the keyring ----

namespace {

const SecretSchema* schema() {
  // Built once and kept for the life of the program. The zeroed attributes after the two named
  // ones mark the end of the list for libsecret.
  static const SecretSchema s = [] {
    SecretSchema out{};
    out.name = "org.hilo.game.Credential";
    out.flags = SECRET_SCHEMA_NONE;
    out.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    out.attributes[1] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return out;
  }();
  return &s;
}

constexpr const char* kApplication = "hilo";

// Takes ownership of the error and frees it even without a log; a null error means there is
// nothing to report.
void warnError(platform::Log* log, const char* what, GError* error) {
  if (!error) return;
  if (log) log->warning(std::string("keyring: ") + what + ": " + error->message);
  g_error_free(error);
}

}  // namespace

std::unique_ptr<KeyringCredentials> KeyringCredentials::connect(platform::Log* log) {
  // Without a session bus, GLib would try to launch one; there is no keyring to find then.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return nullptr;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    warnError(log, "no secret service", error);
    return nullptr;
  }
  g_object_unref(service);
  // A lookup proves the service answers, not only that the bus knows its name.
  char* probe = secret_password_lookup_sync(schema(), nullptr, &error, "application", kApplication,
                                            "name", "probe", static_cast<const char*>(nullptr));
  if (probe) secret_password_free(probe);
  // The probe entry need not exist: a null result without an error is still an answer, so only the
  // error decides.
  if (error) {
    warnError(log, "the secret service does not answer", error);
    return nullptr;
  }
  return std::unique_ptr<KeyringCredentials>(new KeyringCredentials(log));
}

std::optional<std::string> KeyringCredentials::load(std::string_view name) const {
  const std::string n(name);
  GError* error = nullptr;
  char* found = secret_password_lookup_sync(schema(), nullptr, &error, "application", kApplication,
                                            "name", n.c_str(), static_cast<const char*>(nullptr));
  warnError(log_, "lookup", error);
  // Null covers both a missing entry and a failed lookup; only the failure has been logged.
  if (!found) return std::nullopt;
  std::string out(found);
  secret_password_free(found);
  return out;
}

bool KeyringCredentials::save(std::string_view name, std::string_view secret) {
  const std::string n(name);
  // The C interface needs a terminated string, which a view does not promise; the copy is wiped on
  // return.
  Wiped s{std::string(secret)};
  GError* error = nullptr;
  const bool ok = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, "HiLo login", s.bytes.c_str(), nullptr, &error,
      "application", kApplication, "name", n.c_str(), static_cast<const char*>(nullptr));
  warnError(log_, "store", error);
  return ok;
}

bool KeyringCredentials::remove(std::string_view name) {
  const std::string n(name);
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "application", kApplication, "name",
                             n.c_str(), static_cast<const char*>(nullptr));
  // The call's own result is false when nothing matched, so success is judged by the error
  // instead. Removing an unknown name therefore succeeds, as with the sealed file.
  const bool ok = error == nullptr;
  warnError(log_, "clear", error);
  return ok;
}

std::unique_ptr<platform::Credentials> openDesktopCredentials(const std::filesystem::path& dir,
                                                              platform::Log* log) {
  // The choice is made at each call and moves nothing between stores, so secrets saved in one are
  // not found through the other.
  if (auto keyring = KeyringCredentials::connect(log)) return keyring;
  return std::make_unique<SealedFileCredentials>(dir, log);
}

}  // namespace hilo::services
