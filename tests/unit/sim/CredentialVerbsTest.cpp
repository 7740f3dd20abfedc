// Secrets stay out of hilo-sim's trace: typed passwords, account passwords, stored secrets and
// the clear-text key of earlier builds all read as "***"; what the game calls with them too.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/Runner.h"

namespace hilo::sim {
namespace {

TEST(CredentialTrace, NoSecretReachesTheTrace) {
  const std::string scenario = R"(case "secrets in every place a scenario puts them"
backend account ann@example.org "Pw-account-1"
credential set LoginPassword "Pw-credential-2"
store text SaveUserPassword "Pw-old-key-3"
start AuthenticationScene
type LoginEmailInputField ann@example.org
type LoginPasswordInputField "Pw-account-1"
wait 0.6
press LoginButton
wait 0.1
expect last loginWithEmail HILO ann@example.org "Pw-account-1"
expect credential LoginPassword "Pw-account-1"
)";
  std::ostringstream out;
  Runner runner(out, true);
  const RunTotals totals = runner.runText(scenario, "trace.scn");
  EXPECT_EQ(totals.failed, 0) << out.str();
  EXPECT_EQ(out.str().find("Pw-"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("type LoginEmailInputField ann@example.org"), std::string::npos)
      << "other typed text stays visible";
}

}  // namespace
}  // namespace hilo::sim
