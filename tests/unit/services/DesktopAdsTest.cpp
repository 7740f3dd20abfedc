// The desktop ad network's event order: a rewarded video is valid only when it ran to its end.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "services/DesktopAds.h"

namespace hilo::services {
namespace {

// Each callback appends one short line to a journal, so a test can compare a whole run of ad
// events, order included, with one vector. The fixture gives the ad object a post function that
// only queues, and frame() runs what was queued, so no event reaches the journal until the test
// asks for it. Tests drive an ad by show, tap, tick and close, then deliver and compare. The
// consent test needs no frame, since it reads the resulting state directly.
struct Journal : platform::AdListener {
  std::vector<std::string> lines;
  void OnAdAvailable(const platform::AdEvent& e) override {
    lines.push_back("available " + e.adType);
  }
  void OnAdNotAvailable(const platform::AdEvent& e) override {
    lines.push_back("none " + e.adType);
  }
  void OnAdWillDisplay(const platform::AdEvent&) override { lines.push_back("will"); }
  void OnAdDidDisplay(const platform::AdEvent&) override { lines.push_back("did"); }
  void OnAdClicked(const platform::AdEvent&) override { lines.push_back("clicked"); }
  void OnRewardVideoValidated(const platform::AdEvent&, bool valid) override {
    lines.push_back(valid ? "valid" : "invalid");
  }
  void OnAdClosed(const platform::AdEvent& e) override { lines.push_back("closed " + e.adType); }
};

struct DesktopAdsTest : ::testing::Test {
  std::vector<std::function<void()>> queue;
  Journal journal;
  DesktopAds ads{{1.0, 5.0, "https://example.org/"}, nullptr};
  void SetUp() override {
    // The lambda holds the fixture's address and appends to its queue, so any ad object given a
    // copy of it delivers through the same frame().
    ads.post = [this](std::function<void()> f) { queue.push_back(std::move(f)); };
    ads.subscribe(journal);
  }
  // Delivers what the next frame would.
  void frame() {
    // The queue is moved out before anything runs: a callback that posts again would otherwise
    // grow the vector being looped over and invalidate its iterators. What it posts now waits for
    // the next frame().
    auto q = std::move(queue);
    // A moved-from vector is only guaranteed to be valid, not empty, so it is cleared explicitly.
    queue.clear();
    for (auto& f : q) f();
  }
};

TEST_F(DesktopAdsTest, ARewardedVideoWatchedToTheEndIsValid) {
  ads.showRewardedVideo(platform::kPlacementRewarded);
  EXPECT_TRUE(journal.lines.empty()) << "events arrive in a later frame";
  frame();
  ads.tap();
  // Exactly the configured 5.0 counts as watched to the end; the next test stops at 4.9 and gets
  // "invalid".
  ads.tick(5.0);
  ads.close();
  frame();
  // The journal is compared once after both frames, so this fixes the order of the events, not
  // which frame brought which line.
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"will", "did", "clicked", "valid", "closed REWARD_AD"}));
}

TEST_F(DesktopAdsTest, ClosingEarlyLeavesItUnfinished) {
  ads.showRewardedVideo(platform::kPlacementRewarded);
  ads.tick(4.9);
  ads.close();
  // No frame ran between show and close, so this single one delivers all four events, still in the
  // order they happened.
  frame();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"will", "did", "invalid", "closed REWARD_AD"}));
  EXPECT_FALSE(ads.showing());
}

TEST_F(DesktopAdsTest, NoFillMeansNoAdAndAnUnsubscribedListenerHearsNothing) {
  // The first value is 0.0 here and 1.0 in the fixture, and with 0.0 both the load and the show
  // report that no ad is available.
  DesktopAds empty{{0.0, 5.0, ""}, nullptr};
  empty.post = ads.post;
  empty.subscribe(journal);
  empty.loadRewardedVideo(platform::kPlacementRewarded);
  empty.showVideo(platform::kPlacementVideoInterstitial);
  frame();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"none REWARD_AD", "none VIDEO"}));
  empty.unsubscribe(journal);
  empty.requestBanner();
  frame();
  // Still the two lines from before: the banner request after unsubscribing added none.
  EXPECT_EQ(journal.lines.size(), 2u);
  EXPECT_FALSE(empty.isBannerReady());
}

TEST_F(DesktopAdsTest, AdsArePersonalisedOnlyWithConsentForAUserOfAge) {
  using platform::AgeRestriction;
  EXPECT_FALSE(ads.personalised()) << "no consent handed over yet";
  struct Case {
    platform::AdConsent consent;
    bool personalised;
  };
  // Personalised needs both halves: the user is outside GDPR or has consented, and the age is
  // Unrestricted. The last row has consent but an Unknown age, so it is false.
  const Case cases[] = {
      {{true, false, AgeRestriction::Unknown}, false},  // the home scene's start
      {{true, true, AgeRestriction::Unrestricted}, true},
      {{false, false, AgeRestriction::Unrestricted}, true},
      {{false, false, AgeRestriction::Restricted}, false},
      {{true, true, AgeRestriction::Unknown}, false},
  };
  for (const auto& c : cases) {
    // The same object takes every case in turn, so the false rows after true ones show that a new
    // consent fully replaces the former.
    ads.initialiseAdsWithConsent(c.consent);
    EXPECT_EQ(ads.personalised(), c.personalised)
        << c.consent.subjectToGdpr << c.consent.consentGiven
        << static_cast<int>(c.consent.ageRestricted);
  }
  // The assertion stops the test before an empty consent is dereferenced. The value kept is the
  // last row's, whose GDPR flag is true where the row before it had false.
  ASSERT_TRUE(ads.consent());
  EXPECT_TRUE(ads.consent()->subjectToGdpr);
}

}  // namespace
}  // namespace hilo::services
