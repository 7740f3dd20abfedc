// Device services of a desktop: web, store and mail targets open with xdg-open; toasts and
// vibration are handed to the front end, which shows them in its window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Device.h"

namespace hilo::platform {
class Log;
}

namespace hilo::services {

class DesktopDevice : public platform::Device {
 public:
  DesktopDevice(std::string deviceId, platform::Log* log);

  std::string deviceId() const override { return deviceId_; }
  // A desktop has no mobile network.
  std::string networkCountry() const override { return {}; }
  std::string appVersion() const override { return appVersion_; }
  std::string packageName() const override { return packageName_; }
  // The fixed list (--installed) and, after it, what `installedSource` reports at this moment.
  std::vector<std::string> installedPackages() const override;
  bool isInstalled(std::string_view package) const override;
  bool knowsInstalledApps() const override { return installedAppsKnown; }
  // False on a host that cannot list installed apps (a browser page).
  bool installedAppsKnown = true;
  // Libraries injected at start (LD_PRELOAD, LD_AUDIT): the desktop's way to hook the game.
  bool isRooted() const override { return rooted_; }
  static bool librariesInjected(const char* preload, const char* audit);

  void toast(std::string_view text) override;
  void vibrate(int milliseconds) override;
  void openUrl(std::string_view url) override;
  void openStore(std::string_view package) override;
  void composeMail(std::string_view address, std::string_view subject,
                   std::string_view body) override;
  void openSettings(std::string_view action) override;
  void openAppSettings(std::string_view package) override;

  // The store page of a package: a web address built from its id.
  static std::string storeUrl(std::string_view package);
  static std::string mailUrl(std::string_view address, std::string_view subject,
                             std::string_view body);

  void setInstalledPackages(std::vector<std::string> packages) { installed_ = std::move(packages); }
  // Apps installed besides the fixed list, asked at every count (the settings file's list).
  std::function<std::vector<std::string>()> installedSource;
  std::function<void(std::string_view)> onToast;
  std::function<void(int)> onVibrate;
  // Replaces xdg-open (tests and tools); receives every target opened.
  std::function<void(const std::string&)> opener;
  // The program that opens a target, given it as its one argument, when `opener` is unset.
  std::string openCommand = "xdg-open";

 private:
  void open(const std::string& target);

  std::string deviceId_;
  platform::Log* log_;
  std::string appVersion_ = "1.0";
  std::string packageName_ = "com.hilo.game";
  std::vector<std::string> installed_;
  bool rooted_ = false;
};

}  // namespace hilo::services
