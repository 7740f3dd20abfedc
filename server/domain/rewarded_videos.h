// The game features that show rewarded videos, what each video pays, and which of them a title
// wants confirmed by the ad network before it pays.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hilo::server {

struct VideoFeature {
  std::string_view name;  // the custom data of the ad network's callback
  // The credit the video pays: its code, and its amount (0: any amount the code's rule
  // allows). An empty code pays no credit the server could tell from others by itself.
  std::string_view code;
  std::int64_t amount = 0;
  // That credit's part of the code's fastest honest rate and of the bucket's start: what the
  // code's allowance without a view no longer carries once the feature is verified.
  double perHour = 0;
  double start = 0;
};

// stamina, video_offer_1, video_offer_2, bonus, clicky_start.
const std::vector<VideoFeature>& videoFeatures();
// Null for a name that is no video feature.
const VideoFeature* videoFeature(std::string_view name);

// The title setting that turns verification of a feature on: "VerifiedVideo.<name>" = "true".
std::string verificationSetting(std::string_view feature);

// The features whose video a credit of `code` and `amount` may be paying and whose title
// settings ask for a confirmed view.
std::vector<const VideoFeature*> verifiedFeaturesPaying(
    const std::map<std::string, std::string>& settings, std::string_view code, std::int64_t amount);
// True when some video pays credits of `code` (its title's settings are worth reading).
bool videoPaysCode(std::string_view code);

// What the verified features of a code take out of its allowance for credits without a view.
struct VerifiedShare {
  double perHour = 0;
  double start = 0;
};
VerifiedShare verifiedShare(const std::map<std::string, std::string>& settings,
                            std::string_view code);

}  // namespace hilo::server
