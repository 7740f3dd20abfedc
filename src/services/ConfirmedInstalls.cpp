/*
 * Polls the server for a player's confirmed partner apps and keeps the latest list. frame() runs
 * waiting answers and decides whether to ask, ask() submits to the worker, and take() stores the
 * result; only the answer queue is shared with the worker thread, under the mutex.
 */
#include "services/ConfirmedInstalls.h"

#include "services/BackendAnswers.h"

namespace hilo::services {

namespace {

constexpr auto kAwayInterval = std::chrono::milliseconds(500);

}  // namespace

ConfirmedInstalls::ConfirmedInstalls(const HttpBackend& backend, std::string baseUrl,
                                     platform::Log& log)
    : backend_(backend),
      url_(std::move(baseUrl) + "/v1/partners/installed"),
      log_(log),
      worker_([this](std::function<void()> work) {
        std::lock_guard lock(mutex_);
        answered_.push_back(std::move(work));
      }) {}

void ConfirmedInstalls::frame(bool front) {
  std::vector<std::function<void()>> work;
  {
    // Swapping the queue out lets the handlers run without the lock. They run before the asking_
    // test below, so an answer taken in this pass already permits the next ask.
    std::lock_guard lock(mutex_);
    work.swap(answered_);
  }
  for (auto& w : work) w();
  const bool back = front && !front_;
  front_ = front;
  if (backend_.session().empty() || asking_) return;
  const bool due = !front && std::chrono::steady_clock::now() - asked_ >= kAwayInterval;
  if (back || due || backend_.session() != session_) ask();
}

void ConfirmedInstalls::ask() {
  // Remembered even if the ask fails, so in front a failure is not retried on each pass.
  session_ = backend_.session();
  asked_ = std::chrono::steady_clock::now();
  asking_ = true;
  HttpRequest request;
  request.method = "POST";
  request.url = url_;
  request.body = "{}";
  request.maxBytes = 64 * 1024;
  request.headers = {"Content-Type: application/json", "Authorization: Bearer " + session_};
  worker_.submit(std::move(request), [this](const HttpResponse& r) { take(r); });
}

void ConfirmedInstalls::take(const HttpResponse& answer) {
  asking_ = false;
  if (!answer.transferred || answer.status != 200) return;
  auto packages = answers::partnerApps(answer.body);
  if (!packages || *packages == packages_) return;
  packages_ = std::move(*packages);
  std::string line = "confirmed partner apps:";
  for (const auto& package : packages_) line += " " + package;
  log_.info(line);
}

}  // namespace hilo::services
