// The desktop's protected credential storage: the sealed file (always) and the keyring (only
// where a secret service answers on the session bus).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/DesktopCredentials.h"
#include "sim/SimServices.h"

namespace hilo::services {
namespace {

namespace fs = std::filesystem;

// Secrets are saved, read back and removed through real files in a temporary directory, and
// through a real keyring where one answers. The fixture opens several stores over one directory,
// so a test can tell what is on disk from what an instance remembers. Its log feeds an event list,
// which shows whether warnings appeared and that they hold no secret. The last test hides the
// session bus and checks that the sealed file is chosen instead.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned mode(const fs::path& file) {
  struct stat st {};
  // A missing file gives 0, which fails the comparison with 0600 instead of passing unnoticed.
  if (::stat(file.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class SealedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is only named here, not created, so the credential store has to make it. The
    // clock count keeps tests from sharing one.
    dir_ = fs::temp_directory_path() /
           ("hilo-credentials-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up cannot fail the test.
    fs::remove_all(dir_, ec);
  }
  SealedFileCredentials open() { return SealedFileCredentials(dir_, &log_); }

  fs::path dir_;
  // Must stay declared before log_, which is initialised with it; members are built in declaration
  // order.
  sim::EventLog events_;
  sim::SimLog log_{events_};
};

TEST_F(SealedFile, KeepsSecretsAcrossInstancesOnlyTheUserCanRead) {
  {
    // The inner block destroys this instance, so the loads below can only be answered from disk.
    auto c = open();
    EXPECT_FALSE(c.load("LoginPassword"));
    ASSERT_TRUE(c.save("LoginPassword", "Correct horse 9"));
    ASSERT_TRUE(c.save("Other", ""));
  }
  auto c = open();
  EXPECT_EQ(c.load("LoginPassword").value_or("?"), "Correct horse 9");
  // An empty secret is still a stored one: a missing entry would give "?" here.
  EXPECT_EQ(c.load("Other").value_or("?"), "");
  EXPECT_EQ(mode(c.secretsFile()), 0600u);
  EXPECT_EQ(mode(c.keyFile()), 0600u);
  EXPECT_EQ(contents(c.secretsFile()).find("Correct horse"), std::string::npos);
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(SealedFile, SavingAgainReplacesAndRemovingForgets) {
  auto c = open();
  ASSERT_TRUE(c.save("LoginPassword", "first-secret"));
  ASSERT_TRUE(c.save("LoginPassword", "second-secret"));
  EXPECT_EQ(c.load("LoginPassword").value_or(""), "second-secret");
  EXPECT_TRUE(c.remove("LoginPassword"));
  EXPECT_FALSE(c.load("LoginPassword"));
  EXPECT_FALSE(fs::exists(c.secretsFile())) << "nothing left to protect, no file";
  EXPECT_TRUE(c.remove("LoginPassword")) << "removing what is not there succeeds";
}

TEST_F(SealedFile, ATamperedFileOrALostKeyReadsAsNothingAndIsReplacedOnSave) {
  auto c = open();
  ASSERT_TRUE(c.save("LoginPassword", "sealed-secret"));
  std::string sealed = contents(c.secretsFile());
  // Flipping the lowest bit of the last byte keeps the length, so only a check of the content can
  // notice the change.
  sealed.back() = static_cast<char>(sealed.back() ^ 1);
  // The temporary stream closes at the end of this statement, so the changed bytes are written
  // before the load.
  std::ofstream(c.secretsFile(), std::ios::binary | std::ios::trunc) << sealed;
  EXPECT_FALSE(c.load("LoginPassword"));
  ASSERT_TRUE(c.save("LoginPassword", "fresh-secret"));
  EXPECT_EQ(c.load("LoginPassword").value_or(""), "fresh-secret");

  fs::remove(c.keyFile());
  EXPECT_FALSE(c.load("LoginPassword"));
  // Each secret saved in this test contains the word "secret", so one search covers them all.
  for (const auto& e : events_.events())
    EXPECT_EQ(e.text.find("secret"), std::string::npos) << "no secret in a warning: " << e.text;
}

TEST(Keyring, StoresLoadsAndClearsWhereASecretServiceAnswers) {
  auto keyring = KeyringCredentials::connect(nullptr);
  // Checked before the skip, so a run that demands a keyring fails where an ordinary run would
  // only skip.
  if (!keyring && std::getenv("HILO_REQUIRE_KEYRING"))
    FAIL() << "scripts/with-keyring.sh gave none";
  if (!keyring) GTEST_SKIP() << "no secret service on the session bus";
  // This writes to the user's real keyring; the process id keeps runs at the same time from
  // touching each other's entry.
  const std::string name = "hilo-test-" + std::to_string(::getpid());
  ASSERT_TRUE(keyring->save(name, "keyring-secret"));
  EXPECT_EQ(keyring->load(name).value_or(""), "keyring-secret");
  EXPECT_TRUE(keyring->remove(name));
  EXPECT_FALSE(keyring->load(name));
}

TEST(DesktopCredentials, FallsBackToTheSealedFileWithoutASecretService) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because unsetenv may invalidate the pointer from getenv; afterwards bus only tells
  // whether the variable was set.
  const std::string saved = bus ? bus : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const fs::path dir = fs::temp_directory_path() / ("hilo-fallback-" + std::to_string(::getpid()));
  auto c = openDesktopCredentials(dir, nullptr);
  // Restored before the first assertion, since a failed ASSERT leaves the test at once and later
  // tests would run without the bus.
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  ASSERT_NE(dynamic_cast<SealedFileCredentials*>(c.get()), nullptr);
  ASSERT_TRUE(c->save("LoginPassword", "fallback-secret"));
  EXPECT_TRUE(fs::exists(dir / "credentials.sealed"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace hilo::services
