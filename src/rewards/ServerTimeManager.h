// The game scene's one source of trusted time: fetches the backend's UTC clock for the countdown
// rewards and tells every check that is waiting when an answer arrives.
#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "platform/Clock.h"

namespace hilo::game {

class DailyCheckInScript;
class HourlyCheckInScript;
class VideoOffers1Script;
class VideoOffers2Script;

class ServerTimeManager : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(ServerTimeManager)

  void awake() override;

  // Sends one request; every call sends a new one.
  void GetTimeFromServer();
  // The latest answer's time of day, "HH:MM:SS"; empty before the first.
  std::string getCurrentServerTimeNow() const { return currentServerTime; }
  // The latest answer's date number (month, day and year digits joined); 0 before the first.
  int getCurrentServerDateNow() const;

  DailyCheckInScript* dailyCheckInScript = nullptr;
  HourlyCheckInScript* hourlyCheckInScript = nullptr;
  VideoOffers1Script* videoOffers1Script = nullptr;
  VideoOffers2Script* videoOffers2Script = nullptr;
  std::string currentServerDate;
  std::string currentServerTime;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void GetTimeSuccess(const platform::TimePoint& time);
};

}  // namespace hilo::game
