// The scenario lines about the simulated ad network: `ad ...` and `expect ads ...`.
#include "sim/Verbs.h"

#include "engine/FieldTable.h"
#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

LineResult rewarded(VerbCall& c) {
  auto& ads = c.app.ads;
  if (c.w[2] == "valid")
    ads.rewarded = SimAds::Rewarded::Valid;
  else if (c.w[2] == "invalid")
    ads.rewarded = SimAds::Rewarded::Invalid;
  else if (c.w[2] == "unavailable")
    ads.rewarded = SimAds::Rewarded::Unavailable;
  else
    return c.malformed();
  return {};
}

LineResult click(VerbCall& c) {
  if (c.w[2] != "on" && c.w[2] != "off") return c.malformed();
  c.app.ads.click = c.w[2] == "on";
  return {};
}

LineResult banner(VerbCall& c) {
  if (c.w[2] != "ready" && c.w[2] != "notready") return c.malformed();
  c.app.ads.bannerReady = c.w[2] == "ready";
  return {};
}

// `ok` has the same effect as `fail 0`, since both store zero failures. `fail` alone stores 1 and
// `fail 3` stores 3. `ok` with a fourth word fits neither branch and is malformed.
LineResult config(VerbCall& c) {
  if (c.w[2] == "ok" && c.w.size() == 3) {
    c.app.ads.configFailures = 0;
    return {};
  }
  if (c.w[2] != "fail") return c.malformed();
  int n = 1;
  if (c.w.size() == 4) {
    auto v = engine::parseInteger(c.w[3]);
    // The range is checked before the cast, so the value fits an int; 0 and 1000000 are both
    // accepted.
    if (!v || *v < 0 || *v > 1000000) return c.malformed();
    n = static_cast<int>(*v);
  }
  c.app.ads.configFailures = n;
  return {};
}

// The count is the last word, and the line's length tells whether a placement stands before it.
// `expect ads show 2` has 4 words, so word 3 is the count and anyPlacement is set; `expect ads
// show main 2` has 5, so word 3 is the placement and word 4 the count.
LineResult expectAds(VerbCall& c) {
  const bool anyPlacement = c.w.size() == 4;
  const std::string& op = c.w[2];
  const std::string placement = anyPlacement ? "" : c.w[3];
  const std::size_t expected = c.w.size() - 1;
  const int found = c.app.ads.count(op, placement, anyPlacement);
  return compareValue(c.app, "ads " + op + (anyPlacement ? "" : " " + placement) + " calls",
                      std::to_string(found), c.w[expected], !c.w.bare(expected), false);
}

const char* ageText(platform::AgeRestriction age) {
  switch (age) {
    case platform::AgeRestriction::Restricted:
      return "restricted";
    case platform::AgeRestriction::Unrestricted:
      return "unrestricted";
    // Unknown leaves the switch for the final return, as would a value outside the enumerators.
    case platform::AgeRestriction::Unknown:
      break;
  }
  return "unknown";
}

LineResult expectConsent(VerbCall& c) {
  const Words& w = c.w;
  auto flag = [&](std::size_t i) { return w[i] == "true" || w[i] == "false"; };
  if (!flag(3) || !flag(4) || (w[5] != "restricted" && w[5] != "unrestricted" && w[5] != "unknown"))
    return c.malformed();
  // An absent consent gets its own message and has to be ruled out before the dereferences below.
  const auto& consent = c.app.ads.consent();
  if (!consent) return std::string("ads consent: the ad service was never started with consent");
  const std::string found = std::string(consent->subjectToGdpr ? "true" : "false") + " " +
                            (consent->consentGiven ? "true" : "false") + " " +
                            ageText(consent->ageRestricted);
  const std::string expected = w[3] + " " + w[4] + " " + w[5];
  if (found == expected) return {};
  return "ads consent: expected " + quote(expected) + ", found " + quote(found);
}

// Handlers index the words without checking how many there are, so the least and most word counts
// given here must cover the indexes they use. `expect ads` takes 4 or 5 words and `expect ads
// consent` 6, so no line suits both.
constexpr Verb kVerbs[] = {
    {"ad rewarded", "ad rewarded valid|invalid|unavailable", 3, 3, rewarded},
    {"ad click", "ad click on|off", 3, 3, click},
    {"ad banner", "ad banner ready|notready", 3, 3, banner},
    {"ad config", "ad config ok|fail [N]", 3, 4, config},
    {"expect ads", "expect ads OP [PLACEMENT] N", 4, 5, expectAds},
    {"expect ads consent", "expect ads consent GDPR CONSENT AGE", 6, 6, expectConsent},
};

}  // namespace

std::span<const Verb> adVerbs() {
  return kVerbs;
}

}  // namespace hilo::sim
