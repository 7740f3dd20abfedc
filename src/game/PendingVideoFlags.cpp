#include "game/PendingVideoFlags.h"

#include <algorithm>

#include "engine/Object.h"

namespace hilo::game {

PendingVideoOwner* pendingVideoOwner(engine::Scene& scene, VideoFeature feature) {
  for (auto* b : scene.behaviours()) {
    auto* owner = dynamic_cast<PendingVideoOwner*>(b);
    if (owner && b->object().activeInHierarchy() && owner->videoFeature() == feature) return owner;
  }
  return nullptr;
}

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

void claimPendingVideo(engine::Scene& scene, VideoFeature feature) {
  clearPendingVideos(scene, {feature});
  if (bool* flag = pendingVideoFlag(scene, feature)) *flag = true;
}

}  // namespace hilo::game
