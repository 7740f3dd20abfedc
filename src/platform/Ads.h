// The ad-mediation service: banner, interstitials and rewarded videos by placement tag, and the
// events it reports. Events arrive on the main thread between frames, to every listener that is
// subscribed when they are delivered.
#pragma once

#include <string>
#include <string_view>

namespace hilo::platform {

// Ad types the service reports.
inline constexpr const char* kAdBanner = "BANNER";
inline constexpr const char* kAdInterstitial = "INTERSTITIAL";
inline constexpr const char* kAdVideo = "VIDEO";
inline constexpr const char* kAdRewarded = "REWARD_AD";

// Placement tags of the game.
inline constexpr const char* kPlacementInterstitial = "interstitial-ad";
inline constexpr const char* kPlacementVideoInterstitial = "video-interstitial-ad";
inline constexpr const char* kPlacementRewarded = "rewarded-video-ad";

struct AdEvent {
  std::string adType;
  std::string placement;
};

// The nine events; a listener overrides the ones it handles.
class AdListener {
 public:
  virtual ~AdListener() = default;
  virtual void OnAdConfigLoaded() {}
  virtual void OnAdConfigFailToLoad() {}
  virtual void OnRewardVideoValidated(const AdEvent&, bool /*valid*/) {}
  virtual void OnAdAvailable(const AdEvent&) {}
  virtual void OnAdNotAvailable(const AdEvent&) {}
  virtual void OnAdWillDisplay(const AdEvent&) {}
  virtual void OnAdDidDisplay(const AdEvent&) {}
  virtual void OnAdClicked(const AdEvent&) {}
  virtual void OnAdClosed(const AdEvent&) {}
};

// Whether the user is to be treated as under the age of consent; often not known.
enum class AgeRestriction { Unknown, Restricted, Unrestricted };

// Consent values handed over when the service starts.
struct AdConsent {
  bool subjectToGdpr = false;
  bool consentGiven = false;
  AgeRestriction ageRestricted = AgeRestriction::Unknown;
};

class Ads {
 public:
  virtual ~Ads() = default;

  virtual void subscribe(AdListener& listener) = 0;
  virtual void unsubscribe(AdListener& listener) = 0;

  virtual void initialiseAds() = 0;
  virtual void initialiseAdsWithConsent(const AdConsent& consent) = 0;
  virtual void requestBanner() = 0;  // smart portrait size
  virtual bool isBannerReady() const = 0;
  virtual void showBanner() = 0;  // at the bottom of the screen
  virtual void hideBanner() = 0;
  virtual void loadInterstitial(std::string_view placement) = 0;
  virtual void loadVideo(std::string_view placement) = 0;
  virtual void showVideo(std::string_view placement) = 0;
  virtual void loadRewardedVideo(std::string_view placement) = 0;
  // No user identifier is passed: rewards are validated by the service, granted by the game.
  virtual void showRewardedVideo(std::string_view placement) = 0;
  // For the network's reward callback to the game's server, set before a rewarded video shows:
  // the player it pays and the feature that asked (its custom data). A network that sends no
  // callbacks ignores it.
  virtual void setRewardedVideoData(std::string_view /*userId*/, std::string_view /*customData*/) {}
};

}  // namespace hilo::platform
