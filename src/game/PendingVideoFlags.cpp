/*
 * Keeps track of which feature asked for the rewarded video now under way. The flags live in the
 * features themselves, and every access scans the scene for the owner again, so nothing is cached
 * between calls. A claim clears the other flags, sets its own and gives the ad network the
 * matching custom data.
 */
#include "game/PendingVideoFlags.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/Runtime.h"
#include "platform/Ads.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"

namespace hilo::game {

PendingVideoOwner* pendingVideoOwner(engine::Scene& scene, VideoFeature feature) {
  for (auto* b : scene.behaviours()) {
    auto* owner = dynamic_cast<PendingVideoOwner*>(b);
    // An owner under an inactive parent is passed over as well, so its flag can be neither read,
    // set nor cleared while it is hidden.
    if (owner && b->object().activeInHierarchy() && owner->videoFeature() == feature) return owner;
  }
  return nullptr;
}

// The pointer leads into the owner object itself: use it at once and do not keep it past the
// owner's life.
bool* pendingVideoFlag(engine::Scene& scene, VideoFeature feature) {
  auto* owner = pendingVideoOwner(scene, feature);
  return owner ? &owner->pendingVideo() : nullptr;
}

bool videoPending(engine::Scene& scene, VideoFeature feature) {
  const bool* flag = pendingVideoFlag(scene, feature);
  return flag && *flag;
}

void clearPendingVideos(engine::Scene& scene, std::initializer_list<VideoFeature> keep) {
  for (VideoFeature f : kVideoFeatures) {
    if (std::find(keep.begin(), keep.end(), f) != keep.end()) continue;
    if (bool* flag = pendingVideoFlag(scene, f)) *flag = false;
  }
}

namespace {

// The custom data the ad network's callback carries for the feature; null for one that shows
// no video.
const char* customDataOf(VideoFeature feature) {
  switch (feature) {
    case VideoFeature::Stamina:
      return "stamina";
    case VideoFeature::VideoOffers1:
      return "video_offer_1";
    case VideoFeature::VideoOffers2:
      return "video_offer_2";
    case VideoFeature::BonusPage:
      return "bonus";
    case VideoFeature::ClickyGame:
      return "clicky_start";
    // The two check-ins end here too: claiming one sets its flag but leaves the ad data as it was.
    default:
      return nullptr;
  }
}

}  // namespace

void claimPendingVideo(engine::Scene& scene, VideoFeature feature) {
  clearPendingVideos(scene, {feature});
  if (bool* flag = pendingVideoFlag(scene, feature)) *flag = true;
  if (const char* data = customDataOf(feature)) {
    auto services = scene.engine().services();
    services.ads.setRewardedVideoData(services.store.getText(keys::kPlayerId, ""), data);
  }
}

}  // namespace hilo::game
