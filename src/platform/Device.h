// Device services: identity, installed packages, toasts, vibration and the targets the game
// opens outside itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hilo::platform {

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string deviceId() const = 0;
  virtual std::string networkCountry() const = 0;  // "" when there is no mobile network
  virtual std::string appVersion() const = 0;
  virtual std::string packageName() const = 0;
  virtual std::vector<std::string> installedPackages() const = 0;
  // How many apps are installed; the bonus check compares counts, never names.
  int installedAppCount() const { return static_cast<int>(installedPackages().size()); }
  virtual bool isInstalled(std::string_view package) const = 0;
  // Whether the installed packages are the device's own list; a browser cannot see it, and the
  // offers judged by it are not made there.
  virtual bool knowsInstalledApps() const { return true; }
  // The device lets code reach past the app's protections (a rooted phone, an injected library).
  virtual bool isRooted() const = 0;

  virtual void toast(std::string_view text) = 0;
  virtual void vibrate(int milliseconds) = 0;
  virtual void openUrl(std::string_view url) = 0;
  virtual void openStore(std::string_view package) = 0;
  virtual void composeMail(std::string_view address, std::string_view subject,
                           std::string_view body) = 0;
  virtual void openSettings(std::string_view action) = 0;
  virtual void openAppSettings(std::string_view package) = 0;
};

}  // namespace hilo::platform
