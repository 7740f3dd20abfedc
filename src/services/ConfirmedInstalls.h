// The partner apps the server's install partners confirmed for this player: on the desktop the
// device's installed partner apps, so the bonus page and the install offers judge what the
// partners really saw.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "services/CurlWorker.h"
#include "services/HttpBackend.h"

namespace hilo::services {

class ConfirmedInstalls {
 public:
  // Asks `baseUrl`'s /v1/partners/installed under the session of `backend`'s latest login. A
  // change of the list is logged ("confirmed partner apps: ..."), package names only.
  ConfirmedInstalls(const HttpBackend& backend, std::string baseUrl, platform::Log& log);
  // Called at every pass of the window's loop, in front or behind: asks the server again after
  // each new login, every half second while the window is behind (the player is away, maybe
  // installing a partner's app) and when it comes back to the front. Answers are taken here
  // too, not in the engine's frames, which stop while the window is behind: the count on the
  // return already holds what was confirmed while away. Main thread.
  void frame(bool front);
  // The latest answer; an unanswered or failed ask keeps the one before.
  const std::vector<std::string>& packages() const { return packages_; }

 private:
  void ask();
  void take(const HttpResponse& answer);

  const HttpBackend& backend_;
  std::string url_;
  platform::Log& log_;
  std::vector<std::string> packages_;
  std::string session_;  // of the latest ask
  bool front_ = true;
  bool asking_ = false;  // one ask at a time, however slow the answers
  std::chrono::steady_clock::time_point asked_;
  std::mutex mutex_;
  std::vector<std::function<void()>> answered_;  // handed over by the worker, run by frame()
  CurlWorker worker_;                            // last: its thread stops before the rest goes
};

}  // namespace hilo::services
