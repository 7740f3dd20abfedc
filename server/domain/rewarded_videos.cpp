#include "server/domain/rewarded_videos.h"

#include <algorithm>

namespace hilo::server {

namespace {

bool pays(const VideoFeature& f, std::string_view code, std::int64_t amount) {
  return !f.code.empty() && f.code == code && (f.amount == 0 || f.amount == amount);
}

bool verified(const std::map<std::string, std::string>& settings, const VideoFeature& f) {
  auto it = settings.find(verificationSetting(f.name));
  return it != settings.end() && it->second == "true";
}

}  // namespace

const std::vector<VideoFeature>& videoFeatures() {
  // Rates as docs/earning.md measures them: a hearts video whenever the player likes (15 every
  // 5 s), a video offer every 1801 s, a bonus every 25 throws. A clicky game started by a video
  // pays its taps, which look like any other coins, so its views are kept for the operator only.
  static const std::vector<VideoFeature> features = {
      {"stamina", "ST", 0, 10800, 15},   {"video_offer_1", "CO", 5, 10, 5},
      {"video_offer_2", "CO", 5, 10, 5}, {"bonus", "CO", 100, 5300, 0},
      {"clicky_start", "", 0, 0, 0},
  };
  return features;
}

const VideoFeature* videoFeature(std::string_view name) {
  const auto& all = videoFeatures();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.name == name; });
  return it == all.end() ? nullptr : &*it;
}

std::string verificationSetting(std::string_view feature) {
  return "VerifiedVideo." + std::string(feature);
}

std::vector<const VideoFeature*> verifiedFeaturesPaying(
    const std::map<std::string, std::string>& settings, std::string_view code,
    std::int64_t amount) {
  std::vector<const VideoFeature*> out;
  for (const auto& f : videoFeatures()) {
    if (pays(f, code, amount) && verified(settings, f)) out.push_back(&f);
  }
  return out;
}

bool videoPaysCode(std::string_view code) {
  const auto& all = videoFeatures();
  return std::any_of(all.begin(), all.end(),
                     [&](const auto& f) { return !f.code.empty() && f.code == code; });
}

VerifiedShare verifiedShare(const std::map<std::string, std::string>& settings,
                            std::string_view code) {
  VerifiedShare share;
  for (const auto& f : videoFeatures()) {
    if (f.code != code || !verified(settings, f)) continue;
    share.perHour += f.perHour;
    share.start += f.start;
  }
  return share;
}

}  // namespace hilo::server
