/*
 * Answers ad calls from the settings a scenario puts on SimAds. A load or show call is first
 * recorded in calls_ and the event log, then the listener events it causes are handed to delivery_
 * through later. The outcome is picked at the time of the call, so changing rewarded or click
 * afterwards does not alter events already queued.
 */
#include "sim/SimAds.h"

#include <algorithm>

namespace hilo::sim {

namespace {
using platform::AdEvent;
using platform::AdListener;
}  // namespace

void SimAds::record(std::string op, std::string_view placement) {
  calls_.push_back({op, std::string(placement)});
  events_.add("ad", op + (placement.empty() ? "" : " " + std::string(placement)));
}

int SimAds::count(std::string_view op, std::string_view placement, bool anyPlacement) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
    // With anyPlacement the placement is ignored; otherwise an empty one matches only calls
    // recorded without a placement.
    return c.op == op && (anyPlacement || c.placement == placement);
  }));
}

void SimAds::subscribe(AdListener& listener) {
  delivery_.subscribe(listener);
}

void SimAds::unsubscribe(AdListener& listener) {
  delivery_.unsubscribe(listener);
}

void SimAds::initialiseAds() {
  record("initialiseAds", "");
  // Counts down one per attempt: with 2, the first two calls report a failed config and the third
  // a loaded one.
  if (configFailures > 0) {
    --configFailures;
    later({[](AdListener& l) { l.OnAdConfigFailToLoad(); }});
    return;
  }
  later({[](AdListener& l) { l.OnAdConfigLoaded(); }});
}

void SimAds::requestBanner() {
  record("requestBanner", "");
  later({[](AdListener& l) { l.OnAdAvailable({platform::kAdBanner, ""}); }});
}

void SimAds::loadInterstitial(std::string_view placement) {
  record("loadInterstitial", placement);
  // The event owns a copy of the placement, because the caller's view may be gone when the event
  // is delivered in a later frame.
  AdEvent e{platform::kAdInterstitial, std::string(placement)};
  later({[e](AdListener& l) { l.OnAdAvailable(e); }});
}

void SimAds::loadVideo(std::string_view placement) {
  record("loadVideo", placement);
  AdEvent e{platform::kAdVideo, std::string(placement)};
  later({[e](AdListener& l) { l.OnAdAvailable(e); }});
}

void SimAds::loadRewardedVideo(std::string_view placement) {
  record("loadRewardedVideo", placement);
  AdEvent e{platform::kAdRewarded, std::string(placement)};
  // Invalid still loads as available; it differs from Valid only in the verdict sent when the
  // video is shown.
  if (rewarded == Rewarded::Unavailable) {
    later({[e](AdListener& l) { l.OnAdNotAvailable(e); }});
    return;
  }
  later({[e](AdListener& l) { l.OnAdAvailable(e); }});
}

void SimAds::showVideo(std::string_view placement) {
  record("showVideo", placement);
  AdEvent e{platform::kAdVideo, std::string(placement)};
  // A plain video ignores rewarded and click: it opens and closes the same way each time.
  later({[e](AdListener& l) { l.OnAdWillDisplay(e); }, [e](AdListener& l) { l.OnAdDidDisplay(e); },
         [e](AdListener& l) { l.OnAdClosed(e); }});
}

void SimAds::showRewardedVideo(std::string_view placement) {
  record("showRewardedVideo", placement);
  AdEvent e{platform::kAdRewarded, std::string(placement)};
  if (rewarded == Rewarded::Unavailable) {
    later({[e](AdListener& l) { l.OnAdNotAvailable(e); }});
    return;
  }
  const bool valid = rewarded == Rewarded::Valid;
  std::vector<Event> events{[e](AdListener& l) { l.OnAdWillDisplay(e); },
                            [e](AdListener& l) { l.OnAdDidDisplay(e); }};
  if (click) events.push_back([e](AdListener& l) { l.OnAdClicked(e); });
  // Sent for an invalid reward too, with false. It comes before the closing event, so a listener
  // knows the verdict by the time it handles OnAdClosed.
  events.push_back([e, valid](AdListener& l) { l.OnRewardVideoValidated(e, valid); });
  events.push_back([e](AdListener& l) { l.OnAdClosed(e); });
  later(std::move(events));
}

}  // namespace hilo::sim
