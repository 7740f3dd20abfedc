// The simulated device, clocks, log and output of a headless app. Everything they are asked to
// do is recorded as an event that scenarios can expect.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Output.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace hilo::sim {

struct Event {
  std::string kind;  // toast, log, sound, opened, posted, vibrated, played
  std::string text;
  bool warning = false;  // a log line written as a warning
};

class EventLog {
 public:
  void add(std::string kind, std::string text, bool warning = false);
  const std::vector<Event>& events() const { return events_; }
  std::function<void(const Event&)> trace;

 private:
  std::vector<Event> events_;
};

class SimLog : public platform::Log {
 public:
  explicit SimLog(EventLog& events) : events_(events) {}
  void info(std::string_view line) override { events_.add("log", std::string(line)); }
  void warning(std::string_view line) override { events_.add("log", std::string(line), true); }

 private:
  EventLog& events_;
};

// Both clocks as seconds since the epoch; they advance with game time and time away.
class SimClock : public platform::Clock {
 public:
  double utc = 0;
  double local = 0;
  void advance(double seconds) {
    utc += seconds;
    local += seconds;
  }
  platform::TimePoint utcNow() const override { return at(utc); }
  platform::TimePoint localNow() const override { return at(local); }

 private:
  static platform::TimePoint at(double s);
};

class SimDevice : public platform::Device {
 public:
  explicit SimDevice(EventLog& events) : events_(events) {}

  std::string id = "sim-device-1";
  std::string country;
  std::string version = "1.0";
  std::string package = "com.hilo.game";
  std::set<std::string> installed;
  bool rooted = false;

  std::string deviceId() const override { return id; }
  std::string networkCountry() const override { return country; }
  std::string appVersion() const override { return version; }
  std::string packageName() const override { return package; }
  std::vector<std::string> installedPackages() const override {
    return {installed.begin(), installed.end()};
  }
  bool isInstalled(std::string_view p) const override {
    return installed.count(std::string(p)) != 0;
  }
  bool isRooted() const override { return rooted; }
  bool knowsInstalledApps() const override { return installedKnown; }
  bool installedKnown = true;
  void toast(std::string_view text) override { events_.add("toast", std::string(text)); }
  void vibrate(int ms) override { events_.add("vibrated", std::to_string(ms)); }
  void openUrl(std::string_view url) override { events_.add("opened", "url:" + std::string(url)); }
  void openStore(std::string_view p) override { events_.add("opened", "store:" + std::string(p)); }
  void composeMail(std::string_view address, std::string_view, std::string_view body) override {
    events_.add("opened", "mail:" + std::string(address));
    events_.add("mail", std::string(body));
  }
  void openSettings(std::string_view action) override {
    events_.add("opened", "settings:" + std::string(action));
  }
  void openAppSettings(std::string_view p) override {
    events_.add("opened", "app-settings:" + std::string(p));
  }

 private:
  EventLog& events_;
};

class SimOutput : public engine::Output {
 public:
  explicit SimOutput(EventLog& events) : events_(events) {}
  void playSound(std::string_view clip) override { events_.add("sound", std::string(clip)); }
  void playParticles(std::string_view effect) override {
    events_.add("played", std::string(effect));
  }

 private:
  EventLog& events_;
};

// Parses YYYY-MM-DDTHH:MM:SS with an optional trailing Z into seconds since the epoch.
bool parseDateTime(std::string_view text, bool requireZ, double& seconds);

}  // namespace hilo::sim
