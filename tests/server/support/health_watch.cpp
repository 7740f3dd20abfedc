/*
 * Runs one thread per port, each asking /healthz through its own client and recording an answer
 * only when it differs from that port's last. The record is shared under one mutex, which
 * waitAll(), since(), note() and timeline() also take.
 */
#include "tests/server/support/health_watch.h"

#include "tests/server/support/http_client.h"

namespace hilo::server::test {

// latest_ starts at -1, which is no HTTP status, so even a first "no answer" (0) is recorded as a
// change.
HealthWatch::HealthWatch(std::vector<unsigned short> ports)
    : ports_(std::move(ports)), latest_(ports_.size(), -1), since_(ports_.size(), 0) {
  for (std::size_t i = 0; i < ports_.size(); ++i)
    pollers_.emplace_back([this, i](std::stop_token stop) { poll(i, stop); });
}

HealthWatch::~HealthWatch() {
  // Asks all pollers to stop before any is joined, so their last rounds overlap. The jthreads join
  // as pollers_, the last member, is destroyed, while the mutex and vectors still exist.
  for (auto& p : pollers_) p.request_stop();
}

long long HealthWatch::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

void HealthWatch::poll(std::size_t i, std::stop_token stop) {
  HttpClient client(ports_[i]);
  while (!stop.stop_requested()) {
    // Asked outside the lock, so a slow server holds up neither readers nor other pollers.
    const int status = client.get("/healthz").status;
    {
      std::lock_guard lock(mutex_);
      if (status != latest_[i]) {
        latest_[i] = status;
        since_[i] = now();
        entries_.push_back({since_[i], ":" + std::to_string(ports_[i]) + "  " +
                                           (status == 0 ? "no answer" : std::to_string(status))});
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool HealthWatch::waitAll(int status, std::chrono::seconds bound) {
  const auto until = Clock::now() + bound;
  while (Clock::now() < until) {
    {
      std::lock_guard lock(mutex_);
      bool all = true;
      for (int s : latest_) all = all && s == status;
      if (all) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

long long HealthWatch::since(std::size_t i) const {
  std::lock_guard lock(mutex_);
  return since_[i];
}

void HealthWatch::note(const std::string& what) {
  std::lock_guard lock(mutex_);
  entries_.push_back({now(), what});
}

std::string HealthWatch::timeline() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& e : entries_) {
    std::string ms = std::to_string(e.ms);
    out += std::string(ms.size() < 7 ? 7 - ms.size() : 0, ' ') + ms + " ms  " + e.text + "\n";
  }
  return out;
}

}  // namespace hilo::server::test
