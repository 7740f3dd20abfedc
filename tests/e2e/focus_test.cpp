// Time away on the desktop, through the real window under Xvfb against a real hilo-server: Rate
// opens the store page, and a stand-in for the browser (xdg-open on the PATH) moves the focus
// to another X window and back. The plain rating is judged a failure after 19.9 s and after 1 s
// away, and credited once after 20 s: the server's ledger holds one +100 "RP".
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The store page "opens": the other window takes the focus; once hilo has gone to the
// background, the next time away of the list passes, and the focus goes back to hilo.
constexpr const char* kBrowser = R"sh(#!/bin/sh
dir="$HILO_FOCUS_DIR"
away=$(head -n 1 "$dir/aways"); sed -i 1d "$dir/aways"
echo "$1 $away" >> "$dir/opened"
left=$(grep -c 'window in the background' "$dir/out.txt")
xdotool windowfocus --sync "$(xdotool search --name '^xmessage$' | head -n 1)"
while [ "$(grep -c 'window in the background' "$dir/out.txt")" -le "$left" ]; do sleep 0.005; done
sleep "$away"
xdotool windowfocus --sync "$(xdotool search --name '^HiLo$' | head -n 1)"
)sh";

// The home scene's plain rating, Rate pressed three times; each judgement waits out the store
// page's 1.5 s, the 1.5 s after the return and the cover's 0.2 s. A failure leaves the page up
// (looked for with room to spare: a loaded machine draws late); the credit's answer is in before
// the run ends.
constexpr const char* kSteps = R"(waitfor Privacy_Policy_Page_Accept 40
wait 1
click Privacy_Policy_Page_Accept
wait 0.3
click Rate_Star_Button
waitfor Rate_This_App_Page_Rate 5
click Rate_This_App_Page_Rate
wait 3.4
waitfor Rate_This_App_Page_Rate 5
click Rate_This_App_Page_Rate
wait 3.4
waitfor Rate_This_App_Page_Rate 5
click Rate_This_App_Page_Rate
wait 3.8
settle
quit
)";

}  // namespace

TEST(FocusAway, ARatingIsCreditedOnlyAfterTwentySecondsInAnotherWindow) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (!onPath("xdotool") || !onPath("xmessage")) GTEST_SKIP() << "xdotool or xmessage missing";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());

  std::string dirTemplate = (fs::temp_directory_path() / "hilo-focus-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  fs::create_directory(dir / "bin");
  std::ofstream(dir / "bin" / "xdg-open") << kBrowser;
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  std::ofstream(dir / "aways") << "19.9\n1\n20\n";
  std::ofstream(dir / "steps.txt") << kSteps;
  // The other X window stays up for the whole run; hilo's window is the one in front at first.
  std::ofstream(dir / "run.sh") << "xmessage -geometry 200x80+700+0 'another app' &\n"
                                << "other=$!\n\"$@\"\nstatus=$?\nkill $other\nexit $status\n";

  const std::string command =
      "HILO_FOCUS_DIR=" + dir.string() + " PATH=" + (dir / "bin").string() +
      ":$PATH SDL_AUDIODRIVER=dummy " + xvfb + " -a -s '-screen 0 1024x1024x24' sh " +
      (dir / "run.sh").string() + " " + HILO_BIN + " --scene StartScene --server " +
      server.baseUrl() + " --seed 3 --width 540 --height 960 --data-dir " + dir.string() +
      " --script " + (dir / "steps.txt").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = readAll(dir / "out.txt");
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(count(readAll(dir / "opened"), "https://store.hilo.game/app/"), 3) << output;
  EXPECT_EQ(count(output, "window in the background"), 3) << output;
  EXPECT_EQ(count(output, "window in front again"), 3) << output;

  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  ASSERT_FALSE(player.empty()) << output;
  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  int visits = 0, ratings = 0, other = 0;
  for (const auto& row : ledger) {
    if (row.at("code") != "RP" || row.at("delta") == 0) continue;  // 0: the account's opening
    if (row.at("delta") == 1)
      ++visits;
    else if (row.at("delta") == 100)
      ++ratings;
    else
      ++other;
  }
  EXPECT_EQ(visits, 1) << ledger.dump(1);
  EXPECT_EQ(ratings, 1) << "only the 20 s away is credited\n" << ledger.dump(1) << output;
  EXPECT_EQ(other, 0) << ledger.dump(1);
  fs::remove_all(dir);
}
