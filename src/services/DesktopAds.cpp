/*
 * Simulates an ad network whose outcomes are drawn from a seeded generator. A show call puts one
 * ad on screen, tick() runs its countdown, and close() ends it and decides whether a reward is
 * valid. Listeners hear of each step through emit(), which hands the events to the delivery with
 * the post function. With a reward network set, a rewarded view is also reported there at its
 * start and at its completed end.
 */
#include "services/DesktopAds.h"

#include <algorithm>
#include <cstdio>

#include "platform/Device.h"
#include "platform/Http.h"

namespace hilo::services {

using platform::AdEvent;
using platform::AdListener;

DesktopAds::DesktopAds(DesktopAdSettings settings, platform::Device* device, unsigned seed)
    : settings_(std::move(settings)), device_(device), random_(seed) {}

void DesktopAds::useRewardNetwork(platform::Http* http, std::string baseUrl) {
  http_ = http;
  networkUrl_ = std::move(baseUrl);
}

void DesktopAds::setRewardedVideoData(std::string_view userId, std::string_view customData) {
  rewardUser_ = userId;
  rewardData_ = customData;
}

void DesktopAds::subscribe(AdListener& l) {
  delivery_.subscribe(l);
}

void DesktopAds::unsubscribe(AdListener& l) {
  delivery_.unsubscribe(l);
}

// The draw lies in [0, 1), so a rate of 1 fills each time and 0 never does. The same seed and
// order of calls repeat the same outcomes.
bool DesktopAds::fills() {
  return std::uniform_real_distribution<double>(0, 1)(random_) < settings_.fillRate;
}

void DesktopAds::initialiseAds() {
  emit([](AdListener& l) { l.OnAdConfigLoaded(); });
}

void DesktopAds::requestBanner() {
  bannerReady_ = fills();
  emit([](AdListener& l) { l.OnAdAvailable({platform::kAdBanner, ""}); });
}

// The event owns a copy of the placement and is captured by value, since the caller's string_view
// may be gone when the listeners run.
void DesktopAds::load(const char* type, std::string_view placement) {
  const AdEvent e{type, std::string(placement)};
  if (fills())
    emit([e](AdListener& l) { l.OnAdAvailable(e); });
  else
    emit([e](AdListener& l) { l.OnAdNotAvailable(e); });
}

void DesktopAds::loadInterstitial(std::string_view p) {
  load(platform::kAdInterstitial, p);
}
void DesktopAds::loadVideo(std::string_view p) {
  load(platform::kAdVideo, p);
}
void DesktopAds::loadRewardedVideo(std::string_view p) {
  load(platform::kAdRewarded, p);
}
void DesktopAds::showVideo(std::string_view p) {
  show(platform::kAdVideo, p, false);
}
void DesktopAds::showRewardedVideo(std::string_view p) {
  show(platform::kAdRewarded, p, true);
}

void DesktopAds::show(const char* type, std::string_view placement, bool rewarded) {
  const AdEvent e{type, std::string(placement)};
  // One ad at a time; a second request while one plays finds nothing.
  if (showing_ || !fills()) {
    emit([e](AdListener& l) { l.OnAdNotAvailable(e); });
    return;
  }
  showing_ = Showing{e, rewarded, settings_.videoSeconds};
  viewId_.clear();
  // Four 32-bit values as 8 hex digits each make 32 characters, plus the terminator. An empty
  // viewId_ later tells close() that the network knows nothing of this ad.
  if (rewarded && http_ && !networkUrl_.empty()) {
    // Unique across runs: the network refuses a view id that is playing already.
    std::random_device entropy;
    char id[33];
    std::snprintf(id, sizeof id, "%08x%08x%08x%08x", entropy(), entropy(), entropy(), entropy());
    viewId_ = id;
    http_->postForm(lifetime_.token(), networkUrl_ + "/adnet/v1/views/start",
                    {{"view_id", viewId_}, {"user_id", rewardUser_}, {"custom_data", rewardData_}},
                    [](const platform::HttpPostResult&) {});
  }
  emit([e](AdListener& l) { l.OnAdWillDisplay(e); });
  emit([e](AdListener& l) { l.OnAdDidDisplay(e); });
}

// Stops at exactly 0, which close() takes as watched to the end. The ad stays on screen until
// close() is called.
void DesktopAds::tick(double dt) {
  if (showing_) showing_->remaining = std::max(0.0, showing_->remaining - dt);
}

void DesktopAds::close() {
  if (!showing_) return;
  // Copied before the reset, as the event and the remaining time are still needed. A 5 second
  // video closed after 3 has 2 left and is not valid.
  const Showing ended = *showing_;
  showing_.reset();
  const AdEvent e = ended.event;
  const bool valid = ended.remaining <= 0;
  // On this path both events wait for the network's reply, validation before closing. A rewarded
  // video closed early skips it and reports an invalid view at once.
  if (ended.rewarded && valid && !viewId_.empty()) {
    // The game credits on the validation, so the network's callback must be in first.
    http_->postForm(lifetime_.token(), networkUrl_ + "/adnet/v1/views/complete",
                    {{"view_id", viewId_}}, [this, e](const platform::HttpPostResult&) {
                      emit([e](AdListener& l) { l.OnRewardVideoValidated(e, true); });
                      emit([e](AdListener& l) { l.OnAdClosed(e); });
                    });
    viewId_.clear();
    return;
  }
  viewId_.clear();
  if (ended.rewarded) emit([e, valid](AdListener& l) { l.OnRewardVideoValidated(e, valid); });
  emit([e](AdListener& l) { l.OnAdClosed(e); });
}

// The ad stays up and its countdown goes on; without a device only the click is reported.
void DesktopAds::tap() {
  if (!showing_) return;
  const AdEvent e = showing_->event;
  emit([e](AdListener& l) { l.OnAdClicked(e); });
  if (device_) device_->openUrl(settings_.partnerUrl);
}

// Outside GDPR an unrestricted user needs no given consent; under it consentGiven decides. Before
// any consent is known the answer is false.
bool DesktopAds::personalised() const {
  if (!consent_ || consent_->ageRestricted != platform::AgeRestriction::Unrestricted) return false;
  return !consent_->subjectToGdpr || consent_->consentGiven;
}

}  // namespace hilo::services
