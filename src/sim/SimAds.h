// The scripted ad network of hilo-sim: every call is recorded, and the events it causes arrive
// in the next frame, in order, to the listeners subscribed then.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdDelivery.h"
#include "platform/Ads.h"
#include "sim/SimServices.h"

namespace hilo::sim {

class SimAds : public platform::Ads {
 public:
  explicit SimAds(EventLog& events) : events_(events) {}

  enum class Rewarded { Valid, Invalid, Unavailable };
  Rewarded rewarded = Rewarded::Valid;
  bool click = false;
  bool bannerReady = true;
  int configFailures = 0;  // attempts of initialiseAds that fail from now
  // Queues work for the next frame; set by the app for each run.
  std::function<void(std::function<void()>)> post;

  struct Call {
    std::string op;
    std::string placement;
  };
  const std::vector<Call>& calls() const { return calls_; }
  int count(std::string_view op, std::string_view placement, bool anyPlacement) const;

  void subscribe(platform::AdListener& listener) override;
  void unsubscribe(platform::AdListener& listener) override;
  void initialiseAds() override;
  void initialiseAdsWithConsent(const platform::AdConsent& consent) override {
    record("initialiseAdsWithConsent", "");
    consent_ = consent;
  }
  // The consent of the latest start with consent, if any.
  const std::optional<platform::AdConsent>& consent() const { return consent_; }
  void requestBanner() override;
  bool isBannerReady() const override { return bannerReady; }
  void showBanner() override { record("showBanner", ""); }
  void hideBanner() override { record("hideBanner", ""); }
  void loadInterstitial(std::string_view placement) override;
  void loadVideo(std::string_view placement) override;
  void showVideo(std::string_view placement) override;
  void loadRewardedVideo(std::string_view placement) override;
  void showRewardedVideo(std::string_view placement) override;

 private:
  using Event = platform::AdDelivery::Event;
  void record(std::string op, std::string_view placement);
  void later(std::vector<Event> events) { delivery_.later(post, std::move(events)); }

  EventLog& events_;
  std::vector<Call> calls_;
  platform::AdDelivery delivery_;
  std::optional<platform::AdConsent> consent_;
};

}  // namespace hilo::sim
