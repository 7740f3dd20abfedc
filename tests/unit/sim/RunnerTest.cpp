// The runner's verb table through whole lines: what a malformed or unknown line says, ranges
// where a whole number is compared, and configured values that a scene cannot take.
#include <gtest/gtest.h>

#include "support/Verdicts.h"

namespace hilo::sim {
namespace {

TEST(Runner, LinesPassOrSayWhy) {
  const test::VerdictCase cases[] = {
      {"jump 3", "t.scn:2: unknown command \"jump\""},
      {"seed x", "malformed line: expected `seed N`"},
      {"seed 1 2", "malformed line: expected `seed N`"},
      {"backend explode",
       "malformed line: expected `backend time|balance|account|setting|rules|fail|"
       "unreachable|hold|release ...`"},
      {"backend unreachable getInventory soon",
       "malformed line: expected `backend unreachable OP [N|always]`"},
      {"backend unreachable getinventory", "unknown backend operation \"getinventory\""},
      {"expect die sideways", "malformed line: expected `expect die visible|hidden|none`"},
      {"expect no mail", "malformed line: expected `expect no toast|warning|posted ...`"},
      {"store text K", "malformed line: expected `store text KEY \"T\"`"},
      {"wait 1", "the app has not been started"},
      // Ranges wherever a whole number is compared.
      {"start HomeScene\nwait 0.5\nexpect ads initialiseAdsWithConsent 1..2\n"
       "expect ads loadRewardedVideo rewarded-video-ad 0..5\nexpect calls getPlayerInfo 1..1\n"
       "store int K 7\nexpect store K 5..9",
       "PASS"},
      {"start HomeScene\nwait 0.5\nexpect ads initialiseAdsWithConsent 2..3",
       "ads initialiseAdsWithConsent calls: expected 2..3, found \"1\""},
      {"expect ads consent true false unknown",
       "ads consent: the ad service was never started with consent"},
      {"start HomeScene\nexpect ads consent true true unknown",
       "ads consent: expected \"true true unknown\", found \"true false unknown\""},
      {"expect ads consent yes no maybe",
       "malformed line: expected `expect ads consent GDPR CONSENT AGE`"},
      // A configured value that a scene cannot take fails its line once, naming the field.
      {"config DiceController.noSuchField 3\nstart GameScene",
       "t.scn:3: configured value at line 2: DiceController has no field noSuchField"},
      {"config DiceController.totalWinCount many\nstart GameScene",
       "configured value at line 2: DiceController.totalWinCount cannot hold \"many\""},
  };
  test::expectVerdicts(cases);
}

}  // namespace
}  // namespace hilo::sim
