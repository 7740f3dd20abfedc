// The ad network of the desktop build: ads are pages the front end draws over the game. A video
// counts down; closing it before the end leaves a rewarded video unfinished; a tap on it is a
// click and opens the partner's web address. Fill rate, video length and partner address are
// settings. With a reward network, a rewarded video is a view of that network: started when it
// shows and completed when it ran to its end, so the network can confirm it to the game's server.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/AdDelivery.h"
#include "platform/Ads.h"
#include "platform/Lifetime.h"

namespace hilo::platform {
class Device;
class Http;
}  // namespace hilo::platform

namespace hilo::services {

struct DesktopAdSettings {
  double fillRate = 1.0;      // share of loads that find an ad, 0..1
  double videoSeconds = 5.0;  // length of every video
  std::string partnerUrl = "https://example.org/";
};

class DesktopAds : public platform::Ads {
 public:
  DesktopAds(DesktopAdSettings settings, platform::Device* device, unsigned seed = 1);

  // Queues work for the main thread between frames (the engine's post).
  std::function<void(std::function<void()>)> post;
  // The network that serves the rewarded videos (its /adnet/v1/views routes under `baseUrl`);
  // a video's validation is reported once the network has answered its completion.
  void useRewardNetwork(platform::Http* http, std::string baseUrl);

  // What the front end draws.
  struct Showing {
    platform::AdEvent event;
    bool rewarded = false;
    double remaining = 0;  // seconds left of the video
  };
  const std::optional<Showing>& showing() const { return showing_; }
  bool bannerShown() const { return bannerShown_; }
  // Runs the countdown of the ad on screen.
  void tick(double dt);
  // The close button: ends the ad; a rewarded video is valid only when it ran to the end.
  void close();
  // A tap on the ad: a click, and the partner's page opens.
  void tap();
  // The consent of the latest start with consent, if any.
  const std::optional<platform::AdConsent>& consent() const { return consent_; }
  // Whether ads may be chosen for this user: only with a known consent that allows it, never for
  // a user who may be under age.
  bool personalised() const;

  void subscribe(platform::AdListener& listener) override;
  void unsubscribe(platform::AdListener& listener) override;
  void initialiseAds() override;
  void initialiseAdsWithConsent(const platform::AdConsent& consent) override { consent_ = consent; }
  void requestBanner() override;
  bool isBannerReady() const override { return bannerReady_; }
  void showBanner() override { bannerShown_ = bannerReady_; }
  void hideBanner() override { bannerShown_ = false; }
  void loadInterstitial(std::string_view placement) override;
  void loadVideo(std::string_view placement) override;
  void showVideo(std::string_view placement) override;
  void loadRewardedVideo(std::string_view placement) override;
  void showRewardedVideo(std::string_view placement) override;
  void setRewardedVideoData(std::string_view userId, std::string_view customData) override;

 private:
  using Event = platform::AdDelivery::Event;
  void emit(Event e) { delivery_.later(post, {std::move(e)}); }
  bool fills();
  void load(const char* type, std::string_view placement);
  void show(const char* type, std::string_view placement, bool rewarded);

  DesktopAdSettings settings_;
  platform::Device* device_;
  std::mt19937 random_;
  platform::AdDelivery delivery_;
  std::optional<Showing> showing_;
  bool bannerReady_ = false;
  bool bannerShown_ = false;
  std::optional<platform::AdConsent> consent_;
  platform::Http* http_ = nullptr;
  std::string networkUrl_;
  std::string rewardUser_, rewardData_;
  std::string viewId_;  // of the rewarded video on screen, at the network
  platform::Lifetime lifetime_;
};

}  // namespace hilo::services
