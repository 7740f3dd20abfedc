#include "sim/AdVerbs.h"

#include "engine/FieldTable.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {
LineResult usage(const char* form) {
  return std::string("malformed line: expected `") + form + "`";
}
}  // namespace

LineResult adCommand(SimApp& app, const Words& w) {
  auto& ads = app.ads;
  if (w.size() >= 3 && w[1] == "rewarded" && w.size() == 3) {
    if (w[2] == "valid")
      ads.rewarded = SimAds::Rewarded::Valid;
    else if (w[2] == "invalid")
      ads.rewarded = SimAds::Rewarded::Invalid;
    else if (w[2] == "unavailable")
      ads.rewarded = SimAds::Rewarded::Unavailable;
    else
      return usage("ad rewarded valid|invalid|unavailable");
    return {};
  }
  if (w.size() == 3 && w[1] == "click") {
    if (w[2] != "on" && w[2] != "off") return usage("ad click on|off");
    ads.click = w[2] == "on";
    return {};
  }
  if (w.size() == 3 && w[1] == "banner") {
    if (w[2] != "ready" && w[2] != "notready") return usage("ad banner ready|notready");
    ads.bannerReady = w[2] == "ready";
    return {};
  }
  if ((w.size() == 3 || w.size() == 4) && w[1] == "config") {
    if (w[2] == "ok" && w.size() == 3) {
      ads.configFailures = 0;
      return {};
    }
    if (w[2] != "fail") return usage("ad config ok|fail [N]");
    int n = 1;
    if (w.size() == 4) {
      auto v = engine::parseInteger(w[3]);
      if (!v || *v < 0 || *v > 1000000) return usage("ad config fail [N]");
      n = static_cast<int>(*v);
    }
    ads.configFailures = n;
    return {};
  }
  return usage("ad rewarded|click|banner|config ...");
}

LineResult expectAds(SimApp& app, const Words& w) {
  if (w.size() != 4 && w.size() != 5) return usage("expect ads OP [PLACEMENT] N");
  const bool anyPlacement = w.size() == 4;
  const std::string& op = w[2];
  const std::string placement = anyPlacement ? "" : w[3];
  auto n = engine::parseInteger(w[w.size() - 1]);
  if (!n) return usage("expect ads OP [PLACEMENT] N");
  const int found = app.ads.count(op, placement, anyPlacement);
  if (found == *n) return {};
  return "ads " + op + (anyPlacement ? "" : " " + placement) + ": expected " + w[w.size() - 1] +
         " calls, found " + std::to_string(found);
}

}  // namespace hilo::sim
