#include "services/DesktopDevice.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Log.h"

namespace hilo::services {

namespace {

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// A program name found as an executable on PATH, or a path to an executable.
bool onPath(const std::string& command) {
  if (command.empty()) return false;
  if (command.find('/') != std::string::npos) return access(command.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    if (!dir.empty() && access((dir + "/" + command).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

DesktopDevice::DesktopDevice(std::string deviceId, platform::Log* log)
    : deviceId_(std::move(deviceId)),
      log_(log),
      rooted_(librariesInjected(std::getenv("LD_PRELOAD"), std::getenv("LD_AUDIT"))) {}

bool DesktopDevice::librariesInjected(const char* preload, const char* audit) {
  // Blank values load nothing; the sanitizer runtime of dev builds is linked, never preloaded.
  auto names = [](const char* v) {
    return v && std::string_view(v).find_first_not_of(" :\t") != std::string_view::npos;
  };
  return names(preload) || names(audit);
}

std::vector<std::string> DesktopDevice::installedPackages() const {
  std::vector<std::string> all = installed_;
  if (installedSource)
    for (auto& id : installedSource())
      // A package named in both places is one app.
      if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(std::move(id));
  return all;
}

bool DesktopDevice::isInstalled(std::string_view package) const {
  const auto all = installedPackages();
  return std::find(all.begin(), all.end(), package) != all.end();
}

void DesktopDevice::toast(std::string_view text) {
  if (onToast) onToast(text);
}

void DesktopDevice::vibrate(int milliseconds) {
  if (onVibrate) onVibrate(milliseconds);
}

std::string DesktopDevice::storeUrl(std::string_view package) {
  return "https://store.hilo.game/app/" + percentEncode(package);
}

std::string DesktopDevice::mailUrl(std::string_view address, std::string_view subject,
                                   std::string_view body) {
  return "mailto:" + std::string(address) + "?subject=" + percentEncode(subject) +
         "&body=" + percentEncode(body);
}

void DesktopDevice::openUrl(std::string_view url) {
  open(std::string(url));
}

void DesktopDevice::openStore(std::string_view package) {
  open(storeUrl(package));
}

void DesktopDevice::composeMail(std::string_view address, std::string_view subject,
                                std::string_view body) {
  open(mailUrl(address, subject, body));
}

void DesktopDevice::openSettings(std::string_view action) {
  // A desktop has no system settings page to jump to; the request is only noted.
  if (log_) log_->info("settings page requested: " + std::string(action));
}

void DesktopDevice::openAppSettings(std::string_view package) {
  if (log_) log_->info("app settings requested: " + std::string(package));
}

void DesktopDevice::open(const std::string& target) {
  if (log_) log_->info("opening " + target);
  if (opener) {
    opener(target);
    return;
  }
  // A missing opener would fail unseen in the detached child: say so here.
  if (!onPath(openCommand)) {
    if (log_)
      log_->warning("cannot open " + target + ": " + openCommand +
                    " is not installed (xdg-utils provides xdg-open)");
    return;
  }
  // Double fork: the opener outlives nothing of ours and leaves no zombie behind.
  const pid_t child = fork();
  if (child < 0) {
    if (log_) log_->warning("cannot start " + openCommand);
    return;
  }
  if (child == 0) {
    if (fork() == 0) {
      execlp(openCommand.c_str(), openCommand.c_str(), target.c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace hilo::services
