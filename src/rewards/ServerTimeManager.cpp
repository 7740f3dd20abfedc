/*
 * Asks the backend for the time, keeps the latest answer as date and time texts, and then notifies
 * the countdown rewards found in the scene at awake. Requests are not tied to a particular reward:
 * whichever answer arrives overwrites the texts and goes to every reward that was found. A failure
 * is only logged, so the texts of the previous answer stay in place.
 */
#include "rewards/ServerTimeManager.h"

#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "platform/Backend.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "shared/ServerTime.h"

namespace hilo::game {

// A lookup may leave its pointer null; GetTimeSuccess skips those.
void ServerTimeManager::awake() {
  auto& s = scene();
  dailyCheckInScript = s.findObjectOfType<DailyCheckInScript>();
  hourlyCheckInScript = s.findObjectOfType<HourlyCheckInScript>();
  videoOffers1Script = s.findObjectOfType<VideoOffers1Script>();
  videoOffers2Script = s.findObjectOfType<VideoOffers2Script>();
}

void ServerTimeManager::GetTimeFromServer() {
  auto& backend = engine().services().backend;
  backend.getServerTime(
      lifetime(), [this](const platform::TimePoint& t) { GetTimeSuccess(t); },
      // GetTimeFailure: no retry; a waiting check is released by a later success.
      [this](const platform::BackendError& e) {
        engine().services().log.warning("getServerTime failed: " + e.code);
      });
}

void ServerTimeManager::GetTimeSuccess(const platform::TimePoint& time) {
  const auto texts = shared::serverTimeTexts(time);
  // The texts are stored before the loop, because a reward told of the answer may read them at
  // once through the getters.
  currentServerDate = texts.date;
  currentServerTime = texts.time;
  // One answer serves every check waiting now, whoever asked for it.
  CountdownReward* members[] = {dailyCheckInScript, hourlyCheckInScript, videoOffers1Script,
                                videoOffers2Script};
  for (auto* m : members)
    if (m) m->serverTimeAnswered();
}

int ServerTimeManager::getCurrentServerDateNow() const {
  return shared::dateNumber(currentServerDate);
}

void ServerTimeManager::describe(engine::FieldTable& f) {
  HILO_FIELD(f, dailyCheckInScript);
  HILO_FIELD(f, hourlyCheckInScript);
  HILO_FIELD(f, videoOffers1Script);
  HILO_FIELD(f, videoOffers2Script);
  HILO_FIELD(f, currentServerDate);
  HILO_FIELD(f, currentServerTime);
  HILO_HANDLER(f, GetTimeFromServer);
}

}  // namespace hilo::game
