#include "sim/Measure.h"

#include <algorithm>
#include <iomanip>
#include <map>

#include "engine/Widgets.h"
#include "game/DiceController.h"
#include "rewards/BonusPageScript.h"
#include "server/domain/earning.h"
#include "server/domain/rewarded_videos.h"
#include "shared/StoreKeys.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

// A fresh install in the game scene, its credits under the title's earning rules.
struct Drill {
  explicit Drill(std::string drill) : name(std::move(drill)) {
    app.backend.setEarningRules(true);
    if (auto why = app.startLoggedIn("GameScene"); !why.empty()) fault = why;
    player = app.store.getText(keys::kPlayerId, "");
  }
  bool shown(const std::string& object) const {
    auto* o = app.scene()->findByName(object);
    return o && o->activeInHierarchy();
  }
  // Pressed, the first frame the player can: shown and interactable.
  bool press(const std::string& button) {
    auto* o = app.scene()->findByName(button);
    auto* b = o ? o->get<engine::Button>() : nullptr;
    if (!b || !o->activeInHierarchy() || !b->interactable) return false;
    b->click();
    return true;
  }
  int balance(const std::string& code) { return app.backend.balance(player, code).value_or(0); }
  void frame() { app.frames(1); }
  double now() { return app.engine().time(); }
  // Refusals of the rules the game logged, and a drill that ran out of time.
  void check(Measurement& m, bool finished) const {
    if (!fault.empty()) m.faults.push_back(name + ": " + fault);
    if (!finished) m.faults.push_back(name + ": did not finish in time");
    for (const auto& e : app.events.events())
      if (e.kind == "log" && e.text.find("CreditRefused") != std::string::npos)
        m.faults.push_back(name + ": " + e.text);
  }

  std::string name;
  SimApp app;
  std::string player;
  std::string fault;
};

// The mean of the gaps between successive times.
double meanGap(const std::vector<double>& times) {
  if (times.size() < 2) return 0;
  return (times.back() - times.front()) / static_cast<double>(times.size() - 1);
}

// Won rounds back to back: the bet the face calls for, pressed the frame the bets come back.
void rounds(Measurement& m, int& throwsPerBonus) {
  constexpr int kRounds = 20;
  Drill d("rounds");
  d.app.dice.push_back(1);
  // A face at each end, so that every bet wins; a few to spare for presses made before the
  // opening throw is read.
  for (int i = 0; i < kRounds + 4; ++i) d.app.dice.push_back(i % 2 == 0 ? 6 : 1);
  std::vector<double> coinAt, pointAt;
  int coins = d.balance("CO"), points = d.balance("CP");
  auto* dc = d.app.scene()->findObjectOfType<game::DiceController>();
  if (auto* bonus = d.app.scene()->findObjectOfType<game::BonusPageScript>())
    throwsPerBonus = bonus->Show_RVA_Bonus_Page;
  while (d.fault.empty() && coinAt.size() < kRounds && d.now() < kRounds * 10) {
    d.frame();
    d.press(dc && dc->previousDiceDotCount <= 3 ? "Play_Button_Hi" : "Play_Button_Lo");
    if (const int c = d.balance("CO"); c > coins) coinAt.push_back(d.now()), coins = c;
    if (const int p = d.balance("CP"); p > points) pointAt.push_back(d.now()), points = p;
  }
  d.check(m, coinAt.size() == kRounds);
  m.credits.push_back({"won round", "CO", 1, meanGap(coinAt)});
  m.credits.push_back({"fourth won round in a row", "CP", 1, meanGap(pointAt)});
}

// Clicky games back to back, each tap pressed the frame the button takes one.
void clickyGames(Measurement& m) {
  constexpr int kGames = 3;
  Drill d("clicky games");
  if (d.fault.empty()) (void)d.app.backend.setBalance(d.player, "CP", kGames);
  std::vector<double> startAt;
  std::vector<int> taps;
  int coins = d.balance("CO");
  bool playing = false;
  while (d.fault.empty() && taps.size() < kGames && d.now() < 120) {
    d.frame();
    if (!d.shown("Clicky_Game_Page")) {
      d.press("Open_Clicky_Page_Button");
    } else if (d.press("Clicky_Button")) {
      if (!playing) startAt.push_back(d.now());
      playing = true;
    } else if (d.press("ClickyGameCoinClaim_Button")) {
      playing = false;
    } else if (!playing) {
      d.press("Start_Playing_Clicky_Game_Button");
    }
    if (const int c = d.balance("CO"); c > coins) {
      taps.push_back(c - coins);
      coins = c;
    }
  }
  d.check(m, taps.size() == kGames);
  const int most = taps.empty() ? 0 : *std::max_element(taps.begin(), taps.end());
  m.credits.push_back({"clicky game", "CO", static_cast<double>(most), meanGap(startAt)});
}

// The hourly check-in and both video offers, each claimed the moment its tile offers it, twice.
void claims(Measurement& m) {
  Drill d("timed claims");
  struct Tile {
    const char* credit;
    const char* button;
    const char* offer;
    double amount;
    std::vector<double> at;
    bool waiting = false;  // pressed, and the tile has not gone to its countdown yet
  };
  std::vector<Tile> tiles = {
      {"hourly check-in", "HourlyCheckInButton", "Hourly_Check_In_Big_Text", 10, {}, false},
      {"video offer 1", "VideoOffers1Button", "Video_Offers_1_Big_Text", 5, {}, false},
      {"video offer 2", "VideoOffers2Button", "Video_Offers_2_Big_Text", 5, {}, false},
  };
  auto done = [&] {
    return std::all_of(tiles.begin(), tiles.end(), [](const Tile& t) { return t.at.size() >= 2; });
  };
  while (d.fault.empty() && !done() && d.now() < 3700) {
    d.frame();
    // One claim at a time: each video belongs to the feature that asked for it last.
    for (auto& t : tiles)
      if (!d.shown(t.offer)) t.waiting = false;
    if (std::none_of(tiles.begin(), tiles.end(), [](const Tile& t) { return t.waiting; }))
      for (auto& t : tiles)
        if (d.shown(t.offer) && d.press(t.button)) {
          t.at.push_back(d.now());
          t.waiting = true;
          break;
        }
  }
  d.check(m, done());
  for (const auto& t : tiles) {
    m.credits.push_back({t.credit, "CO", t.amount, meanGap(t.at)});
    m.credits.push_back({t.credit, "NU", 1, meanGap(t.at)});
  }
}

// The coins a verified video pays: they need a confirmed view, so they leave the allowance.
bool paidByVideo(const Measured& c) {
  return c.code == "CO" && (c.credit == "video offer 1" || c.credit == "video offer 2" ||
                            c.credit.rfind("bonus", 0) == 0);
}

// With every video feature verified: the fastest play's credits that need no view beside what
// the rules leave for them, which is also all a client that never shows an ad can claim.
int verifiedCeilings(const Measurement& m, const std::map<std::string, double>& sums,
                     const server::EarningRules& rules, std::ostream& out) {
  std::map<std::string, std::string> allVerified;
  for (const auto& f : server::videoFeatures())
    allVerified[server::verificationSetting(f.name)] = "true";
  std::map<std::string, double> withoutViews = sums;
  for (const auto& c : m.credits)
    if (paidByVideo(c)) withoutViews[c.code] -= c.perHour();
  out << "every video verified: an hour of credits without a view beside what the rule leaves"
         " (a bot's ceiling):\n";
  int status = 0;
  for (const auto& [code, sum] : withoutViews) {
    const auto it = rules.find(code);
    const double rule = it == rules.end() ? 0 : it->second.perHour;
    const double left = rule - server::verifiedShare(allVerified, code).perHour;
    const bool fits = sum <= left;
    out << "  " << code << " " << std::fixed << std::setprecision(1) << sum << " <= " << left
        << " (was " << rule << ")" << (fits ? "" : "  TOO LOW: an honest player would be refused")
        << "\n"
        << std::defaultfloat;
    if (!fits) status = 1;
  }
  const double hearts = rules.count("ST") ? rules.at("ST").perHour : 0;
  out << "  ST 0.0 <= " << std::fixed << std::setprecision(1)
      << std::max(0.0, hearts - server::verifiedShare(allVerified, "ST").perHour) << " (was "
      << hearts << "; every heart comes from a video)\n"
      << std::defaultfloat;
  return status;
}

}  // namespace

Measurement measureFastestPlay() {
  Measurement m;
  int throwsPerBonus = 0;
  rounds(m, throwsPerBonus);
  clickyGames(m);
  claims(m);
  // Derived from the measured round: the bonus pays once its throws are made (its video and
  // the 75 s away counted as nothing), the daily once a server day.
  double round = 0;
  for (const auto& c : m.credits)
    if (c.credit == "won round") round = c.seconds;
  m.credits.push_back({"bonus (throws x won round)", "CO", 100, throwsPerBonus * round});
  m.credits.push_back({"daily check-in (a server day)", "CO", 30, 86400});
  m.credits.push_back({"daily check-in (a server day)", "NU", 1, 86400});
  return m;
}

int runMeasure(std::ostream& out) {
  const Measurement m = measureFastestPlay();
  out << "fastest honest play, game seconds per credit (rules on)\n";
  out << std::left << std::setw(34) << "credit" << std::setw(6) << "code" << std::setw(8)
      << "amount" << std::setw(12) << "seconds"
      << "per hour\n";
  std::map<std::string, double> sums;
  double clickyCoins = 0, pointsPerHour = 0;
  for (const auto& c : m.credits) {
    out << std::left << std::setw(34) << c.credit << std::setw(6) << c.code << std::fixed
        << std::setprecision(0) << std::setw(8) << c.amount << std::setprecision(3) << std::setw(12)
        << c.seconds << std::setprecision(1) << c.perHour() << "\n"
        << std::defaultfloat;
    // A clicky game costs a clicky point: it pays as often as points come, not as fast as
    // games could follow each other.
    if (c.credit == "clicky game") {
      clickyCoins = c.amount;
      continue;
    }
    if (c.code == "CP") pointsPerHour = c.perHour();
    sums[c.code] += c.perHour();
  }
  sums["CO"] += clickyCoins * pointsPerHour;
  int status = m.faults.empty() ? 0 : 1;
  for (const auto& f : m.faults) out << "fault: " << f << "\n";
  const auto rules = server::defaultEarningRules();
  out << "per code, an hour of the fastest play beside the default rule:\n";
  for (const auto& [code, sum] : sums) {
    const auto it = rules.find(code);
    const double rule = it == rules.end() ? 0 : it->second.perHour;
    const bool fits = sum <= rule;
    out << "  " << code << " " << std::fixed << std::setprecision(1) << sum << " <= " << rule
        << (fits ? "" : "  TOO LOW: an honest player would be refused") << "\n"
        << std::defaultfloat;
    if (!fits) status = 1;
  }
  return status | verifiedCeilings(m, sums, rules, out);
}

}  // namespace hilo::sim
